#include "app/ss_window.h"

#include <QApplication>
#include <QMouseEvent>

namespace saver {

void TSSWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TSSWindow::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  FormHide();
}

void TSSWindow::FormShow() {
  state_.startPointKnown = !platform_.desktop->PointerOnlyFromEvents();
  if (state_.startPointKnown) state_.startPoint = platform_.desktop->CursorPos();
}

void TSSWindow::FormHide() {
  if (filterInstalled_) {
    qApp->removeEventFilter(this);
    filterInstalled_ = false;
  }
}

bool TSSWindow::eventFilter(QObject* watched, QEvent* event) {
  // Input reaches each top-level window once before Qt hands it to widgets
  // (and again to their parents): look at it there only. Losing the focus
  // to another program is told to the application itself.
  if (filterInstalled_ && (watched->isWindowType() ||
                           (watched == qApp && event->type() == QEvent::ApplicationStateChange)))
    DeactivateScrSaver(event);
  return QWidget::eventFilter(watched, event);
}

// The movie's window belongs to the Flash host: what it took goes through the
// same filter as input to our own windows.
void TSSWindow::FlashInputReceived(FlashInput in) {
  if (!filterInstalled_) return;
  TakeInput(InputFromFlash(in), platform_.desktop->CursorPos());
}

bool TSSWindow::DeactivateScrSaver(QEvent* event) {
  const std::optional<InputSource> in = InputFromEvent(*event);
  if (!in) return false;
  std::optional<QPoint> eventAt;
  if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event))
    eventAt = mouse->globalPosition().toPoint();
  TakeInput(*in, eventAt);
  return false;
}

void TSSWindow::TakeInput(InputSource in, std::optional<QPoint> eventAt) {
  InputMessage m;
  m.event = in.event;
  m.key = in.key;
  QPoint cursor = platform_.desktop->CursorPos();
  if (platform_.desktop->PointerOnlyFromEvents()) {
    if (eventAt) cursor = *eventAt;
    if (!state_.startPointKnown && in.event == InputEvent::MouseMove) {
      state_.startPoint = cursor;
      state_.startPointKnown = true;
    }
  }
  m.cursor = {cursor.x(), cursor.y()};
  m.startPoint = {state_.startPoint.x(), state_.startPoint.y()};
  const QRect bar = PresPanel->geometry().translated(geometry().topLeft());
  m.presPanel = {bar.left(), bar.top(), bar.left() + bar.width(), bar.top() + bar.height()};
  m.inputSuspended = flags.InputSuspended;
  m.exeMode = flags.Presenting();
  const PackageHeader& h = package.header;
  m.flags = {h.exitOnMouseMove, h.exitOnMouseButton, h.exitOnKeyboard, h.exitOnEscape,
             h.wallpaperKeyEnabled};
  m.helpKeyUrlEmpty = package.strings.helpKeyUrl().empty();
  const InputDecision d = DecideInput(m);
  if (d.ignored) return;
  if (d.moveStartPoint) state_.startPoint = cursor;
  if (d.showPresPanel) PresPanel->ShowBar();
  if (d.showCursor) SetCursorVisible(true);
  if (d.nextItem) ActNextExecute();
  if (d.copyHelpUrlToExitUrl)
    package.strings.all[PackageStrings::ExitUrl] = package.strings.helpKeyUrl();
  if (d.setWallpaper) SetCurrentImageAsWallpaper();
  FinishScreenSaver(d.exit);
}

}  // namespace saver
