#include "ui/config_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTabBar>

#include <fstream>
#include <utility>

#include "package/translation.h"
#include "sound/custom_playlist.h"
#include "trans/effect_list.h"
#include "ui/about_window.h"
#include "ui/exit_banner.h"
#include "ui/playlist_window.h"
#include "ui/program_icon.h"
#include "ui/ui_text.h"
#include "ui/web_links.h"

namespace saver {
namespace {

constexpr int kPreviewFramePeriodMs = 10;
constexpr int kPreviewFrameCount = 32;
constexpr int kPreviewTickMs = 200;
// A banner picture larger than this is not a banner.
constexpr int32_t kBannerSizeLimit = 32 << 20;

// Tabs of a fixed 76 x 20 pixels.
class TFixedTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int) const override { return {76, 20}; }
};

class TPageControl : public QTabWidget {
 public:
  explicit TPageControl(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new TFixedTabBar(this);
    bar->setMouseTracking(true);  // highlights the tab under the mouse
    setTabBar(bar);
  }
};

template <typename W>
W* Make(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* w = new W(QString::fromLatin1(text), parent);
  w->setObjectName(name);
  w->setGeometry(place);
  return w;
}

QGroupBox* Group(QWidget* tab, const char* name, const char* text, QRect place) {
  return Make<QGroupBox>(tab, name, text, place);
}

TGroupBox* TagGroup(QWidget* tab, const char* name, const char* text, QRect place) {
  return Make<TGroupBox>(tab, name, text, place);
}

constexpr int kRow = 17;  // a check box's or radio button's height
constexpr int kRowWidth = 340;

// The "Motion" choices, in the order of their stored values.
constexpr const char* kMotionChoices[] = {"Follow the desktop", "Always reduce", "Never reduce"};

// The caption without its mnemonic marks, as assistive tools read it.
QString Plain(QString caption) {
  caption.replace("&&", QString(QChar(0xE000)));
  caption.remove('&');
  caption.replace(QChar(0xE000), '&');
  return caption.simplified();
}

}  // namespace

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void TPreviewImage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    if (OnReplay) OnReplay();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TPreviewImage::mousePressEvent(QMouseEvent* e) {
  if (OnReplay) OnReplay();
  QWidget::mousePressEvent(e);
}

void TPreviewImage::SetPicture(const QImage& picture) {
  surface_ = picture.convertToFormat(QImage::Format_RGB32);
  update();
}

void TPreviewImage::Paint(const QImage& picture, QRect source, QRect target) {
  if (surface_.isNull()) return;
  QPainter p(&surface_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(target, picture, source);
  update(target);
}

void TPreviewImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(QPoint(0, 0), surface_);
  if (hasFocus()) {
    // Keyboard users see where they are.
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TConfigPanel::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  if (OnFirstPaint) std::exchange(OnFirstPaint, nullptr)();
}

QImage LoadConfigBanner(const std::string& programFile, const Package& package) {
  const int32_t size = package.header.configBannerSize;
  if (size <= 0 || size > kBannerSizeLimit) return {};
  const int64_t start = package.SectionStart(Section::ConfigBanner);
  if (start < 0 || start + size > package.fileSize()) return {};
  std::ifstream in(programFile, std::ios::binary);
  if (!in.seekg(start)) return {};
  QByteArray bytes(size, '\0');
  if (!in.read(bytes.data(), size)) return {};
  QImage picture;
  picture.loadFromData(bytes);
  return picture;
}

TConfigPanel::TConfigPanel(QWidget* parent, const Platform& platform)
    : QWidget(parent), tmrPreviewTrans(platform.manualTimers, kPreviewTickMs), platform_(platform) {
  setObjectName("CfgBox");
  setFont(DialogFont());
  // The window's other panels may lie beneath.
  setAutoFillBackground(true);
  setFixedSize(kWidth, kHeight);

  BannerPlaceHolderPanel = new QWidget(this);
  BannerPlaceHolderPanel->setObjectName("BannerPlaceHolderPanel");
  BannerPlaceHolderPanel->setGeometry(0, 0, kWidth, kBannerHeight);
  PanelWebBanner = new QFrame(BannerPlaceHolderPanel);
  PanelWebBanner->setObjectName("PanelWebBanner");
  PanelWebBanner->setGeometry(22, 5, 470, 62);
  PanelWebBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelWebBanner->hide();
  imgBanner = new TClickImage(PanelWebBanner);
  imgBanner->setObjectName("imgBanner");
  imgBanner->setGeometry(PanelWebBanner->contentsRect());
  imgBanner->setAlignment(Qt::AlignCenter);
  imgBanner->OnClick = [this] { imgBannerClick(); };
  BannerPlaceHolderPanel->hide();

  ConfigControlsPanel = new QWidget(this);
  ConfigControlsPanel->setObjectName("ConfigControlsPanel");
  ConfigControlsPanel->setGeometry(0, kBannerHeight, kWidth, kHeight - kBannerHeight);
  PageControl = new TPageControl(ConfigControlsPanel);
  PageControl->setObjectName("PageControl");
  PageControl->setGeometry(10, 7, 399, 281);
  tsGeneral = new QWidget;
  tsGeneral->setObjectName("tsGeneral");
  tsPosition = new QWidget;
  tsPosition->setObjectName("tsPosition");
  tsEffects = new QWidget;
  tsEffects->setObjectName("tsEffects");
  tsSound = new QWidget;
  tsSound->setObjectName("tsSound");
  tsBehavior = new QWidget;
  tsBehavior->setObjectName("tsBehavior");
  PageControl->addTab(tsGeneral, "General");
  PageControl->addTab(tsPosition, "Position");
  PageControl->addTab(tsEffects, "Effects");
  PageControl->addTab(tsSound, "Sound");
  PageControl->addTab(tsBehavior, "Behavior");
  BuildGeneralTab();
  BuildPositionTab();
  BuildEffectsTab();
  BuildSoundTab();
  BuildBehaviorTab();
  PageControl->setCurrentWidget(tsGeneral);

  btnAbout = Make<QPushButton>(ConfigControlsPanel, "btnAbout", "About...", {418, 28, 83, 25});
  btnWebsite = Make<QPushButton>(ConfigControlsPanel, "btnWebsite", "&Website...",
                                 {418, 60, 83, 25});
  btnClose = Make<QPushButton>(ConfigControlsPanel, "btnClose", "C&lose", {418, 263, 83, 25});
  // Enter on a focused button presses it; elsewhere Enter closes and
  // stores, Esc closes without storing.
  for (QPushButton* b : {btnAbout, btnWebsite, btnClose}) b->setAutoDefault(true);
  btnClose->setDefault(true);
  connect(btnAbout, &QPushButton::clicked, this, [this] { btnAboutClick(); });
  connect(btnWebsite, &QPushButton::clicked, this, [this] { btnWebsiteClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  Link = new TClickImage("This screen saver was created with Lumivale", ConfigControlsPanel);
  Link->setObjectName("Link");
  Link->move(12, 292);
  Link->setCursor(Qt::PointingHandCursor);
  Link->setStyleSheet("color: blue; text-decoration: underline;");
  Link->adjustSize();
  ConfigControlsPanel->hide();

  ImgPT1 = PreviewSample(1);
  ImgPT2 = PreviewSample(2);
  tmrPreviewTrans.OnTimer = [this] { tmrPreviewTransTimer(); };
  previewHost = std::make_unique<TransitionHost>(
      previewState, [this](const QImage& picture, QRect source, QRect target) {
        ImgPreviewTrans->Paint(picture, source, target);
      });
  // Tab follows the reading order: the tabs, the page shown, then the
  // buttons beside the pages. Hidden pages' controls are passed over.
  QWidget* const order[] = {PageControl->tabBar(),
                            edSeconds,
                            rbSequential,
                            rbRandom,
                            rbMixed,
                            cbDesktop,
                            rbSizeResize,
                            rbSizeResizeBig,
                            rbSizeStretch,
                            rbSizeNone,
                            rbPosCenter,
                            rbPosRandom,
                            lbEffects,
                            ImgPreviewTrans,
                            btnSelectAll,
                            btnSelectNone,
                            tbEffectSpeed,
                            cmbMotion,
                            cbMute,
                            rbPlayBuiltIn,
                            rbPlayMyOwn,
                            btnPlaylistEditor,
                            cbLoop,
                            cbShuffle,
                            cbPlayOneRandom,
                            cbExitMouseMove,
                            cbExitMouseButton,
                            cbExitKeyboard,
                            cbExitEscape,
                            cbDisableDualMonitor,
                            btnAbout,
                            btnWebsite,
                            btnClose};
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  ArrangeRows();
}

TConfigPanel::~TConfigPanel() {
  tmrPreviewTrans.SetEnabled(false);
  // Stops a running preview while the picture it paints still exists.
  previewHost.reset();
}

void TConfigPanel::BuildGeneralTab() {
  GroupBox3 = Group(tsGeneral, "GroupBox3", "Image Duration", {12, 8, 367, 57});
  Label12 = Make<QLabel>(GroupBox3, "Label12", "&Display each image for", {16, 26, 150, 17});
  edSeconds = new QSpinBox(GroupBox3);
  edSeconds->setObjectName("edSeconds");
  edSeconds->setRange(1, 60);
  edSeconds->setValue(5);
  Label12->setBuddy(edSeconds);
  Label13 = Make<QLabel>(GroupBox3, "Label13", "seconds", {230, 26, 100, 17});

  gbOrder = TagGroup(tsGeneral, "gbOrder", "Item Order", {12, 74, 367, 87});
  rbSequential = Make<QRadioButton>(gbOrder, "rbSequential", "&Sequential",
                                    {16, 20, kRowWidth, kRow});
  rbRandom = Make<QRadioButton>(gbOrder, "rbRandom", "&Random", {16, 41, kRowWidth, kRow});
  rbMixed = Make<QRadioButton>(gbOrder, "rbMixed", "&Shuffle", {16, 62, kRowWidth, kRow});
  for (QRadioButton* rb : {rbSequential, rbRandom, rbMixed})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbSequentialClick();
    });

  GroupBox2 = Group(tsGeneral, "GroupBox2", "Startup", {12, 170, 367, 51});
  cbDesktop = Make<QCheckBox>(GroupBox2, "cbDesktop", "S&tart image painting on Desktop",
                              {16, 22, kRowWidth, kRow});
}

void TConfigPanel::BuildPositionTab() {
  gbSize = TagGroup(tsPosition, "gbSize", "Item Size", {12, 8, 367, 105});
  rbSizeResize = Make<QRadioButton>(gbSize, "rbSizeResize", "&Resize to fit screen *",
                                    {16, 18, kRowWidth, kRow});
  rbSizeResizeBig = Make<QRadioButton>(gbSize, "rbSizeResizeBig",
                                       "Resize &only if too big to fit screen *",
                                       {16, 37, kRowWidth, kRow});
  rbSizeStretch = Make<QRadioButton>(gbSize, "rbSizeStretch", "&Stretch to fit screen",
                                     {16, 56, kRowWidth, kRow});
  rbSizeNone = Make<QRadioButton>(gbSize, "rbSizeNone", "&Do not change size", {16, 75, 200, kRow});
  Label37 = Make<QLabel>(gbSize, "Label37", "* Maintains aspect ratio", {210, 84, 145, 14});
  Label37->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rbSizeResize->setChecked(true);
  for (QRadioButton* rb : {rbSizeResize, rbSizeResizeBig, rbSizeStretch, rbSizeNone})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbSizeResizeClick();
    });

  gbPosition = TagGroup(tsPosition, "gbPosition", "Item Position", {12, 122, 367, 63});
  rbPosCenter = Make<QRadioButton>(gbPosition, "rbPosCenter", "&Center", {16, 20, kRowWidth, kRow});
  rbPosRandom = Make<QRadioButton>(gbPosition, "rbPosRandom", "R&andom position",
                                   {16, 39, kRowWidth, kRow});
  rbPosCenter->setChecked(true);
  gbPosition->setEnabled(false);
  for (QRadioButton* rb : {rbPosCenter, rbPosRandom})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbPosCenterClick();
    });
}

void TConfigPanel::BuildEffectsTab() {
  GroupBox9 = Group(tsEffects, "GroupBox9", "Selection", {12, 8, 367, 177});
  lbEffects = new QListWidget(GroupBox9);
  lbEffects->setObjectName("lbEffects");
  lbEffects->setGeometry(10, 18, 214, 151);
  lbEffects->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (std::string_view name : kEffectNames) {
    auto* item = new QListWidgetItem(FromLatin1(name), lbEffects);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // A click plays the item's effect, even on the item already selected;
  // moving with the keys does the same.
  connect(lbEffects, &QListWidget::itemClicked, this, [this] { lbEffectsClick(); });
  connect(lbEffects, &QListWidget::currentRowChanged, this, [this] { lbEffectsClick(); });
  Panel3 = new QFrame(GroupBox9);
  Panel3->setObjectName("Panel3");
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel3->setGeometry(236, 18, kSampleWidth + 2, kSampleHeight + 2);
  ImgPreviewTrans = new TPreviewImage(Panel3);
  ImgPreviewTrans->setObjectName("ImgPreviewTrans");
  ImgPreviewTrans->OnReplay = [this] { lbEffectsClick(); };
  ImgPreviewTrans->setGeometry(1, 1, kSampleWidth, kSampleHeight);
  Panel3->hide();
  btnSelectAll = Make<QPushButton>(GroupBox9, "btnSelectAll", "Select &All", {236, 121, 121, 23});
  btnSelectNone = Make<QPushButton>(GroupBox9, "btnSelectNone", "Select &None",
                                    {236, 147, 121, 23});
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });

  // The speed shares its row with the motion choice.
  GroupBox6 = Group(tsEffects, "GroupBox6", "Speed", {12, 192, 218, 49});
  Label16 = Make<QLabel>(GroupBox6, "Label16", "Smooth", {12, 22, 60, 17});
  Label26 = Make<QLabel>(GroupBox6, "Label26", "Fast", {320, 22, 35, 17});
  tbEffectSpeed = new QSlider(Qt::Horizontal, GroupBox6);
  tbEffectSpeed->setObjectName("tbEffectSpeed");
  tbEffectSpeed->setRange(1, 10);
  tbEffectSpeed->setPageStep(1);
  tbEffectSpeed->setSingleStep(1);
  tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
  tbEffectSpeed->setTickInterval(1);
  tbEffectSpeed->setValue(4);

  gbMotion = Group(tsEffects, "gbMotion", "Motion", {236, 192, 143, 49});
  cmbMotion = new QComboBox(gbMotion);
  cmbMotion->setObjectName("cmbMotion");
  cmbMotion->setGeometry(8, 18, 127, 22);
  for (const char* choice : kMotionChoices) cmbMotion->addItem(QString::fromLatin1(choice));
}

void TConfigPanel::BuildSoundTab() {
  GroupBox10 = Group(tsSound, "GroupBox10", "General", {12, 8, 367, 57});
  cbMute = Make<QCheckBox>(GroupBox10, "cbMute", "&Mute sounds", {16, 24, kRowWidth, kRow});

  gbPlaylist = Group(tsSound, "gbPlaylist", "Music Playlist", {12, 74, 367, 159});
  rbPlayBuiltIn = Make<QRadioButton>(gbPlaylist, "rbPlayBuiltIn", "&Use built-in playlist",
                                     {16, 20, 190, kRow});
  rbPlayMyOwn = Make<QRadioButton>(gbPlaylist, "rbPlayMyOwn", "Us&e my own playlist",
                                   {16, 41, 190, kRow});
  rbPlayBuiltIn->setChecked(true);
  btnPlaylistEditor = Make<QPushButton>(gbPlaylist, "btnPlaylistEditor", "Edit My &Playlist...",
                                        {212, 37, 143, 25});
  connect(btnPlaylistEditor, &QPushButton::clicked, this, [this] { btnPlaylistEditorClick(); });
  cbLoop = Make<QCheckBox>(gbPlaylist, "cbLoop", "&Repeat playlist", {16, 0, kRowWidth, kRow});
  cbShuffle = Make<QCheckBox>(gbPlaylist, "cbShuffle", "&Shuffle playlist item order",
                              {16, 0, kRowWidth, kRow});
  cbPlayOneRandom = Make<QCheckBox>(gbPlaylist, "cbPlayOneRandom",
                                    "S&elect and play just one random playlist item",
                                    {16, 0, kRowWidth, kRow});
  cbLoop->setChecked(true);
  SetPlaylistHeight(159);
}

void TConfigPanel::BuildBehaviorTab() {
  GroupBox12 = Group(tsBehavior, "GroupBox12", "Exit Conditions", {12, 8, 367, 113});
  cbExitMouseMove = Make<QCheckBox>(GroupBox12, "cbExitMouseMove", "&Mouse Move",
                                    {16, 20, kRowWidth, kRow});
  cbExitMouseButton = Make<QCheckBox>(GroupBox12, "cbExitMouseButton", "Mouse &Button Click",
                                      {16, 42, kRowWidth, kRow});
  cbExitKeyboard = Make<QCheckBox>(GroupBox12, "cbExitKeyboard", "&Keyboard Button",
                                   {16, 64, kRowWidth, kRow});
  cbExitEscape = Make<QCheckBox>(GroupBox12, "cbExitEscape", "&ESC Button",
                                 {16, 86, kRowWidth, kRow});
  for (QCheckBox* cb : {cbExitMouseMove, cbExitMouseButton, cbExitKeyboard, cbExitEscape}) {
    cb->setChecked(true);
    connect(cb, &QCheckBox::toggled, this, [this, cb] { cbExitKeyboardClick(cb); });
  }
  gbDualMonitor = Group(tsBehavior, "gbDualMonitor", "Dual Monitor Support", {12, 130, 367, 49});
  cbDisableDualMonitor = Make<QCheckBox>(gbDualMonitor, "cbDisableDualMonitor",
                                         "&Disable Dual Monitor Support",
                                         {16, 22, kRowWidth, kRow});
  gbDualMonitor->hide();
}

void TConfigPanel::SetPlaylistHeight(int height) {
  gbPlaylist->resize(gbPlaylist->width(), height);
  // The three check boxes keep their distance to the group's bottom edge.
  cbLoop->move(16, height - 75);
  cbShuffle->move(16, height - 53);
  cbPlayOneRandom->move(16, height - 31);
}

void TConfigPanel::ArrangeRows() {
  // Rows whose pieces follow each other: a longer translation pushes the
  // next piece along instead of running under it.
  Label12->adjustSize();
  Label12->move(16, 26);
  edSeconds->setGeometry(Label12->geometry().right() + 8, 22, 50, 21);
  Label13->adjustSize();
  Label13->move(edSeconds->geometry().right() + 8, 26);

  Label16->adjustSize();
  Label26->adjustSize();
  Label16->move(12, 22);
  Label26->move(GroupBox6->width() - 12 - Label26->width(), 22);
  const int left = Label16->geometry().right() + 8;
  tbEffectSpeed->setGeometry(left, 16, Label26->x() - 8 - left, 28);

  Link->adjustSize();
  Label37->adjustSize();
  Label37->move(gbSize->width() - 12 - Label37->width(), 86);
  NameControls();
}

void TConfigPanel::NameControls() {
  // Buttons, boxes, labels and groups are named by their own captions;
  // these show theirs beside them.
  edSeconds->setAccessibleName(Plain(Label12->text()));
  edSeconds->setAccessibleDescription(Plain(Label13->text()));
  lbEffects->setAccessibleName(GroupBox9->title());
  tbEffectSpeed->setAccessibleName(GroupBox6->title());
  tbEffectSpeed->setAccessibleDescription(Label16->text() + " - " + Label26->text());
  cmbMotion->setAccessibleName(gbMotion->title());
  ImgPreviewTrans->setAccessibleName(Tr("Preview"));
  Panel3->setAccessibleName(Tr("Preview"));
  for (QWidget* tab : {tsGeneral, tsPosition, tsEffects, tsSound, tsBehavior})
    tab->setAccessibleName(Plain(PageControl->tabText(PageControl->indexOf(tab))));
  imgBanner->setAccessibleName(Tr("Banner"));
}

void TConfigPanel::RenameFormControls() {
  auto caption = [](auto* control, std::string_view key, const char* suffix = "") {
    control->setText(Tr(key) + QString::fromLatin1(suffix));
  };
  // A caption with a mnemonic of ours keeps it while it is not translated;
  // a translation brings its own.
  auto marked = [](QAbstractButton* control, std::string_view key, const char* english,
                   const char* suffix = "") {
    const QString shown = Tr(key);
    control->setText((shown == FromLatin1(key) ? QString::fromLatin1(english) : shown) +
                     QString::fromLatin1(suffix));
  };
  auto title = [](QGroupBox* group, std::string_view key) { group->setTitle(Tr(key)); };
  auto tab = [this](QWidget* sheet, std::string_view key) {
    PageControl->setTabText(PageControl->indexOf(sheet), Tr(key));
  };
  caption(btnAbout, "About", "...");
  marked(btnClose, "Close", "C&lose");
  marked(btnWebsite, "Website", "&Website", "...");
  caption(Link, "This screen saver was created with Lumivale");
  caption(Label12, "&Display each image for");
  caption(Label13, "seconds");
  caption(rbMixed, "&Shuffle");
  caption(rbRandom, "&Random");
  caption(rbSequential, "&Sequential");
  caption(cbDesktop, "S&tart image painting on Desktop");
  title(GroupBox3, "Image Duration");
  title(gbOrder, "Item Order");
  title(GroupBox2, "Startup");
  tab(tsGeneral, "General");
  tab(tsPosition, "Position");
  title(gbPosition, "Item Position");
  caption(rbPosCenter, "&Center");
  caption(rbPosRandom, "R&andom position");
  title(gbSize, "Item Size");
  caption(Label37, "* Maintains aspect ratio");
  caption(rbSizeNone, "&Do not change size");
  caption(rbSizeResize, "&Resize to fit screen", " *");
  caption(rbSizeResizeBig, "Resize &only if too big to fit screen", " *");
  caption(rbSizeStretch, "&Stretch to fit screen");
  tab(tsEffects, "Effects");
  title(GroupBox9, "Selection");
  marked(btnSelectAll, "Select All", "Select &All");
  marked(btnSelectNone, "Select None", "Select &None");
  title(GroupBox6, "Speed");
  caption(Label16, "Smooth");
  caption(Label26, "Fast");
  title(gbMotion, "Motion");
  for (int i = 0; i < cmbMotion->count(); ++i) cmbMotion->setItemText(i, Tr(kMotionChoices[i]));
  tab(tsSound, "Sound");
  title(GroupBox10, "General");
  caption(cbMute, "&Mute sounds");
  title(gbPlaylist, "Music Playlist");
  marked(btnPlaylistEditor, "Edit My Playlist...", "Edit My &Playlist...");
  caption(cbLoop, "&Repeat playlist");
  caption(cbPlayOneRandom, "S&elect and play just one random playlist item");
  caption(cbShuffle, "&Shuffle playlist item order");
  caption(rbPlayBuiltIn, "&Use built-in playlist");
  caption(rbPlayMyOwn, "Us&e my own playlist");
  tab(tsBehavior, "Behavior");
  title(GroupBox12, "Exit Conditions");
  caption(cbExitEscape, "&ESC Button");
  caption(cbExitKeyboard, "&Keyboard Button");
  caption(cbExitMouseButton, "Mouse &Button Click");
  caption(cbExitMouseMove, "&Mouse Move");
  caption(cbDisableDualMonitor, "&Disable Dual Monitor Support");
  ArrangeRows();
}

void TConfigPanel::LoadControls(const PackageHeader& h, const std::string& effects,
                                bool useCustomPlaylist, int32_t motion) {
  // An unknown stored value shows as following the desktop, as it acts.
  cmbMotion->setCurrentIndex(motion >= 0 && motion < cmbMotion->count() ? motion : 0);
  if (useCustomPlaylist) rbPlayMyOwn->setChecked(true);
  edSeconds->setValue(h.secondsPerItem);
  gbOrder->Tag = h.displayOrder;
  (h.displayOrder == 1 ? rbRandom : h.displayOrder == 2 ? rbMixed : rbSequential)->setChecked(true);
  cbDesktop->setChecked(h.startOnDesktop);
  switch (h.sizeMode) {
    case 0: rbSizeResize->setChecked(true); break;
    case 1: rbSizeStretch->setChecked(true); break;
    case 2:
    case 3: rbSizeNone->setChecked(true); break;
    case 4:
    case 5: rbSizeResizeBig->setChecked(true); break;
    default: break;
  }
  if (h.sizeMode == 2 || h.sizeMode == 4) rbPosCenter->setChecked(true);
  if (h.sizeMode == 3 || h.sizeMode == 5) rbPosRandom->setChecked(true);
  rbSizeResizeClick();
  rbPosCenterClick();
  tbEffectSpeed->setValue(h.effectSpeed);
  const std::vector<bool> checks = SelectionFromString(effects);
  for (int i = 0; i < lbEffects->count(); ++i)
    lbEffects->item(i)->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
  cbLoop->setChecked(h.loopMusic);
  cbShuffle->setChecked(h.shuffleMusic);
  cbMute->setChecked(h.muteSounds);
  cbPlayOneRandom->setChecked(h.playOneRandom);
  cbExitMouseMove->setChecked(h.exitOnMouseMove);
  cbExitMouseButton->setChecked(h.exitOnMouseButton);
  cbExitKeyboard->setChecked(h.exitOnKeyboard);
  cbExitEscape->setChecked(h.exitOnEscape);
  cbDisableDualMonitor->setChecked(h.disableDualMonitor);
}

void TConfigPanel::Open(const Package& package, const std::string& effects, bool useCustomPlaylist,
                        const std::string& programFile, int32_t motion) {
  strings_ = package.strings;
  opened_ = true;
  const PackageHeader& h = package.header;
  // The panel and its dialogs are the program's only framed windows.
  QApplication::setWindowIcon(ProgramIcon());
  LoadControls(h, effects, useCustomPlaylist, motion);
  gbDualMonitor->setVisible(platform_.desktop->Monitors().size() > 1);
  btnWebsite->setVisible(!package.strings.websiteUrl().empty());
  SetTabHidden(tsGeneral, h.hideGeneralTab);
  SetTabHidden(tsPosition, h.hidePositionTab);
  SetTabHidden(tsEffects, h.hideEffectsTab);
  SetTabHidden(tsSound, h.hideSoundTab);
  SetTabHidden(tsBehavior, h.hideBehaviorTab);

  PanelWebBanner->show();
  Panel3->show();
  int height = kHeight;
  if (h.configBannerSize <= 0) {
    height -= kBannerHeight;
    ConfigControlsPanel->move(0, 0);
  } else {
    BannerPlaceHolderPanel->show();
    const QImage banner = LoadConfigBanner(programFile, package);
    if (!banner.isNull()) imgBanner->setPixmap(QPixmap::fromImage(banner));
    if (!package.strings.bannerUrl().empty()) imgBanner->setCursor(Qt::PointingHandCursor);
  }
  Link->hide();
  height -= kCutHeight;
  setFixedSize(kWidth, height);
  ConfigControlsPanel->show();

  // The effect preview starts from the second sample.
  ImgPreviewTrans->SetPicture(ImgPT2);
  tmrPreviewTrans.SetEnabled(true);

  if (!h.allowCustomPlaylist) {
    SetPlaylistHeight(95);
    rbPlayMyOwn->hide();
    rbPlayBuiltIn->hide();
    btnPlaylistEditor->hide();
  }
  if (h.melodyCount == 0) {
    rbPlayMyOwn->setChecked(true);
    rbPlayBuiltIn->setEnabled(false);
  }
  if (h.melodyCount == 1 && !h.allowCustomPlaylist) {
    cbShuffle->hide();
    cbPlayOneRandom->hide();
    SetPlaylistHeight(111);
  }
}

void TConfigPanel::SetTabHidden(QWidget* tab, bool hidden) {
  const int index = PageControl->indexOf(tab);
  PageControl->setTabVisible(index, !hidden);
}

StoredSettings TConfigPanel::ControlSettings() const {
  StoredSettings s;
  s.seconds = edSeconds->value();
  s.stretch = StretchCode(gbSize->Tag, gbPosition->Tag == 1);
  s.displayOrder = gbOrder->Tag;
  s.desktopStart = cbDesktop->isChecked();
  s.loop = cbLoop->isChecked();
  s.mute = cbMute->isChecked();
  s.shuffleMelody = cbShuffle->isChecked();
  std::vector<bool> checks;
  for (int i = 0; i < lbEffects->count(); ++i)
    checks.push_back(lbEffects->item(i)->checkState() == Qt::Checked);
  s.effect = SelectionToString(checks);
  s.effectSpeed = tbEffectSpeed->value();
  s.playOneRandom = cbPlayOneRandom->isChecked();
  s.exitMouseMove = cbExitMouseMove->isChecked();
  s.exitMouseButton = cbExitMouseButton->isChecked();
  s.exitKeyboard = cbExitKeyboard->isChecked();
  s.exitEsc = cbExitEscape->isChecked();
  s.useCustomPlaylist = rbPlayMyOwn->isChecked();
  s.disableTwoMonitors = cbDisableDualMonitor->isChecked();
  s.motion = cmbMotion->currentIndex();
  return s;
}

void TConfigPanel::rbSequentialClick() {
  gbOrder->Tag = rbRandom->isChecked() ? 1 : rbMixed->isChecked() ? 2 : 0;
}

void TConfigPanel::rbSizeResizeClick() {
  const bool positioned = rbSizeNone->isChecked() || rbSizeResizeBig->isChecked();
  gbPosition->setEnabled(positioned);
  rbPosCenter->setEnabled(positioned);
  rbPosRandom->setEnabled(positioned);
  gbSize->Tag = rbSizeStretch->isChecked()     ? 1
                : rbSizeNone->isChecked()      ? 2
                : rbSizeResizeBig->isChecked() ? 4
                                               : 0;
}

void TConfigPanel::rbPosCenterClick() { gbPosition->Tag = rbPosRandom->isChecked() ? 1 : 0; }

void TConfigPanel::cbExitKeyboardClick(QCheckBox* clicked) {
  // At least one way to end the show always stays on.
  if (!cbExitMouseMove->isChecked() && !cbExitMouseButton->isChecked() &&
      !cbExitKeyboard->isChecked() && !cbExitEscape->isChecked())
    clicked->setChecked(true);
}

void TConfigPanel::btnSelectAllClick() {
  for (int i = 0; i < lbEffects->count(); ++i) lbEffects->item(i)->setCheckState(Qt::Checked);
}

void TConfigPanel::btnSelectNoneClick() {
  for (int i = 0; i < lbEffects->count(); ++i) lbEffects->item(i)->setCheckState(Qt::Unchecked);
}

void TConfigPanel::lbEffectsClick() {
  previewState.FinishRequested = true;  // stops a preview that is running
  PreviewPending = true;
}

void TConfigPanel::tmrPreviewTransTimer() {
  if (previewState.TransitionRunning || !PreviewPending) return;
  const int index = lbEffects->currentRow();
  if (index < 0) return;
  PreviewPending = false;
  RunTransition(*previewHost, ImgPreviewTrans->surface(), PreviewToggle ? ImgPT2 : ImgPT1,
                index + 1, kPreviewFramePeriodMs, kPreviewFrameCount, false);
  PreviewToggle = !PreviewToggle;
}

std::string TConfigPanel::Title() const { return strings_.title(); }

void TConfigPanel::btnAboutClick() {
  if (!opened_) return;
  if (!AboutWindow) AboutWindow = new TAboutWindow(strings_, platform_.desktop, this);
  RunModal(*AboutWindow);
}

void TConfigPanel::btnWebsiteClick() {
  if (!opened_) return;
  // The prefixed address lasts for the run: a later about box shows it.
  std::string& url = strings_.all[PackageStrings::WebsiteUrl];
  url = WebsiteAddress(FromLatin1(url)).toLatin1().toStdString();
  platform_.desktop->OpenAddress(FromLatin1(url));
}

void TConfigPanel::imgBannerClick() {
  if (!strings_.bannerUrl().empty())
    platform_.desktop->OpenAddress(FromLatin1(strings_.bannerUrl()));
}

void TConfigPanel::btnPlaylistEditorClick() {
  if (!PlaylistWindow)
    PlaylistWindow = new TPlaylistWindow(platform_.messages, platform_.media, this);
  PlaylistWindow->SetLines(LoadCustomPlayList(*platform_.settings, Title()));
  RunModal(*PlaylistWindow);
  SaveCustomPlayList(*platform_.settings, Title(), PlaylistWindow->Lines());
}

void TConfigPanel::btnCloseClick() { window()->close(); }

void TConfigPanel::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: btnClose->click(); return;
    case Qt::Key_Escape:
      // As in every dialog: Esc leaves without storing the changes.
      Cancelled = true;
      window()->close();
      return;
    default: QWidget::keyPressEvent(e);
  }
}

void TConfigPanel::hideEvent(QHideEvent* e) {
  tmrPreviewTrans.SetEnabled(false);
  QWidget::hideEvent(e);
}

}  // namespace saver
