// The screensaver host: reads the switch of the command line and reshapes
// its form for the mode (full screen, child of the preview window,
// configuration dialog, password change), raising one pair of events per
// mode. It verifies the password before the show may end and undoes its
// system-wide changes when it goes.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class QWidget;

namespace saver {

class TScreenSaver {
 public:
  enum class TConfigBoxStyle { cbsMessageDlg, cbsPanel };
  using Event = std::function<void()>;

  // arguments: the command line without the program name.
  TScreenSaver(QWidget* owner, std::shared_ptr<Desktop> desktop,
               std::shared_ptr<MessageBoxes> messages, QStringList arguments);
  ~TScreenSaver();

  bool AutoEnable = true;
  bool AutoMaximize = true;
  bool AutoBorderLess = true;
  bool AutoOnTop = true;
  bool AutoMouseHide = true;
  bool AutoPanelHide = true;
  bool PreviewWindow = true;
  bool MainScreenSaver = true;
  bool ConfigurationBox = true;
  TConfigBoxStyle ConfigurationBoxStyle = TConfigBoxStyle::cbsMessageDlg;
  QWidget* ConfigurationBoxPanel = nullptr;
  QString ConfigurationBoxMessage = "Screen saver configuration";
  bool SystemKeysDisabled = true;
  bool PasswordSetting = true;

  Event OnPreviewActive, OnMainSaverActive, OnConfigBoxActive, OnPasswordSet;
  Event OnBeforePreviewActive, OnBeforeMainSaverActive, OnBeforeConfigBoxActive,
      OnBeforePasswordSet;
  // Asked for when the mode ends the program (password change, message dialog).
  Event OnTerminate;

  QString ModeLetter() const;
  void Execute();
  void RunPreview();
  void RunMainSaver();
  void RunConfigBox();
  void RunPasswordSet();
  bool VerifyPassword();

 private:
  static void Raise(const Event& e) {
    if (e) e();
  }

  QWidget* owner_;
  std::shared_ptr<Desktop> desktop_;
  std::shared_ptr<MessageBoxes> messages_;
  std::vector<std::string> arguments_;
  bool screenSaverRunning_ = false;
  bool cursorHidden_ = false;
};

}  // namespace saver
