/*
 * Builds the groups of form fields that edit a show's header, texts and pictures. The Add methods
 * make a control, tie one of its signals to an edit of the project, and register a fill that
 * copies the project's value back into the control; FillControls runs these fills. MakeShowGroups
 * lays out the groups with these methods and wires by hand the few controls that need a rule of
 * their own.
 */
#include "show_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "base/text.h"
#include "field_rows.h"
#include "platform/platform.h"
#include "project/item_check.h"
#include "project/manifest.h"

namespace saver {
namespace {

// A string's 16-bit length prefix.
constexpr int kStringMax = 0xFFFF;
// What a new transparent colour starts from: white, the usual key.
constexpr uint32_t kFirstTransparentColour = 0x00FFFFFF;

// Turns a label into words for an edit's name or a dialog: "&Display each image for:" gives
// "Display each image for".
QString FieldName(const QString& label) {
  QString name = label;
  name.remove('&');
  if (name.endsWith(':')) name.chop(1);
  return name.trimmed();
}

// The about text as typed (one line break a line) and as the package keeps
// it (CR LF, as the panel's texts always had).
std::string PackageLines(const QString& typed) {
  QString text = typed;
  // Existing CR LF pairs are reduced first; otherwise their LF would gain a second CR. "a\r\nb\nc"
  // becomes "a\r\nb\r\nc".
  text.replace("\r\n", "\n").replace('\n', "\r\n");
  return PackageString(text);
}
// The reverse of PackageLines, with bare line feeds as toPlainText() gives them, so AddLongText's
// fill can compare the two.
QString TypedLines(const std::string& stored) { return FromLatin1(stored).replace("\r\n", "\n"); }

// A list field as wide as the page gives it: its long entries show whole
// when it is open, and do not make the page scroll sideways.
void NarrowList(QComboBox* combo) {
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(12);
}

// Shown unless the user is typing into it.
void ShowText(QLineEdit* edit, const QString& text) {
  // Equal text is left alone because setText would move the cursor to the end and drop the undo
  // history. Focus alone does not stop the update: a focused field without unsaved typing still
  // follows the project.
  if (edit->text() == text || (edit->hasFocus() && edit->isModified())) return;
  edit->setText(text);
}

// The about text's box: taken as a whole when the user leaves it, as a line
// field is at Return or when left.
class LongTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> left;

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    // An unmodified box makes no edit, so tabbing through it leaves the project as it is.
    if (left && document()->isModified()) left();
  }
};

}  // namespace

std::string PackageString(const QString& text) {
  // Gives one byte for each UTF-16 unit, so a limit on the typed length is also a limit on the
  // stored bytes. Characters outside Latin-1 are lost here. The size is passed along so that a
  // zero byte would not end the string early.
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

bool PlayerOpensAddress(const QString& address, bool website) {
  // An empty field means no address, which is allowed and gets no warning.
  if (address.isEmpty()) return true;
  // The website button's rule: an address without a scheme is given http.
  static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*://|^mailto:",
                                         QRegularExpression::CaseInsensitiveOption);
  if (website && !scheme.match(address).hasMatch()) return IsOpenableAddress("http://" + address);
  return IsOpenableAddress(address);
}

std::optional<std::string> WhyNoShowPicture(const std::string& file, bool previewPicture) {
  const QString suffix = QFileInfo(QString::fromStdString(file)).suffix();
  // Goes by the last suffix of the name, dot included: "logo.v2.wmf" counts as ".wmf", and a name
  // without one gives an empty string, not ".". The reasons are worded to follow the file's name
  // in a sentence.
  switch (KindOfItemFile(suffix.isEmpty() ? std::string() : "." + suffix.toStdString())) {
    case ItemFileKind::Flash:
    case ItemFileKind::Video: return "is not a picture";
    case ItemFileKind::Metafile:
      // The preview window decodes its still as a plain picture.
      if (previewPicture) return "is a metafile, which the preview window does not show";
      break;
    default: break;
  }
  return WhyPlayerCannotShow(file);
}

ShowFieldGroup::ShowFieldGroup(const QString& title, const char* name, FieldAccess access,
                               QWidget* parent)
    : FieldGroup(title, std::move(access), parent) {
  setObjectName(name);
}

void ShowFieldGroup::FillControls() {
  for (const auto& fill : fills_) fill();
}

void ShowFieldGroup::SetHeaderField(const QString& what,
                                    const std::function<void(PackageHeader&)>& change) {
  // Works on a copy and sets the header whole, so fields that change does not touch keep their
  // values. The lambdas here and in the callers refer to locals, so the edit has to run before
  // Edit returns.
  Edit(tr("Change %1").arg(what).toStdString(), [&](ShowProject& p) {
    PackageHeader header = p.show().header;
    change(header);
    p.SetHeader(header);
  });
}

QCheckBox* ShowFieldGroup::AddFlag(const QString& label, Flag field, const char* name) {
  auto* check = AddField(form(), label, new QCheckBox(this), name);
  // clicked comes from the user's action; setChecked does not send it, so the fill below needs no
  // signal blocker and starts no edit. AddChoice uses activated for the same reason.
  connect(check, &QCheckBox::clicked, this, [this, label, field](bool on) {
    SetHeaderField(FieldName(label), [&](PackageHeader& h) { h.*field = on; });
  });
  AddFill([this, check, field] { check->setChecked(project().show().header.*field); });
  return check;
}

QComboBox* ShowFieldGroup::AddChoice(const QString& label, Number field, const QStringList& names,
                                     const char* name, int other) {
  auto* combo = AddField(form(), label, new QComboBox(this), name);
  // An entry's index is the value stored in the header, so the order of names must not change: a
  // new entry in the middle would shift the meaning of the values after it.
  combo->addItems(names);
  NarrowList(combo);
  connect(combo, &QComboBox::activated, this, [this, label, field](int index) {
    SetHeaderField(FieldName(label), [&](PackageHeader& h) { h.*field = index; });
  });
  AddFill([this, combo, field, other, count = names.size()] {
    const int32_t value = project().show().header.*field;
    // A stored value without an entry shows as other and stays in the project until the user
    // picks: with three names and other 2, a stored 7 shows as the third.
    combo->setCurrentIndex(value >= 0 && value < count ? value : other);
  });
  return combo;
}

QSpinBox* ShowFieldGroup::AddNumber(const QString& label, Number field, int min, int max,
                                    const char* name) {
  auto* spin = AddField(form(), label, new QSpinBox(this), name);
  spin->setRange(min, max);
  // Sent at Return or when the field is left, so typing 45 makes one edit, not one for 4 and
  // another for 45.
  connect(spin, &QSpinBox::editingFinished, this, [this, label, field, spin] {
    const int value = spin->value();
    SetHeaderField(FieldName(label), [&](PackageHeader& h) { h.*field = value; });
  });
  // setValue holds the number to the range: a stored 90 shows as 60 in a field for 1 to 60.
  AddFill([this, spin, field] { spin->setValue(project().show().header.*field); });
  return spin;
}

ColourButton* ShowFieldGroup::AddColour(const QString& label, Colour field, const char* name) {
  auto* button = AddField(form(), label, new ColourButton(this), name);
  button->chosen = [this, label, field](uint32_t value) {
    SetHeaderField(FieldName(label), [&](PackageHeader& h) { h.*field = value; });
  };
  AddFill([this, button, field] { button->setValue(project().show().header.*field); });
  return button;
}

QLineEdit* ShowFieldGroup::AddText(const QString& label, int string, const char* name) {
  auto* edit = AddField(form(), label, new QLineEdit(this), name);
  // Counted in UTF-16 units, which PackageString turns into one byte each, so the text fits the
  // length prefix without being cut later.
  edit->setMaxLength(kStringMax);
  connect(edit, &QLineEdit::editingFinished, this, [this, label, string, edit] {
    const std::string text = PackageString(edit->text());
    // Cleared before the edit, so ShowText may put in the stored text even while the field keeps
    // focus after Return. That text differs from the typed one where PackageString lost a
    // character.
    edit->setModified(false);
    Edit(tr("Change %1").arg(FieldName(label)).toStdString(),
         [&](ShowProject& p) { p.SetString(string, text); });
  });
  AddFill([this, edit, string] {
    ShowText(edit, FromLatin1(project().show().strings.all[size_t(string)]));
  });
  return edit;
}

QLineEdit* ShowFieldGroup::AddAddress(const QString& label, int string, const char* name,
                                      bool website) {
  QLineEdit* edit = AddText(label, string, name);
  auto* warning = new QLabel(
      tr("The player opens only http, https and mailto addresses: it will not open this one."),
      this);
  warning->setObjectName(QString(name) + "Warning");
  warning->setAccessibleName(tr("Warning"));
  warning->setWordWrap(true);
  warning->setStyleSheet("color: #b00000");
  form()->addRow(warning);
  // Said while typing, and for a project that comes with such an address.
  auto check = [edit, warning, website] {
    warning->setVisible(!PlayerOpensAddress(edit->text().trimmed(), website));
  };
  // textChanged is sent for setText too, so the warning also follows a fill that replaces the
  // text. It only informs: AddText stores the address either way.
  connect(edit, &QLineEdit::textChanged, warning, check);
  AddFill(check);
  // The field starts empty, which counts as fine, so this hides the label from the start.
  check();
  return edit;
}

void ShowFieldGroup::AddLongText(const QString& label, int string, const char* name) {
  auto* edit = AddField(form(), label, new LongTextEdit(this), name);
  // Tab leaves the box instead of typing a tab, and leaving is what stores the text.
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 5);
  edit->left = [this, label, string, edit] {
    // Converted before it is measured, as each line break grows to two bytes: 40000 characters of
    // which 30000 are line breaks take 70000.
    std::string text = PackageLines(edit->toPlainText());
    // More would not fit the string's length; a line break is not split.
    if (text.size() > size_t(kStringMax)) {
      text.resize(size_t(kStringMax));
      // If the cut falls between CR and LF, the CR goes too, leaving 65534 bytes instead of 65535.
      if (text.back() == '\r') text.pop_back();
      QMessageBox::warning(
          this, FieldName(label),
          tr("The text is cut to the %1 characters a package holds.").arg(kStringMax));
    }
    edit->document()->setModified(false);
    Edit(tr("Change %1").arg(FieldName(label)).toStdString(),
         [&](ShowProject& p) { p.SetString(string, text); });
  };
  AddFill([this, edit, string] {
    const QString text = TypedLines(project().show().strings.all[size_t(string)]);
    // setPlainText would reset the cursor and the undo history, so equal text is left alone, and
    // so is typing not yet taken.
    if (edit->toPlainText() == text || (edit->hasFocus() && edit->document()->isModified())) return;
    edit->setPlainText(text);
  });
}

// Makes one row of the file's name, a button to choose and one to remove. extension is null for a
// picture whose suffix the header does not keep; previewPicture narrows what may be chosen.
void ShowFieldGroup::AddPicture(const QString& label, ShowFile file, Extension extension,
                                const char* name, bool previewPicture) {
  const QString what = FieldName(label);
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* shown = new QLabel(row);
  shown->setObjectName(QString(name) + "File");
  shown->setAccessibleName(tr("%1 file").arg(what));
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* choose = new QPushButton(tr("Choose..."), row);
  choose->setObjectName(QString(name) + "Choose");
  choose->setAccessibleName(tr("Choose %1").arg(what));
  auto* none = new QPushButton(tr("None"), row);
  none->setObjectName(QString(name) + "None");
  none->setAccessibleName(tr("No %1").arg(what));
  layout->addWidget(shown, 1);
  layout->addWidget(choose);
  layout->addWidget(none);
  // The label's mnemonic reaches the button that picks the file.
  row->setFocusProxy(choose);
  AddField(form(), label, row, name);
  connect(choose, &QPushButton::clicked, this,
          [=, this] { ChoosePicture(what, file, extension, previewPicture); });
  connect(none, &QPushButton::clicked, this, [=, this] {
    // File and suffix change in one edit, so the header does not keep the suffix of a picture that
    // is gone.
    Edit(tr("Remove %1").arg(what).toStdString(), [&](ShowProject& p) {
      p.SetFile(file, "");
      if (!extension) return;
      PackageHeader header = p.show().header;
      header.*extension = "";
      p.SetHeader(header);
    });
  });
  AddFill([this, file, shown, none] {
    const QString path = QString::fromStdString(project().show().*file);
    shown->setText(path.isEmpty() ? tr("(none)") : QFileInfo(path).fileName());
    shown->setToolTip(path);
    none->setEnabled(!path.isEmpty());
  });
}

void ShowFieldGroup::ChoosePicture(const QString& what, ShowFile file, Extension extension,
                                   bool previewPicture) {
  QFileDialog dialog(this, tr("Choose %1").arg(what));
  dialog.setObjectName("pictureDialog");
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The preview picture's filter leaves out the metafiles that WhyNoShowPicture refuses for it.
  // "All files" still lets them be picked, so the check after the dialog is needed.
  dialog.setNameFilters({previewPicture
                             ? tr("Pictures (*.bmp *.jpg *.jpeg *.png *.gif)")
                             : tr("Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.wmf *.emf)"),
                         tr("All files (*)")});
  const QString current = QString::fromStdString(project().show().*file);
  // Starts in the present picture's folder, else in the project's; with neither, the dialog keeps
  // its own default.
  if (!current.isEmpty())
    dialog.setDirectory(QFileInfo(current).absolutePath());
  else if (!project().file().empty())
    dialog.setDirectory(QFileInfo(QString::fromStdString(project().file())).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
  // Checked before the edit, so a refused file leaves the present picture in place.
  if (const auto why = WhyNoShowPicture(chosen.toStdString(), previewPicture)) {
    QMessageBox refused(
        QMessageBox::Warning, tr("Choose %1").arg(what),
        tr("%1 %2.").arg(QFileInfo(chosen).fileName(), QString::fromStdString(*why)),
        QMessageBox::Ok, this);
    refused.setObjectName("pictureRefused");
    refused.exec();
    return;
  }
  const std::string path = chosen.toStdString();
  Edit(tr("Choose %1").arg(what).toStdString(), [&](ShowProject& p) {
    p.SetFile(file, path);
    if (!extension) return;
    // The player names the picture's scratch file by it to decode it.
    PackageHeader header = p.show().header;
    header.*extension = ExtensionFromName(path, 5);
    p.SetHeader(header);
  });
}

std::vector<FieldGroup*> MakeShowGroups(const FieldAccess& access, QWidget* parent) {
  using H = PackageHeader;
  using S = PackageStrings;
  // static, so that the lambdas connected below, which run after this call has returned, can use
  // it without a capture. Texts are looked up in ShowFieldGroup's translation context.
  static const auto tr = [](const char* text) { return ShowFieldGroup::tr(text); };
  std::vector<FieldGroup*> groups;
  auto group = [&](const QString& title, const char* name) {
    auto* g = new ShowFieldGroup(title, name, access, parent);
    groups.push_back(g);
    return g;
  };

  // What is made: the player copied as NAME.scr or as NAME.exe.
  ShowFieldGroup* made = group(tr("Screensaver or Presentation"), "makeAsGroup");
  // Wired by hand because presentation is a bool of the show itself, not a header number that
  // AddChoice could take. Entry 1 must stay the presentation, as both the handler and the fill
  // count on it.
  auto* makeAs = AddField(made->form(), tr("Make &as:"), new QComboBox(made), "makeAsCombo");
  makeAs->addItems({tr("Screensaver (NAME.scr)"),
                    tr("Presentation (NAME.exe): starts at once, only Esc ends it")});
  NarrowList(makeAs);
  QObject::connect(makeAs, &QComboBox::activated, made, [made](int index) {
    const bool presentation = index == 1;
    made->Edit(presentation ? "Make a presentation" : "Make a screensaver",
               [&](ShowProject& p) { p.SetPresentation(presentation); });
  });
  made->AddFill(
      [made, makeAs] { makeAs->setCurrentIndex(made->project().show().presentation ? 1 : 0); });

  ShowFieldGroup* timing = group(tr("Timing and Order"), "timingGroup");
  timing->AddNumber(tr("&Display each image for:"), &H::secondsPerItem, 1, 60, "secondsPerItemSpin")
      ->setSuffix(tr(" seconds"));
  timing->AddChoice(tr("Item &order:"), &H::displayOrder,
                    {tr("Sequential"), tr("Random"), tr("Shuffle")}, "displayOrderCombo");
  timing->AddFlag(tr("First item is an &intro:"), &H::firstItemIsIntro, "firstItemIsIntroCheck");
  timing->AddChoice(tr("Item si&ze:"), &H::sizeMode,
                    {tr("Resize to fit, keep aspect"), tr("Stretch"), tr("Natural size, centre"),
                     tr("Natural size, random position"), tr("Shrink only if too big, centre"),
                     tr("Shrink only if too big, random position")},
                    "sizeModeCombo");

  ShowFieldGroup* background = group(tr("Background"), "backgroundGroup");
  background->AddColour(tr("&Colour:"), &H::backgroundColor, "backgroundColorButton");
  background->AddColour(tr("Second colour:"), &H::backgroundColor2, "backgroundColor2Button");
  // The index is the stored style, so the third entry has to stay though it looks like the first:
  // without it, each later name would stand for the wrong number.
  background->AddChoice(
      tr("&Gradient:"), &H::gradientStyle,
      {tr("Bands from left to right"), tr("Bands from top to bottom"),
       tr("Bands from left to right (the same as the first)"),
       tr("Ellipses shrinking to the centre"), tr("Rectangles shrinking to the centre"),
       tr("From the top and bottom edges to the middle"),
       tr("From the left and right edges to the middle"), tr("Four fans around the centre"),
       tr("From two opposite corners to the other diagonal")},
      "gradientStyleCombo");
  background->AddFlag(tr("Random colours:"), &H::randomColors, "randomColorsCheck");
  background->AddFlag(tr("Random gradient:"), &H::randomGradient, "randomGradientCheck");
  background->AddFlag(tr("Repaint before every item:"), &H::repaintBackgroundPerItem,
                      "repaintBackgroundPerItemCheck");
  background->AddFlag(tr("Desktop copy, not gradient:"), &H::useDesktopBackground,
                      "useDesktopBackgroundCheck");
  background->AddPicture(tr("&Picture:"), &ShowContent::background, &H::backgroundExt,
                         "background");
  background->AddChoice(tr("Picture placement:"), &H::backgroundPictureMode,
                        {tr("Tile"), tr("Fit"), tr("Centre")}, "backgroundPictureModeCombo", 2);

  ShowFieldGroup* logo = group(tr("Logo"), "logoGroup");
  logo->AddPicture(tr("&Logo:"), &ShowContent::logo, &H::logoExt, "logo");
  logo->AddChoice(tr("Logo position:"), &H::logoPosition,
                  {tr("Top left"), tr("Top right"), tr("Top centre"), tr("Bottom left"),
                   tr("Bottom right"), tr("Bottom centre"), tr("Centre")},
                  "logoPositionCombo", 6);
  logo->AddNumber(tr("Horizontal margin:"), &H::logoMarginX, -9999, 9999, "logoMarginXSpin");
  logo->AddNumber(tr("Vertical margin:"), &H::logoMarginY, -9999, 9999, "logoMarginYSpin");
  // "None" is a value of its own, not a colour: a check box turns it on.
  auto* keyed = AddField(logo->form(), tr("Transparent colour:"), new QCheckBox(logo),
                         "logoTransparentCheck");
  auto* key = AddField(logo->form(), tr("Colour made transparent:"), new ColourButton(logo),
                       "logoTransparentColorButton");
  QObject::connect(keyed, &QCheckBox::clicked, logo, [logo, key](bool on) {
    // Ticking takes the colour the button holds at that moment; unticking stores the special value
    // in its place.
    const uint32_t value = on ? key->value() : kNoTransparentColor;
    logo->SetHeaderField(tr("Transparent colour"),
                         [&](PackageHeader& h) { h.logoTransparentColor = value; });
  });
  key->chosen = [logo](uint32_t value) {
    logo->SetHeaderField(tr("Transparent colour"),
                         [&](PackageHeader& h) { h.logoTransparentColor = value; });
  };
  logo->AddFill([logo, keyed, key] {
    const uint32_t value = logo->project().show().header.logoTransparentColor;
    const bool none = value == kNoTransparentColor;
    keyed->setChecked(!none);
    key->setEnabled(!none);
    // With none set, the button keeps its last colour, so ticking again brings it back. A button
    // at 0 is the exception: it is set to white, even if black was picked before.
    if (!none)
      key->setValue(value);
    else if (key->value() == 0)
      key->setValue(kFirstTransparentColour);
  });

  ShowFieldGroup* exit = group(tr("Start and Exit"), "exitGroup");
  exit->AddFlag(tr("S&tart image painting on Desktop:"), &H::startOnDesktop, "startOnDesktopCheck");
  auto* presentationNote = new QLabel(tr("A presentation ignores these four: only Esc ends it."),
                                      exit);
  presentationNote->setObjectName("presentationExitNote");
  presentationNote->setWordWrap(true);
  exit->form()->addRow(presentationNote);
  const struct {
    const char* label;
    bool H::*field;
    const char* name;
  } exits[] = {{"Exit on &Mouse Move:", &H::exitOnMouseMove, "exitOnMouseMoveCheck"},
               {"Exit on Mouse &Button Click:", &H::exitOnMouseButton, "exitOnMouseButtonCheck"},
               {"Exit on &Keyboard Button:", &H::exitOnKeyboard, "exitOnKeyboardCheck"},
               {"Exit on &ESC Button:", &H::exitOnEscape, "exitOnEscapeCheck"}};
  auto* exitNote = new QLabel(exit);
  exitNote->setObjectName("exitNote");
  exitNote->setWordWrap(true);
  std::vector<QCheckBox*> exitChecks;
  for (const auto& e : exits) {
    const QString label = tr(e.label);
    auto* check = AddField(exit->form(), label, new QCheckBox(exit), e.name);
    exitChecks.push_back(check);
    // label and field are copied, since the loop's variables and the exits array are gone when a
    // box is clicked. AddFlag does not fit here because a click can be refused.
    QObject::connect(
        check, &QCheckBox::clicked, exit, [exit, exitNote, label, field = e.field](bool on) {
          // Tried on a copy first. With Esc as the one way left, unticking it would make all four
          // false; the project is then left alone and Fill() sets the tick again, which the click
          // had already removed.
          PackageHeader h = exit->project().show().header;
          h.*field = on;
          // As on the panel: a show nothing ends is not made.
          if (!h.exitOnMouseMove && !h.exitOnMouseButton && !h.exitOnKeyboard && !h.exitOnEscape) {
            exitNote->setText(tr("One way to end the show stays on."));
            exit->Fill();
            return;
          }
          exitNote->clear();
          exit->SetHeaderField(FieldName(label),
                               [&](PackageHeader& header) { header.*field = on; });
        });
  }
  exit->form()->addRow(exitNote);
  // exitChecks is copied, being local to this call. A presentation only disables the boxes: their
  // flags stay in the project for when it is made a screensaver again.
  exit->AddFill([exit, exitChecks, presentationNote] {
    const ShowContent& show = exit->project().show();
    for (QCheckBox* check : exitChecks) check->setEnabled(!show.presentation);
    presentationNote->setVisible(show.presentation);
  });
  for (size_t i = 0; i < exitChecks.size(); ++i) {
    exit->AddFill([exit, check = exitChecks[i], field = exits[i].field] {
      check->setChecked(exit->project().show().header.*field);
    });
  }
  exit->AddFlag(tr("&Disable Dual Monitor Support:"), &H::disableDualMonitor,
                "disableDualMonitorCheck");
  exit->AddFlag(tr("F2 sets the desktop &wallpaper:"), &H::wallpaperKeyEnabled,
                "wallpaperKeyEnabledCheck");
  exit->AddAddress(tr("Address opened at the e&nd:"), S::ExitUrl, "exitUrlEdit");
  exit->AddPicture(tr("E&xit banner:"), &ShowContent::exitBanner, &H::exitBannerExt, "exitBanner");
  exit->AddAddress(tr("Exit banner's address:"), S::ExitBannerUrl, "exitBannerUrlEdit");

  ShowFieldGroup* texts = group(tr("Texts"), "textsGroup");
  texts->AddText(tr("Title:"), S::Title, "showTitleEdit");
  texts->AddLongText(tr("A&bout text:"), S::AboutText, "aboutTextEdit");
  // true lets an address without a scheme pass, since it is judged with http put before it.
  texts->AddAddress(tr("Web site:"), S::WebsiteUrl, "websiteUrlEdit", true);
  texts->AddAddress(tr("F1 &help address:"), S::HelpKeyUrl, "helpKeyUrlEdit");

  ShowFieldGroup* panel = group(tr("Configuration Panel"), "panelGroup");
  // The null extension means that choosing or removing this picture changes the file alone and
  // leaves the header as it is.
  panel->AddPicture(tr("Banne&r:"), &ShowContent::configBanner, nullptr, "configBanner");
  panel->AddAddress(tr("Banner's address:"), S::BannerUrl, "bannerUrlEdit");
  // true narrows the choice to what the preview window can decode, so a metafile is refused here.
  panel->AddPicture(tr("Pre&view window picture:"), &ShowContent::previewImage, nullptr,
                    "previewImage", true);
  panel->AddFlag(tr("Hide the General tab:"), &H::hideGeneralTab, "hideGeneralTabCheck");
  panel->AddFlag(tr("Hide the Position tab:"), &H::hidePositionTab, "hidePositionTabCheck");
  panel->AddFlag(tr("Hide the Effects tab:"), &H::hideEffectsTab, "hideEffectsTabCheck");
  panel->AddFlag(tr("Hide the Sound tab:"), &H::hideSoundTab, "hideSoundTabCheck");
  panel->AddFlag(tr("Hide the Behavior tab:"), &H::hideBehaviorTab, "hideBehaviorTabCheck");
  return groups;
}

}  // namespace saver
