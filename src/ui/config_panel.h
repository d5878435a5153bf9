// The configuration panel: five tabs with every option of the screensaver,
// the live effect preview, the About and Website buttons and the playlist
// editor. It lives on the main window as its CfgBox; the window reads the
// package and the stored settings, then Open loads the controls, and the
// window writes ControlSettings() back when it closes.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "trans/transition.h"
#include "ui/stored_settings.h"

namespace saver {

class TAboutWindow;
class TClickImage;
class TPlaylistWindow;

// A group box that keeps the code of its checked radio button.
class TGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  int Tag = 0;
};

// The preview picture: what a transition paints is shown at once. It takes
// the keyboard's focus; Space plays the selected effect again.
class TPreviewImage : public QWidget {
 public:
  explicit TPreviewImage(QWidget* parent);
  const QImage& surface() const { return surface_; }
  void SetPicture(const QImage& picture);
  void Paint(const QImage& picture, QRect source, QRect target);
  std::function<void()> OnReplay;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage surface_;
};

class TConfigPanel : public QWidget {
 public:
  static constexpr int kWidth = 513;
  static constexpr int kHeight = 381;
  static constexpr int kBannerHeight = 69;
  static constexpr int kCutHeight = 15;

  TConfigPanel(QWidget* parent, const Platform& platform);
  ~TConfigPanel() override;

  // Re-captions every control through the caption translation.
  void RenameFormControls();
  // The opening steps after the package and the stored settings were read:
  // loads the controls, fits banner, tabs and playlist group to the package
  // and starts the effect preview. The panel keeps a copy of the package's
  // strings (the Website button rewrites its address for the run) and reads
  // the banner from programFile.
  void Open(const Package& package, const std::string& effects, bool useCustomPlaylist,
            const std::string& programFile, int32_t motion = kMotionFollowDesktop);
  // Loads every control from the merged settings.
  void LoadControls(const PackageHeader& h, const std::string& effects, bool useCustomPlaylist,
                    int32_t motion = kMotionFollowDesktop);
  // The stored values as the controls hold them.
  StoredSettings ControlSettings() const;
  // Closed with Esc: nothing is stored.
  bool Cancelled = false;

  // Handlers.
  void rbSequentialClick();
  void rbSizeResizeClick();
  void rbPosCenterClick();
  void cbExitKeyboardClick(QCheckBox* clicked);
  void btnSelectAllClick();
  void btnSelectNoneClick();
  void lbEffectsClick();
  void tmrPreviewTransTimer();
  void btnAboutClick();
  void btnWebsiteClick();
  void imgBannerClick();
  void btnPlaylistEditorClick();
  void btnCloseClick();

  // Shows a modal window; the main window routes it to its own.
  std::function<void(QDialog&)> RunModal = [](QDialog& d) { d.exec(); };

  QWidget* BannerPlaceHolderPanel;
  QFrame* PanelWebBanner;
  TClickImage* imgBanner;
  QWidget* ConfigControlsPanel;
  QTabWidget* PageControl;
  QWidget *tsGeneral, *tsPosition, *tsEffects, *tsSound, *tsBehavior;
  QPushButton *btnAbout, *btnWebsite, *btnClose;
  TClickImage* Link;

  QGroupBox* GroupBox3;
  QLabel *Label12, *Label13;
  QSpinBox* edSeconds;
  TGroupBox* gbOrder;
  QRadioButton *rbSequential, *rbRandom, *rbMixed;
  QGroupBox* GroupBox2;
  QCheckBox* cbDesktop;

  TGroupBox* gbSize;
  QRadioButton *rbSizeResize, *rbSizeResizeBig, *rbSizeStretch, *rbSizeNone;
  QLabel* Label37;
  TGroupBox* gbPosition;
  QRadioButton *rbPosCenter, *rbPosRandom;

  QGroupBox* GroupBox9;
  QListWidget* lbEffects;
  QPushButton *btnSelectAll, *btnSelectNone;
  QFrame* Panel3;
  TPreviewImage* ImgPreviewTrans;
  QGroupBox* GroupBox6;
  QLabel *Label16, *Label26;
  QSlider* tbEffectSpeed;
  QGroupBox* gbMotion;
  QComboBox* cmbMotion;  // follow the desktop, always reduce, never reduce

  QGroupBox* GroupBox10;
  QCheckBox* cbMute;
  QGroupBox* gbPlaylist;
  QRadioButton *rbPlayBuiltIn, *rbPlayMyOwn;
  QPushButton* btnPlaylistEditor;
  QCheckBox *cbLoop, *cbShuffle, *cbPlayOneRandom;

  QGroupBox* GroupBox12;
  QCheckBox *cbExitMouseMove, *cbExitMouseButton, *cbExitKeyboard, *cbExitEscape;
  QGroupBox* gbDualMonitor;
  QCheckBox* cbDisableDualMonitor;

  // The effect preview.
  TTimer tmrPreviewTrans;
  QImage ImgPT1, ImgPT2;
  bool PreviewPending = false;
  bool PreviewToggle = false;
  TransitionState previewState;
  std::unique_ptr<TransitionHost> previewHost;

  // Called once, when the panel is first painted (start-up is measured to it).
  std::function<void()> OnFirstPaint;

  // Made on first use, after the translation table exists.
  TAboutWindow* AboutWindow = nullptr;
  TPlaylistWindow* PlaylistWindow = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void BuildGeneralTab();
  void BuildPositionTab();
  void BuildEffectsTab();
  void BuildSoundTab();
  void BuildBehaviorTab();
  void ArrangeRows();
  // Names for the assistive tools: the caption each control shows.
  void NameControls();
  void SetPlaylistHeight(int height);
  void SetTabHidden(QWidget* tab, bool hidden);
  std::string Title() const;
  // Shows the row's value of `s` in its control.
  void ShowStored(const StoredSetting& row, QWidget* control, const StoredSettings& s);

  Platform platform_;
  PackageStrings strings_;
  bool opened_ = false;
  // The controls showing each caption and each stored value, in their
  // tables' order.
  std::vector<QWidget*> captioned_;
  std::vector<QWidget*> storedControls_;
};

// The configuration banner picture of the package, null when there is none
// or it does not decode.
QImage LoadConfigBanner(const std::string& programFile, const Package& package);

}  // namespace saver
