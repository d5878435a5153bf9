/*
 * Builds the settings panel in code, fills it from the stored settings and reads the choices back.
 * The constructor makes the controls and pairs them once, by index, with the caption table and the
 * stored-setting table; RenameFormControls, LoadControls and ControlSettings later walk those
 * pairs. Open must come before the panel is of use: it copies the package's strings, loads the
 * values and fits the layout to the package. Some radio groups mirror their choice in a Tag, which
 * is what gets stored. Effect previews are only requested by clicks and keys; a timer tick starts
 * them.
 */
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
// How often a waiting preview request is looked for, so a click with no preview running waits up
// to about a fifth of a second.
constexpr int kPreviewTickMs = 200;
// A banner picture larger than this is not a banner.
constexpr int32_t kBannerSizeLimit = 32 << 20;

// Tabs of a fixed 76 x 20 pixels.
class TFixedTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // The index is ignored, so a long translated caption cannot widen its tab: five tabs take 5 x 76
  // = 380 of the page control's 399 pixels.
  QSize tabSizeHint(int) const override { return {76, 20}; }
};

// A class of its own because setTabBar is protected in QTabWidget. Qt wants the bar replaced
// before the first page is added, hence in the constructor.
class TPageControl : public QTabWidget {
 public:
  explicit TPageControl(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new TFixedTabBar(this);
    bar->setMouseTracking(true);  // highlights the tab under the mouse
    setTabBar(bar);
  }
};

// Every caption of the panel, by the object name of the control showing
// it: the translation key; where our English caption has a mnemonic the key
// lacks, that caption, shown until a translation brings its own; and what
// follows the caption. The tab pages' entries are their tabs' captions.
struct Caption {
  const char* control;
  const char* key;
  // Null where the key itself serves as the English caption.
  const char* english = nullptr;
  const char* suffix = "";
  bool translated = true;
};

// Row i belongs to captioned_[i]. The first field must equal the control's object name, because
// both Make and the findChild lookup in the constructor go by it. A new row therefore needs a
// control of that name, and names must not occur twice, as EnglishCaption takes the first match.
const Caption kCaptions[] = {
    {"btnAbout", "About", nullptr, "..."},
    {"btnClose", "Close", "C&lose"},
    {"btnWebsite", "Website", "&Website", "..."},
    {"Link", "This screen saver was created with Lumivale"},
    {"tsGeneral", "General"},
    {"GroupBox3", "Image Duration"},
    {"Label12", "&Display each image for"},
    {"Label13", "seconds"},
    {"gbOrder", "Item Order"},
    {"rbSequential", "&Sequential"},
    {"rbRandom", "&Random"},
    {"rbMixed", "&Shuffle"},
    {"GroupBox2", "Startup"},
    {"cbDesktop", "S&tart image painting on Desktop"},
    {"tsPosition", "Position"},
    {"gbSize", "Item Size"},
    {"rbSizeResize", "&Resize to fit screen", nullptr, " *"},
    {"rbSizeResizeBig", "Resize &only if too big to fit screen", nullptr, " *"},
    {"rbSizeStretch", "&Stretch to fit screen"},
    {"rbSizeNone", "&Do not change size"},
    {"Label37", "* Maintains aspect ratio"},
    {"gbPosition", "Item Position"},
    {"rbPosCenter", "&Center"},
    {"rbPosRandom", "R&andom position"},
    {"tsEffects", "Effects"},
    {"GroupBox9", "Selection"},
    {"btnSelectAll", "Select All", "Select &All"},
    {"btnSelectNone", "Select None", "Select &None"},
    {"GroupBox6", "Speed"},
    {"Label16", "Smooth"},
    {"Label26", "Fast"},
    {"gbMotion", "Motion"},
    {"tsSound", "Sound"},
    {"GroupBox10", "General"},
    {"cbMute", "&Mute sounds"},
    {"gbPlaylist", "Music Playlist"},
    {"rbPlayBuiltIn", "&Use built-in playlist"},
    {"rbPlayMyOwn", "Us&e my own playlist"},
    {"btnPlaylistEditor", "Edit My Playlist...", "Edit My &Playlist..."},
    {"cbLoop", "&Repeat playlist"},
    {"cbShuffle", "&Shuffle playlist item order"},
    {"cbPlayOneRandom", "S&elect and play just one random playlist item"},
    {"tsBehavior", "Behavior"},
    {"GroupBox12", "Exit Conditions"},
    {"cbExitMouseMove", "&Mouse Move"},
    {"cbExitMouseButton", "Mouse &Button Click"},
    {"cbExitKeyboard", "&Keyboard Button"},
    {"cbExitEscape", "&ESC Button"},
    // Stays in English whatever the translation says.
    {"gbDualMonitor", "Dual Monitor Support", nullptr, "", false},
    {"cbDisableDualMonitor", "&Disable Dual Monitor Support"},
};

// The caption a control is made with, before any translation.
QString EnglishCaption(std::string_view control) {
  // For example "btnWebsite" gives "&Website...", from the English caption and the suffix, while
  // "rbSizeResize" has no English caption and gives its key with the suffix, "&Resize to fit
  // screen *".
  for (const Caption& c : kCaptions)
    if (c.control == control)
      return QString::fromLatin1(c.english ? c.english : c.key) + QString::fromLatin1(c.suffix);
  // A name without a row gives an empty caption rather than an error.
  return {};
}

// Fits widget types whose constructor takes a text and a parent, such as buttons, labels and group
// boxes. The spin box, slider, list and combo box have no such constructor and are made by hand in
// the Build methods. The parent owns the result.
template <typename W>
W* Make(QWidget* parent, const char* name, QRect place) {
  auto* w = new W(EnglishCaption(name), parent);
  w->setObjectName(name);
  w->setGeometry(place);
  return w;
}

QGroupBox* Group(QWidget* tab, const char* name, QRect place) {
  return Make<QGroupBox>(tab, name, place);
}

// For groups whose radio buttons together stand for one stored number, which is kept in the
// group's Tag.
TGroupBox* TagGroup(QWidget* tab, const char* name, QRect place) {
  return Make<TGroupBox>(tab, name, place);
}

constexpr int kRow = 17;  // a check box's or radio button's height
constexpr int kRowWidth = 340;

// The "Motion" choices, in the order of their stored values.
constexpr const char* kMotionChoices[] = {"Follow the desktop", "Always reduce", "Never reduce"};

// The caption without its mnemonic marks, as assistive tools read it.
QString Plain(QString caption) {
  // A doubled mark stands for a real ampersand, so it is parked as a private-use character while
  // the single marks are removed, then put back as one: "A && &B" becomes "A & B". Removing the
  // marks first would lose it.
  caption.replace("&&", QString(QChar(0xE000)));
  caption.remove('&');
  caption.replace(QChar(0xE000), '&');
  return caption.simplified();
}

}  // namespace

// Focus by Tab as well as by click, so that the space key can reach keyPressEvent.
TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void TPreviewImage::keyPressEvent(QKeyEvent* e) {
  // Repeats from a held key are passed on, otherwise each one would ask for the preview again and
  // cut short the one running.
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
  // The widget works on its own RGB32 surface, so the frames drawn by Paint never alter the sample
  // picture it was given.
  surface_ = picture.convertToFormat(QImage::Format_RGB32);
  update();
}

void TPreviewImage::Paint(const QImage& picture, QRect source, QRect target) {
  // Before the first SetPicture there is no surface a painter could open.
  if (surface_.isNull()) return;
  QPainter p(&surface_);
  // Replaces the pixels, alpha included, instead of blending the frame over what the last one
  // left.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(target, picture, source);
  // The surface is drawn unscaled at 0,0, so a rectangle on it is the same rectangle in the
  // widget, and just that part needs repainting.
  update(target);
}

void TPreviewImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(QPoint(0, 0), surface_);
  if (hasFocus()) {
    // Keyboard users see where they are.
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past the rectangle's width and height; without the
    // shrink its right and bottom sides would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TConfigPanel::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  // The callback is emptied before it is called, so it runs once even if it causes another paint,
  // and it may set a new callback for the next one.
  if (OnFirstPaint) std::exchange(OnFirstPaint, nullptr)();
}

// Reads the banner picture out of the program file itself. Each failure, whether a bad size, a bad
// position, an unreadable file or undecodable bytes, gives a null image, which Open tests for
// before showing it.
QImage LoadConfigBanner(const std::string& programFile, const Package& package) {
  const int32_t size = package.header.configBannerSize;
  // Checked before the buffer below is allocated, so a damaged header cannot ask for a huge one.
  // Exactly 32 MiB still passes.
  if (size <= 0 || size > kBannerSizeLimit) return {};
  const int64_t start = package.SectionStart(Section::ConfigBanner);
  // start is 64 bits wide, so the sum cannot overflow. With a file of 1000 bytes and a start of
  // 900, a size of 100 passes and 101 does not.
  if (start < 0 || start + size > package.fileSize()) return {};
  std::ifstream in(programFile, std::ios::binary);
  if (!in.seekg(start)) return {};
  QByteArray bytes(size, '\0');
  // A read that comes up short counts as a failure; a partly filled buffer is not decoded.
  if (!in.read(bytes.data(), size)) return {};
  QImage picture;
  // The result is not tested because a failed decode leaves the picture null, which is what the
  // caller expects.
  picture.loadFromData(bytes);
  return picture;
}

// Makes the whole panel but leaves the banner strip and the control area hidden until Open. The
// order matters: the Build methods must have run before the tab order, the caption lookup and the
// stored-setting lookup, which all need the finished controls, and ArrangeRows comes last.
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
  // The contents rectangle leaves out the sunken frame, so the picture does not cover it.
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
  // The pages start without a parent; addTab below hands them to the page control, which owns them
  // from then on.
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
  PageControl->addTab(tsGeneral, EnglishCaption("tsGeneral"));
  PageControl->addTab(tsPosition, EnglishCaption("tsPosition"));
  PageControl->addTab(tsEffects, EnglishCaption("tsEffects"));
  PageControl->addTab(tsSound, EnglishCaption("tsSound"));
  PageControl->addTab(tsBehavior, EnglishCaption("tsBehavior"));
  BuildGeneralTab();
  BuildPositionTab();
  BuildEffectsTab();
  BuildSoundTab();
  BuildBehaviorTab();
  PageControl->setCurrentWidget(tsGeneral);

  btnAbout = Make<QPushButton>(ConfigControlsPanel, "btnAbout", {418, 28, 83, 25});
  btnWebsite = Make<QPushButton>(ConfigControlsPanel, "btnWebsite", {418, 60, 83, 25});
  btnClose = Make<QPushButton>(ConfigControlsPanel, "btnClose", {418, 263, 83, 25});
  // Enter on a focused button presses it; elsewhere Enter closes and
  // stores, Esc closes without storing.
  for (QPushButton* b : {btnAbout, btnWebsite, btnClose}) b->setAutoDefault(true);
  btnClose->setDefault(true);
  connect(btnAbout, &QPushButton::clicked, this, [this] { btnAboutClick(); });
  connect(btnWebsite, &QPushButton::clicked, this, [this] { btnWebsiteClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  Link = new TClickImage(EnglishCaption("Link"), ConfigControlsPanel);
  Link->setObjectName("Link");
  Link->move(12, 292);
  Link->setCursor(Qt::PointingHandCursor);
  Link->setStyleSheet("color: blue; text-decoration: underline;");
  Link->adjustSize();
  ConfigControlsPanel->hide();

  // The two samples take turns as the new picture of a preview.
  ImgPT1 = PreviewSample(1);
  ImgPT2 = PreviewSample(2);
  tmrPreviewTrans.OnTimer = [this] { tmrPreviewTransTimer(); };
  // The host paints by way of the lambda into ImgPreviewTrans, and it shares previewState with the
  // click and timer handlers. Those two must exist for as long as the host does.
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
  // Each call puts one control directly after its predecessor, so the chain has to be built from
  // front to back.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  // By name while the panel holds only its own controls (the about box and
  // the playlist editor reuse some names).
  for (const Caption& c : kCaptions) captioned_.push_back(findChild<QWidget*>(c.control));
  for (const StoredSetting& row : StoredSettingTable()) {
    QWidget* control = findChild<QWidget*>(QString::fromLatin1(row.control));
    // Stored for each row, before the test that skips the rest of the loop, so that
    // storedControls_[i] stays the control of table row i.
    storedControls_.push_back(control);
    if (row.shown != PanelControl::Number) continue;
    // The range comes from the table, not from the Build methods. The widget clamps to it, so a
    // stored number outside low to high is shown, and later read back, as the nearest limit.
    if (auto* box = qobject_cast<QSpinBox*>(control)) box->setRange(row.low, row.high);
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) slider->setRange(row.low, row.high);
  }
  ArrangeRows();
}

TConfigPanel::~TConfigPanel() {
  // The timer goes first, because a tick uses previewHost without testing it.
  tmrPreviewTrans.SetEnabled(false);
  // Stops a running preview while the picture it paints still exists.
  previewHost.reset();
}

void TConfigPanel::BuildGeneralTab() {
  GroupBox3 = Group(tsGeneral, "GroupBox3", {12, 8, 367, 57});
  Label12 = Make<QLabel>(GroupBox3, "Label12", {16, 26, 150, 17});
  edSeconds = new QSpinBox(GroupBox3);
  edSeconds->setObjectName("edSeconds");
  edSeconds->setValue(5);
  // Gives the label's mnemonic a target: Alt+D moves to the spin box.
  Label12->setBuddy(edSeconds);
  Label13 = Make<QLabel>(GroupBox3, "Label13", {230, 26, 100, 17});

  gbOrder = TagGroup(tsGeneral, "gbOrder", {12, 74, 367, 87});
  rbSequential = Make<QRadioButton>(gbOrder, "rbSequential", {16, 20, kRowWidth, kRow});
  rbRandom = Make<QRadioButton>(gbOrder, "rbRandom", {16, 41, kRowWidth, kRow});
  rbMixed = Make<QRadioButton>(gbOrder, "rbMixed", {16, 62, kRowWidth, kRow});
  for (QRadioButton* rb : {rbSequential, rbRandom, rbMixed})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      // A change of choice emits toggled twice, for the button going off and for the one coming
      // on; the test lets the handler run once. The signal also comes when code checks a button,
      // so loading the settings updates the Tag too.
      if (on) rbSequentialClick();
    });

  GroupBox2 = Group(tsGeneral, "GroupBox2", {12, 170, 367, 51});
  cbDesktop = Make<QCheckBox>(GroupBox2, "cbDesktop", {16, 22, kRowWidth, kRow});
}

void TConfigPanel::BuildPositionTab() {
  gbSize = TagGroup(tsPosition, "gbSize", {12, 8, 367, 105});
  rbSizeResize = Make<QRadioButton>(gbSize, "rbSizeResize", {16, 18, kRowWidth, kRow});
  rbSizeResizeBig = Make<QRadioButton>(gbSize, "rbSizeResizeBig", {16, 37, kRowWidth, kRow});
  rbSizeStretch = Make<QRadioButton>(gbSize, "rbSizeStretch", {16, 56, kRowWidth, kRow});
  rbSizeNone = Make<QRadioButton>(gbSize, "rbSizeNone", {16, 75, 200, kRow});
  Label37 = Make<QLabel>(gbSize, "Label37", {210, 84, 145, 14});
  Label37->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Must stay above the connect loop: the handler reaches for gbPosition and its buttons, which
  // are created further down.
  rbSizeResize->setChecked(true);
  for (QRadioButton* rb : {rbSizeResize, rbSizeResizeBig, rbSizeStretch, rbSizeNone})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbSizeResizeClick();
    });

  gbPosition = TagGroup(tsPosition, "gbPosition", {12, 122, 367, 63});
  rbPosCenter = Make<QRadioButton>(gbPosition, "rbPosCenter", {16, 20, kRowWidth, kRow});
  rbPosRandom = Make<QRadioButton>(gbPosition, "rbPosRandom", {16, 39, kRowWidth, kRow});
  rbPosCenter->setChecked(true);
  // Agrees with the choice checked above: rbSizeResizeClick allows a position for rbSizeNone and
  // rbSizeResizeBig alone.
  gbPosition->setEnabled(false);
  for (QRadioButton* rb : {rbPosCenter, rbPosRandom})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbPosCenterClick();
    });
}

void TConfigPanel::BuildEffectsTab() {
  GroupBox9 = Group(tsEffects, "GroupBox9", {12, 8, 367, 177});
  lbEffects = new QListWidget(GroupBox9);
  lbEffects->setObjectName("lbEffects");
  lbEffects->setGeometry(10, 18, 214, 151);
  lbEffects->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list row is the effect's number less one, which tmrPreviewTransTimer relies on, so the
  // names must be added in table order and the list must not be sorted.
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
  // Two pixels more each way than the sample, one for the frame on each side; the preview
  // therefore sits at 1,1.
  Panel3->setGeometry(236, 18, kSampleWidth + 2, kSampleHeight + 2);
  ImgPreviewTrans = new TPreviewImage(Panel3);
  ImgPreviewTrans->setObjectName("ImgPreviewTrans");
  ImgPreviewTrans->OnReplay = [this] { lbEffectsClick(); };
  ImgPreviewTrans->setGeometry(1, 1, kSampleWidth, kSampleHeight);
  Panel3->hide();
  btnSelectAll = Make<QPushButton>(GroupBox9, "btnSelectAll", {236, 121, 121, 23});
  btnSelectNone = Make<QPushButton>(GroupBox9, "btnSelectNone", {236, 147, 121, 23});
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });

  // The speed shares its row with the motion choice.
  GroupBox6 = Group(tsEffects, "GroupBox6", {12, 192, 218, 49});
  Label16 = Make<QLabel>(GroupBox6, "Label16", {12, 22, 60, 17});
  // Places and widths given here are provisional. This label starts at x 320 in a group 218 wide,
  // and ArrangeRows moves it inside once the text widths are known.
  Label26 = Make<QLabel>(GroupBox6, "Label26", {320, 22, 35, 17});
  tbEffectSpeed = new QSlider(Qt::Horizontal, GroupBox6);
  tbEffectSpeed->setObjectName("tbEffectSpeed");
  tbEffectSpeed->setPageStep(1);
  tbEffectSpeed->setSingleStep(1);
  tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
  tbEffectSpeed->setTickInterval(1);
  tbEffectSpeed->setValue(4);

  gbMotion = Group(tsEffects, "gbMotion", {236, 192, 143, 49});
  cmbMotion = new QComboBox(gbMotion);
  cmbMotion->setObjectName("cmbMotion");
  cmbMotion->setGeometry(8, 18, 127, 22);
  // The item index is the stored value, so the order of kMotionChoices must not change.
  for (const char* choice : kMotionChoices) cmbMotion->addItem(QString::fromLatin1(choice));
}

void TConfigPanel::BuildSoundTab() {
  GroupBox10 = Group(tsSound, "GroupBox10", {12, 8, 367, 57});
  cbMute = Make<QCheckBox>(GroupBox10, "cbMute", {16, 24, kRowWidth, kRow});

  gbPlaylist = Group(tsSound, "gbPlaylist", {12, 74, 367, 159});
  rbPlayBuiltIn = Make<QRadioButton>(gbPlaylist, "rbPlayBuiltIn", {16, 20, 190, kRow});
  rbPlayMyOwn = Make<QRadioButton>(gbPlaylist, "rbPlayMyOwn", {16, 41, 190, kRow});
  rbPlayBuiltIn->setChecked(true);
  btnPlaylistEditor = Make<QPushButton>(gbPlaylist, "btnPlaylistEditor", {212, 37, 143, 25});
  connect(btnPlaylistEditor, &QPushButton::clicked, this, [this] { btnPlaylistEditorClick(); });
  // The three check boxes start at y 0 because SetPlaylistHeight below gives them their real
  // places.
  cbLoop = Make<QCheckBox>(gbPlaylist, "cbLoop", {16, 0, kRowWidth, kRow});
  cbShuffle = Make<QCheckBox>(gbPlaylist, "cbShuffle", {16, 0, kRowWidth, kRow});
  cbPlayOneRandom = Make<QCheckBox>(gbPlaylist, "cbPlayOneRandom", {16, 0, kRowWidth, kRow});
  cbLoop->setChecked(true);
  SetPlaylistHeight(159);
}

void TConfigPanel::BuildBehaviorTab() {
  GroupBox12 = Group(tsBehavior, "GroupBox12", {12, 8, 367, 113});
  cbExitMouseMove = Make<QCheckBox>(GroupBox12, "cbExitMouseMove", {16, 20, kRowWidth, kRow});
  cbExitMouseButton = Make<QCheckBox>(GroupBox12, "cbExitMouseButton", {16, 42, kRowWidth, kRow});
  cbExitKeyboard = Make<QCheckBox>(GroupBox12, "cbExitKeyboard", {16, 64, kRowWidth, kRow});
  cbExitEscape = Make<QCheckBox>(GroupBox12, "cbExitEscape", {16, 86, kRowWidth, kRow});
  for (QCheckBox* cb : {cbExitMouseMove, cbExitMouseButton, cbExitKeyboard, cbExitEscape}) {
    // Checked before the signal is connected, so cbExitKeyboardClick first runs when a box really
    // changes.
    cb->setChecked(true);
    // The box is captured so that the shared handler knows which one to switch back on.
    connect(cb, &QCheckBox::toggled, this, [this, cb] { cbExitKeyboardClick(cb); });
  }
  gbDualMonitor = Group(tsBehavior, "gbDualMonitor", {12, 130, 367, 49});
  cbDisableDualMonitor = Make<QCheckBox>(gbDualMonitor, "cbDisableDualMonitor",
                                         {16, 22, kRowWidth, kRow});
  // Open shows it when there is more than one monitor.
  gbDualMonitor->hide();
}

// Resizes the playlist group and moves its check boxes along. A height of 159 puts them at y 84,
// 106 and 128, below the radio buttons; 95 puts them at 20, 42 and 64, where the radio buttons
// were once Open has hidden those.
void TConfigPanel::SetPlaylistHeight(int height) {
  gbPlaylist->resize(gbPlaylist->width(), height);
  // The three check boxes keep their distance to the group's bottom edge.
  cbLoop->move(16, height - 75);
  cbShuffle->move(16, height - 53);
  cbPlayOneRandom->move(16, height - 31);
}

// Has to run again after each change of a caption, as the places depend on text widths.
// RenameFormControls does so.
void TConfigPanel::ArrangeRows() {
  // Rows whose pieces follow each other: a longer translation pushes the
  // next piece along instead of running under it.
  Label12->adjustSize();
  Label12->move(16, 26);
  // right() is the last pixel inside, so adding 8 leaves a gap of 7. A label 100 wide at x 16 has
  // its right at 115 and puts the box at 123; the box is 50 wide, ends at 172, and the next label
  // starts at 180.
  edSeconds->setGeometry(Label12->geometry().right() + 8, 22, 50, 21);
  Label13->adjustSize();
  Label13->move(edSeconds->geometry().right() + 8, 26);

  Label16->adjustSize();
  Label26->adjustSize();
  Label16->move(12, 22);
  Label26->move(GroupBox6->width() - 12 - Label26->width(), 22);
  const int left = Label16->geometry().right() + 8;
  // The slider gets what the two labels leave. With labels 40 and 25 wide in the group of 218,
  // left is 51 + 8 = 59, the right label starts at 181, and the slider is 181 - 8 - 59 = 114 wide.
  tbEffectSpeed->setGeometry(left, 16, Label26->x() - 8 - left, 28);

  Link->adjustSize();
  Label37->adjustSize();
  Label37->move(gbSize->width() - 12 - Label37->width(), 86);
  // Last, because the accessible names are copies of the captions and would otherwise go stale
  // after a translation.
  NameControls();
}

void TConfigPanel::NameControls() {
  // Buttons, boxes, labels and groups are named by their own captions;
  // these show theirs beside them.
  edSeconds->setAccessibleName(Plain(Label12->text()));
  // The unit after the box is read as its description, so the name stays the question alone.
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

// Puts the translated captions on controls that already exist, and can be run again because each
// text is built anew from its key. For btnClose an unchanged "Close" is shown as "C&lose"; any
// other translation is shown just as it comes. The suffix follows in both cases.
void TConfigPanel::RenameFormControls() {
  for (size_t i = 0; i < std::size(kCaptions); ++i) {
    const Caption& c = kCaptions[i];
    if (!c.translated) continue;
    // A caption with a mnemonic of ours keeps it while it is not translated;
    // a translation brings its own.
    QString shown = Tr(c.key);
    if (c.english && shown == FromLatin1(c.key)) shown = QString::fromLatin1(c.english);
    shown += QString::fromLatin1(c.suffix);
    // Paired by index, so captioned_ must hold an entry for each row, including those skipped
    // above.
    QWidget* w = captioned_[i];
    // What is neither group, button nor label is taken for a tab page. A control of another kind
    // added to kCaptions needs a branch of its own here.
    if (auto* group = qobject_cast<QGroupBox*>(w))
      group->setTitle(shown);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      button->setText(shown);
    else if (auto* label = qobject_cast<QLabel*>(w))
      label->setText(shown);
    else
      PageControl->setTabText(PageControl->indexOf(w), shown);
  }
  // Changing the texts in place keeps the indexes, and with them the current choice.
  for (int i = 0; i < cmbMotion->count(); ++i) cmbMotion->setItemText(i, Tr(kMotionChoices[i]));
  ArrangeRows();
}

void TConfigPanel::LoadControls(const PackageHeader& h, const std::string& effects,
                                bool useCustomPlaylist, int32_t motion) {
  // All sources are gathered into one StoredSettings first, so that each table row can fetch its
  // value the same way. ControlSettings goes the opposite way over the same rows.
  const StoredSettings s = StoredSettingsFrom(h, effects, useCustomPlaylist, motion);
  const std::span<const StoredSetting> table = StoredSettingTable();
  for (size_t i = 0; i < table.size(); ++i) ShowStored(table[i], storedControls_[i], s);
}

// Shows one stored value in its control. The static casts trust the table: row.shown has to match
// the real type of the control named in that row.
void TConfigPanel::ShowStored(const StoredSetting& row, QWidget* control, const StoredSettings& s) {
  const int32_t v = StoredInteger(row, s);
  switch (row.shown) {
    case PanelControl::Check: static_cast<QAbstractButton*>(control)->setChecked(v != 0); break;
    case PanelControl::OwnChoice:
      // 0 leaves the present choice alone, since switching off one button of an exclusive group
      // does not say which other one should come on.
      if (v != 0) static_cast<QAbstractButton*>(control)->setChecked(true);
      break;
    case PanelControl::Number:
      if (auto* box = qobject_cast<QSpinBox*>(control)) box->setValue(v);
      if (auto* slider = qobject_cast<QAbstractSlider*>(control)) slider->setValue(v);
      break;
    case PanelControl::Choice:
      // An unknown stored value shows as the first choice, as it acts.
      static_cast<QComboBox*>(control)->setCurrentIndex(v >= row.low && v <= row.high ? v
                                                                                      : row.low);
      break;
    case PanelControl::Order: {
      // Tag keeps the stored code, even one no button shows, until a button changes.
      auto* group = static_cast<TGroupBox*>(control);
      group->Tag = v;
      // The buttons come in the order BuildGeneralTab created them, which has to match the codes
      // in rbSequentialClick: 0 sequential, 1 random, 2 mixed.
      const auto buttons = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
      // Codes without a button, such as -1 or 3, check the first one.
      buttons[v > 0 && v < buttons.size() ? v : 0]->setChecked(true);
      break;
    }
    case PanelControl::SizeAndPosition:
      // One code holds both size and position. 0 and 1 have no position; 2 and 3 are the unchanged
      // size, centered or random; 4 and 5 the same pair for shrinking pictures that are too big.
      // So 5 checks rbSizeResizeBig here and rbPosRandom below. An unknown code leaves the buttons
      // as they are.
      switch (v) {
        case 0: rbSizeResize->setChecked(true); break;
        case 1: rbSizeStretch->setChecked(true); break;
        case 2:
        case 3: rbSizeNone->setChecked(true); break;
        case 4:
        case 5: rbSizeResizeBig->setChecked(true); break;
        default: break;
      }
      if (v == 2 || v == 4) rbPosCenter->setChecked(true);
      if (v == 3 || v == 5) rbPosRandom->setChecked(true);
      // Called directly because checking a button that is already checked emits no signal. Code 0
      // on a new panel is such a case, and the Tags and the enabled state still have to be set.
      rbSizeResizeClick();
      rbPosCenterClick();
      break;
    case PanelControl::EffectList: {
      // The result is indexed by list row, so it must hold an entry for each effect in the list.
      const std::vector<bool> checks = SelectionFromString(StoredText(row, s));
      for (int i = 0; i < lbEffects->count(); ++i)
        lbEffects->item(i)->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
      break;
    }
  }
}

// Fits the panel to one package: values first, then the parts the package hides, the banner, the
// final size and the playlist limits. The values have to come first because the playlist rules at
// the end override a loaded choice.
void TConfigPanel::Open(const Package& package, const std::string& effects, bool useCustomPlaylist,
                        const std::string& programFile, int32_t motion) {
  // A copy, which the panel may change: btnWebsiteClick rewrites the address in it.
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
  // The header's size alone decides the layout. If a banner is announced but cannot be loaded, its
  // strip still takes up room and stays without a picture.
  if (h.configBannerSize <= 0) {
    height -= kBannerHeight;
    ConfigControlsPanel->move(0, 0);
  } else {
    BannerPlaceHolderPanel->show();
    const QImage banner = LoadConfigBanner(programFile, package);
    if (!banner.isNull()) imgBanner->setPixmap(QPixmap::fromImage(banner));
    // The hand shows just when imgBannerClick has an address to open.
    if (!package.strings.bannerUrl().empty()) imgBanner->setCursor(Qt::PointingHandCursor);
  }
  Link->hide();
  height -= kCutHeight;
  // By now the height has lost kCutHeight in either case, and kBannerHeight as well when there is
  // no banner.
  setFixedSize(kWidth, height);
  ConfigControlsPanel->show();

  // The effect preview starts from the second sample.
  ImgPreviewTrans->SetPicture(ImgPT2);
  // Lets requested previews start from now on; hideEvent switches the timer off again.
  tmrPreviewTrans.SetEnabled(true);

  if (!h.allowCustomPlaylist) {
    SetPlaylistHeight(95);
    rbPlayMyOwn->hide();
    rbPlayBuiltIn->hide();
    btnPlaylistEditor->hide();
  }
  if (h.melodyCount == 0) {
    // With no built-in melody the user's own list is the one choice left. It is checked even when
    // the button is hidden, so ControlSettings reads it that way.
    rbPlayMyOwn->setChecked(true);
    rbPlayBuiltIn->setEnabled(false);
  }
  // A single fixed melody leaves nothing to shuffle or pick from. The new height replaces the 95
  // set above and puts the remaining check box at 111 - 75 = 36.
  if (h.melodyCount == 1 && !h.allowCustomPlaylist) {
    cbShuffle->hide();
    cbPlayOneRandom->hide();
    SetPlaylistHeight(111);
  }
}

// Hides the tab but keeps the page, so its controls are still loaded and their values still read
// back unchanged.
void TConfigPanel::SetTabHidden(QWidget* tab, bool hidden) {
  const int index = PageControl->indexOf(tab);
  PageControl->setTabVisible(index, !hidden);
}

// Collects what the controls show, without storing it. Each branch undoes the matching one in
// ShowStored, so a new kind of control needs a branch in both.
StoredSettings TConfigPanel::ControlSettings() const {
  StoredSettings s;
  const std::span<const StoredSetting> table = StoredSettingTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const StoredSetting& row = table[i];
    QWidget* control = storedControls_[i];
    switch (row.shown) {
      case PanelControl::Check:
      case PanelControl::OwnChoice:
        SetStoredInteger(row, s, static_cast<QAbstractButton*>(control)->isChecked());
        break;
      case PanelControl::Number:
        if (auto* box = qobject_cast<QSpinBox*>(control)) SetStoredInteger(row, s, box->value());
        if (auto* slider = qobject_cast<QAbstractSlider*>(control))
          SetStoredInteger(row, s, slider->value());
        break;
      case PanelControl::Choice:
        SetStoredInteger(row, s, static_cast<QComboBox*>(control)->currentIndex());
        break;
      case PanelControl::Order:
        // Read from the Tag, not the buttons, so the handlers must have kept it current.
        SetStoredInteger(row, s, static_cast<TGroupBox*>(control)->Tag);
        break;
      case PanelControl::SizeAndPosition:
        // gbSize's Tag is 0, 1, 2 or 4 and the position is passed as a flag. Tag 2 with the random
        // position is the pair that ShowStored shows for code 3.
        SetStoredInteger(row, s, StretchCode(gbSize->Tag, gbPosition->Tag == 1));
        break;
      case PanelControl::EffectList: {
        std::vector<bool> checks;
        for (int i = 0; i < lbEffects->count(); ++i)
          checks.push_back(lbEffects->item(i)->checkState() == Qt::Checked);
        // std::get throws unless the row's member points to a string, so an EffectList row has to
        // name a string field.
        s.*std::get<std::string StoredSettings::*>(row.member) = SelectionToString(checks);
        break;
      }
    }
  }
  return s;
}

// Derives the code from the buttons' state, whichever of them sent the signal; with none checked
// it is 0.
void TConfigPanel::rbSequentialClick() {
  gbOrder->Tag = rbRandom->isChecked() ? 1 : rbMixed->isChecked() ? 2 : 0;
}

void TConfigPanel::rbSizeResizeClick() {
  // Only a picture that may be smaller than the screen has a place to choose, so the other two
  // sizes gray out the position.
  const bool positioned = rbSizeNone->isChecked() || rbSizeResizeBig->isChecked();
  gbPosition->setEnabled(positioned);
  rbPosCenter->setEnabled(positioned);
  rbPosRandom->setEnabled(positioned);
  // The codes for the centered position. 3 and 5 are left out because they differ from 2 and 4 by
  // the position alone, which gbPosition's Tag holds.
  gbSize->Tag = rbSizeStretch->isChecked()     ? 1
                : rbSizeNone->isChecked()      ? 2
                : rbSizeResizeBig->isChecked() ? 4
                                               : 0;
}

void TConfigPanel::rbPosCenterClick() { gbPosition->Tag = rbPosRandom->isChecked() ? 1 : 0; }

// Runs after the box has changed. If the last checked box was just cleared, it is checked again;
// that emits toggled and enters this method a second time, where one box is now on and nothing
// more happens.
void TConfigPanel::cbExitKeyboardClick(QCheckBox* clicked) {
  // At least one way to end the show always stays on.
  if (!cbExitMouseMove->isChecked() && !cbExitMouseButton->isChecked() &&
      !cbExitKeyboard->isChecked() && !cbExitEscape->isChecked())
    clicked->setChecked(true);
}

void TConfigPanel::btnSelectAllClick() {
  // Setting a check state does not count as a click on the item, so no preview is requested.
  for (int i = 0; i < lbEffects->count(); ++i) lbEffects->item(i)->setCheckState(Qt::Checked);
}

void TConfigPanel::btnSelectNoneClick() {
  for (int i = 0; i < lbEffects->count(); ++i) lbEffects->item(i)->setCheckState(Qt::Unchecked);
}

// Only leaves a request, and the timer carries it out. Several clicks before the next start
// therefore give one preview, of the row that is current by then.
void TConfigPanel::lbEffectsClick() {
  previewState.FinishRequested = true;  // stops a preview that is running
  PreviewPending = true;
}

void TConfigPanel::tmrPreviewTransTimer() {
  // While a preview runs the request stays raised, and a later tick picks it up once the running
  // one has ended.
  if (previewState.TransitionRunning || !PreviewPending) return;
  const int index = lbEffects->currentRow();
  // With no row chosen the request also stays, and is served when a row becomes current.
  if (index < 0) return;
  // Cleared before the run, not after it: a click made during RunTransition raises it again and
  // must not be lost.
  PreviewPending = false;
  // Effects count from 1, so row 0 plays effect 1. The preview goes from what the surface shows
  // now to the sample whose turn it is.
  RunTransition(*previewHost, ImgPreviewTrans->surface(), PreviewToggle ? ImgPT2 : ImgPT1,
                index + 1, kPreviewFramePeriodMs, kPreviewFrameCount, false);
  // The surface now shows this sample, so the next preview needs the other one for a change to be
  // visible.
  PreviewToggle = !PreviewToggle;
}

std::string TConfigPanel::Title() const { return strings_.title(); }

void TConfigPanel::btnAboutClick() {
  if (!opened_) return;
  // Made on first use and kept, with the panel as parent. It refers to strings_, so it sees later
  // changes to them.
  if (!AboutWindow) AboutWindow = new TAboutWindow(strings_, platform_.desktop, this);
  RunModal(*AboutWindow);
}

void TConfigPanel::btnWebsiteClick() {
  if (!opened_) return;
  // The prefixed address lasts for the run: a later about box shows it.
  std::string& url = strings_.all[PackageStrings::WebsiteUrl];
  // url refers into strings_, so the assignment changes the panel's own copy and not the package.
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
  // Loaded anew at each opening, under the package's title, so the editor starts from what is
  // stored and not from its last contents.
  PlaylistWindow->SetLines(LoadCustomPlayList(*platform_.settings, Title()));
  RunModal(*PlaylistWindow);
  // Saved at once, however the window was closed and apart from the panel's other settings;
  // leaving the panel with Esc later does not take it back.
  SaveCustomPlayList(*platform_.settings, Title(), PlaylistWindow->Lines());
}

// Stores nothing itself and leaves Cancelled untouched, which sets this way out apart from Esc.
void TConfigPanel::btnCloseClick() { window()->close(); }

// Gets the keys that the focused control did not use itself.
void TConfigPanel::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    // Goes through the button, so Enter and a mouse click take the same path.
    case Qt::Key_Enter: btnClose->click(); return;
    case Qt::Key_Escape:
      // As in every dialog: Esc leaves without storing the changes.
      Cancelled = true;
      // Cancelled has to be set before this call, as close() can run the window's close handling
      // before it returns.
      window()->close();
      return;
    default: QWidget::keyPressEvent(e);
  }
}

// Keeps a tick from starting a preview nobody can see. Open switches the timer on again.
void TConfigPanel::hideEvent(QHideEvent* e) {
  tmrPreviewTrans.SetEnabled(false);
  QWidget::hideEvent(e);
}

}  // namespace saver
