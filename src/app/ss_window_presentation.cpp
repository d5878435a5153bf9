#include "app/ss_window.h"

#include <QThread>

namespace saver {

void TSSWindow::MakePresPanel() {
  PresPanel = new TPresPanel(this, platform_.manualTimers);
  PresPanel->setObjectName("PresPanel");
  PresPanel->CursorPos = [this] { return platform_.desktop->CursorPos() - geometry().topLeft(); };
  PresPanel->SetCursorVisible = [this](bool v) { SetCursorVisible(v); };
  connect(PresPanel->ActPlay, &QAction::triggered, this, [this] { ActPlayExecute(); });
  connect(PresPanel->ActPause, &QAction::triggered, this, [this] { ActPauseExecute(); });
  connect(PresPanel->ActBack, &QAction::triggered, this, [this] { ActBackExecute(); });
  connect(PresPanel->ActNext, &QAction::triggered, this, [this] { ActNextExecute(); });
  connect(PresPanel->ActClose, &QAction::triggered, this, [this] { ActCloseExecute(); });
}

void TSSWindow::SkipRunningTransition() {
  if (!transition.TransitionRunning) return;
  // The running transition stops at its next frame.
  transition.SkipRequested = true;
  QThread::msleep(50);
}

void TSSWindow::StepNext() {
  SkipRunningTransition();
  Timer.SetInterval(1);
  Timer.SetEnabled(true);
}

void TSSWindow::StepBack() {
  SkipRunningTransition();
  if (state_.sequencer && state_.sequencer->Back()) state_.effects.clear();
  state_.prepareAhead.Discard();  // the guess was the item after this one
  Timer.SetInterval(1);
  Timer.SetEnabled(true);
}

void TSSWindow::ActPlayExecute() {
  flags.PresentationPlaying = true;
  PresPanel->ActPlay->setEnabled(false);
  PresPanel->ActPause->setEnabled(true);
  // During a transition its end enables the timer.
  if (transition.TransitionRunning) return;
  Timer.SetInterval(1);
  Timer.SetEnabled(true);
}

void TSSWindow::ActPauseExecute() {
  flags.PresentationPlaying = false;
  PresPanel->ActPlay->setEnabled(true);
  PresPanel->ActPause->setEnabled(false);
  Timer.SetEnabled(false);
  // A running transition ends at its next frame with the new picture whole.
  transition.SkipRequested = true;
}

void TSSWindow::ActBackExecute() { StepBack(); }

void TSSWindow::ActNextExecute() { StepNext(); }

void TSSWindow::ActCloseExecute() {
  // Stopped here rather than by the close, so the exit banner still follows.
  if (transition.TransitionRunning) state_.transitionHost->StopAndWait();
  close();
}

void TSSWindow::Suspend() {
  flags.InputSuspended = true;
  Timer.SetEnabled(false);
}

void TSSWindow::Resume() {
  Timer.SetEnabled(true);
  flags.InputSuspended = false;
}

}  // namespace saver
