/*
 * Carries out the run mode on the owner window. Execute picks one Run method from the arguments;
 * each raises an event before it acts and another afterwards. The switches that allow the work,
 * such as MainScreenSaver, are read after the first event, so a change made by then still counts.
 * With its switch off a mode skips the work but still raises both events. Effects on the desktop
 * go through desktop_, and two flags remember what the destructor must undo.
 */
#include "app/screensaver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/screensaver_mode.h"
#include "platform/session.h"

namespace saver {
namespace {

std::vector<std::string> ToStd(const QStringList& l) {
  std::vector<std::string> v;
  for (const QString& s : l) v.push_back(s.toStdString());
  return v;
}

}  // namespace

TScreenSaver::TScreenSaver(QWidget* owner, std::shared_ptr<Desktop> desktop,
                           std::shared_ptr<MessageBoxes> messages, QStringList arguments)
    : owner_(owner),
      desktop_(std::move(desktop)),
      messages_(std::move(messages)),
      arguments_(ToStd(arguments)) {}

// Undoes only what RunMainSaver noted in its flags, so a preview or configuration run leaves the
// desktop's state alone.
TScreenSaver::~TScreenSaver() {
  if (screenSaverRunning_) desktop_->SetScreenSaverRunning(false);
  if (cursorHidden_) desktop_->ShowCursor(true);
}

QString TScreenSaver::ModeLetter() const {
  // The qualifier is needed: unqualified, the name would find this method and not the free
  // function.
  return QString::fromStdString(saver::ModeLetter(arguments_));
}

void TScreenSaver::Execute() {
  switch (ExecuteMode(arguments_)) {
    case ScreenSaverMode::Preview: RunPreview(); break;
    case ScreenSaverMode::MainSaver: RunMainSaver(); break;
    case ScreenSaverMode::PasswordSet: RunPasswordSet(); break;
    case ScreenSaverMode::ConfigBox: RunConfigBox(); break;
  }
}

void TScreenSaver::RunPreview() {
  Raise(OnBeforePreviewActive);
  if (PreviewWindow)
    if (auto handle = HandleArgument(arguments_)) desktop_->ParentInto(owner_, *handle);
  // Raised even when no handle was given and the window was therefore not reparented.
  Raise(OnPreviewActive);
}

void TScreenSaver::RunMainSaver() {
  Raise(OnBeforeMainSaverActive);
  if (MainScreenSaver) {
    // The start-screensaver request of the system is answered by the inhibit.
    if (SystemKeysDisabled) {
      desktop_->SetScreenSaverRunning(true);
      screenSaverRunning_ = true;
    }
    if (AutoMouseHide) {
      desktop_->ShowCursor(false);
      cursorHidden_ = true;
    }
    Qt::WindowFlags flags = owner_->windowFlags();
    if (AutoBorderLess) flags |= Qt::FramelessWindowHint;
    if (AutoOnTop) flags |= StayOnTopFlags();
    // Qt hides a visible window when its flags change, so they are collected first and set in one
    // call, before the window is placed.
    owner_->setWindowFlags(flags);
    if (AutoMaximize) {
      const auto monitors = desktop_->Monitors();
      if (!monitors.empty()) PlaceOnMonitor(owner_, monitors.front());
    }
  }
  Raise(OnMainSaverActive);
}

void TScreenSaver::RunConfigBox() {
  Raise(OnBeforeConfigBoxActive);
  if (ConfigurationBox && ConfigurationBoxStyle == TConfigBoxStyle::cbsPanel &&
      ConfigurationBoxPanel) {
    ConfigurationBoxPanel->move(0, 0);
    ConfigurationBoxPanel->show();
    ConfigurationBoxPanel->raise();
    // The size must be fixed before the move below, which centres the window by its width and
    // height.
    owner_->setFixedSize(ConfigurationBoxPanel->size());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect r = s->availableGeometry();
      owner_->move(r.center() - QPoint(owner_->width() / 2, owner_->height() / 2));
    }
  } else if (ConfigurationBox) {
    // The message style: the form waits off screen behind the message.
    owner_->setWindowState(Qt::WindowNoState);
    // Puts the right edge 100 pixels left of x = 0: a window 400 wide moves to x = -500.
    owner_->move(-(owner_->width() + 100), owner_->y());
    messages_->Show(owner_, QGuiApplication::applicationName(), ConfigurationBoxMessage,
                    MessageBoxes::Icon::Information);
    Raise(OnConfigBoxActive);
    Raise(OnTerminate);
    // Leaves here because OnConfigBoxActive has already been raised; falling through would raise
    // it twice.
    return;
  }
  Raise(OnConfigBoxActive);
}

void TScreenSaver::RunPasswordSet() {
  Raise(OnBeforePasswordSet);
  // Without a handle argument, 0 is passed on.
  if (PasswordSetting) desktop_->ChangePassword(HandleArgument(arguments_).value_or(0));
  Raise(OnPasswordSet);
  if (PasswordSetting) Raise(OnTerminate);
}

// Asks for a password only in mode S; other modes pass at once. The cursor is shown first for the
// prompt, stays visible after success, and is hidden again only when the password was refused.
bool TScreenSaver::VerifyPassword() {
  if (AutoMouseHide) desktop_->ShowCursor(true);
  if (ModeLetter() != "S") return true;
  const bool ok = desktop_->VerifyPassword();
  if (!ok && AutoMouseHide) desktop_->ShowCursor(false);
  return ok;
}

}  // namespace saver
