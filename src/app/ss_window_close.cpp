#include "app/ss_window.h"

#include <QApplication>
#include <QCloseEvent>

#include <cstdio>

#include "app/trace.h"
#include "base/text.h"
#include "package/extract.h"
#include "package/translation.h"
#include "platform/session.h"
#include "ui/stored_settings.h"
#include "ui/web_links.h"

namespace saver {

TSSWindow::~TSSWindow() {
  state_.prepareAhead.Stop();
  // A start that ended early (a package that could not be read, no Flash
  // player, the password dialog) never became a show: after its message the
  // program just ends, with no exit address, banner or settings written.
  if (life_.Terminated()) {
    life_.Close();
    flash.Release();
    ScreenSaver.reset();  // gives back the cursor and the system state
    if (flags.PlaysShow()) RemoveScratchFolder();
  } else if (!life_.Closed()) {
    FormClose();
  }
  FormDestroy();
}

void TSSWindow::FinishScreenSaver(bool exit) {
  if (exit && !transition.TransitionRunning && !life_.ClosingFromOutside()) {
    Suspend();
    if (ScreenSaver && !ScreenSaver->VerifyPassword()) exit = false;
    Resume();
  }
  if (!exit) return;
  StopMedia();
  if (!transition.TransitionRunning) {
    close();
    return;
  }
  transition.FinishRequested = true;
  transition.SkipFinalFrame = true;
  Trace("FinishScreenSaver done");
}

void TSSWindow::EndBySignal() {
  const bool closed = life_.Closed();
  life_.EndBySignal();
  if (closed) return;
  Trace("End by signal");
  StopMedia();
  if (transition.TransitionRunning) state_.transitionHost->StopAndWait();
  close();
}

void TSSWindow::closeEvent(QCloseEvent* e) {
  // A close from outside while a transition paints waits for its end, as
  // the show's own finish does; the end handler closes and the banner follows.
  if (!life_.Closed() && transition.TransitionRunning && !flags.Configuring()) {
    life_.CloseFromOutside();
    FinishScreenSaver(true);
    e->ignore();
    return;
  }
  if (!life_.Closed()) FormClose();
  e->accept();
}

void TSSWindow::FormClose() {
  Trace("Form CLose");
  const bool terminated = life_.Terminated();
  life_.Close();
  state_.prepareAhead.Stop();
  // A close while a transition paints (the system closing the window) stops
  // the worker here; its end handler is dropped with it.
  const bool transitionWasRunning = transition.TransitionRunning;
  if (transitionWasRunning) state_.transitionHost->StopAndWait();
  transition.FinishRequested = true;
  Timer.SetEnabled(false);
  HostWatchTimer.SetEnabled(false);
  flash.Release();
  PresPanel->PresPanelHideTimer.SetEnabled(false);
  hide();
  SetCursorVisible(true);
  std::remove(ScratchFile(kScratchData).c_str());
  ScreenSaver.reset();
  if (!flags.Previewing()) {
    Sound.DeleteMelodyFile();
    if (flags.CoversMonitors() && !life_.BySignal())
      OpenExitAddress(*platform_.desktop, FromLatin1(package.strings.exitUrl()),
                      GetOSVersionCode());
    if (flags.Configuring() && !terminated && !life_.BySignal() && !ConfigBox()->Cancelled) {
      // The configuration panel was open and not cancelled: its values are stored.
      if (!WriteStoredSettings(*platform_.settings, package.strings.title(),
                               ConfigBox()->ControlSettings()))
        platform_.messages->Show(this, Caption(), "The settings could not be saved.",
                                 MessageBoxes::Icon::Error);
    }
  }
  if (!flags.Configuring()) {
    BackgroundBitmap = QImage();
    loader.PictureBitmap = QImage();
    loader.MaskBitmap = QImage();
    loader.overlays.LogoBitmap = QImage();
    monitors_.CloseAll();
    package.items.clear();
    if (!flags.Previewing() && package.header.exitBannerPackedSize > 0 && !transitionWasRunning)
      DisplayExitBanner();
  }
  if (flags.PlaysShow()) RemoveScratchFolder();
  if (OnClosed) OnClosed();
}

void TSSWindow::FormDestroy() {
  FormHide();
  platform_.desktop->BlockPrintScreen(this, false);
  FreeTranslationTable();
}

}  // namespace saver
