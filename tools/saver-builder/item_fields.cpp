/*
 * Shows the selected items' captions, display settings, sounds and masks in form controls and
 * writes the user's edits back to their records. On a fill, FillControls collects the selected
 * records, sets the check boxes and hands the records to the group's FillItems. On an edit, a
 * control's signal reads the new value and passes a small change to ChangeItems, which applies it
 * to each selected record through Edit. Choosing a sound or mask file calls Edit directly, because
 * a new entry and the items' index to it must form one step. Signals raised during a fill take the
 * same way and are stopped in Edit.
 */
#include "item_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "base/text.h"
#include "field_rows.h"
#include "project/item_check.h"
#include "project/manifest.h"

namespace saver {

namespace {

constexpr int kMarginMax = 9999;
constexpr int kFontSizeMax = 400;
// A day: what a Flash movie's negative seconds stand for, and enough for any item.
constexpr int kSecondsMax = 86400;
// The number of entries the ShowingFields constructor puts in the size mode box (-1 and 0 to 5).
// SelectData removes everything after them, so this must change together with that list.
constexpr int kStandardSizeModes = 7;

// The cut comes after the conversion, so the limit counts the record's bytes, one for each
// character. Characters outside Latin-1 do not survive.
std::string PackageText(const QString& text) {
  const QByteArray bytes = text.toLatin1().left(kShortStringMax);
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// The font the player draws with: an empty name is "Verdana".
std::string FontOf(const std::string& name) { return name.empty() ? "Verdana" : name; }

QString FileName(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName();
}

// The full path the project keeps for a chosen file.
std::string ProjectPath(const QString& file) {
  // Absolute and without "." or ".." parts, because ChooseSound and ChooseMask compare these
  // strings to find the entry a file already has.
  return QDir::cleanPath(QFileInfo(file).absoluteFilePath()).toStdString();
}

// Selects the entry whose data is `value`; a value no entry has gets an
// entry of its own, named by `other`, after the `standard` entries.
void SelectData(QComboBox* box, int value, int standard, const QString& other) {
  while (box->count() > standard) box->removeItem(box->count() - 1);
  // The extra entry of an earlier fill is gone by now, so at most one ever follows the standard
  // ones. With seven standard entries, value 9 is not found and gets row 7; a later fill with 2
  // removes that row again.
  int index = box->findData(value);
  if (index < 0) {
    box->addItem(other.arg(value), value);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

// An entry list of the show (sounds or masks) in a combo box: "None" and the
// entries by file name; `index` selected.
template <typename Record>
void FillEntries(QComboBox* box, const std::vector<ShowEntry<Record>>& entries, int32_t index,
                 const QString& missing) {
  // Rebuilt on each fill, as the show's entries may have changed. The boxes listen to activated,
  // which only a user's choice raises, so rebuilding makes no step.
  box->clear();
  box->addItem(QObject::tr("None"), -1);
  // "None" takes row 0, so entry i stands at row i + 1; the item data, not the row, carries the
  // index.
  for (size_t i = 0; i < entries.size(); ++i) {
    box->addItem(FileName(entries[i].file), int(i));
    box->setItemData(box->count() - 1, QString::fromStdString(entries[i].file), Qt::ToolTipRole);
  }
  // With three entries this is 4: index 2 selects the last of them, -1 and anything lower select
  // "None", and 5 gets an extra row named by `missing`.
  const int standard = box->count();
  // An index that names no entry shows as itself; the player plays or draws nothing for it.
  SelectData(box, index < -1 ? -1 : index, standard, missing);
}

QString ChooseFile(QWidget* parent, const QString& title, const char* name,
                   const QStringList& filters) {
  QFileDialog dialog(parent, title);
  dialog.setObjectName(name);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  // An empty string means no choice was made; the callers test for it and leave without a step.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace

// Codes 0 to 2 are at the top and 3 to 5 at the bottom, each in the order left, right, centre. Any
// other code, negative ones included, is the middle centre: 4 gives "Bottom right", 6 and 99 both
// give "Middle centre". The placement box compares these names to tell whether two codes mean one
// place.
QString CaptionPlaceName(int32_t code) {
  const QString across = (code == 0 || code == 3)   ? QObject::tr("left")
                         : (code == 1 || code == 4) ? QObject::tr("right")
                                                    : QObject::tr("centre");
  const QString down = (code >= 0 && code <= 2)   ? QObject::tr("Top %1")
                       : (code >= 3 && code <= 5) ? QObject::tr("Bottom %1")
                                                  : QObject::tr("Middle %1");
  return down.arg(across);
}

// The suffix does not count: a PNG named .bmp gives 1. A file that cannot be opened or recognised
// has an empty format and so ends at -1.
int MaskFormatOf(const QString& file) {
  const QByteArray format = QImageReader::imageFormat(file);
  if (format == "bmp") return 0;
  if (format == "png") return 1;
  if (format == "gif") return 2;
  return -1;
}

// --- ItemFieldGroup

void ItemFieldGroup::FillControls() {
  const auto& all = project().show().items;
  std::vector<const ItemRecord*> items;
  // Rows past the end of the show's items are passed over, so each pointer names an existing
  // record. The pointers lead into the project's own list and serve this fill only.
  for (size_t row : SelectedItems())
    if (row < all.size()) items.push_back(&all[row].record);
  // With nothing selected the controls keep their last values, disabled; FillItems relies on at
  // least one record.
  setEnabled(!items.empty());
  if (items.empty()) return;
  for (const Flag& f : flags_) {
    // A bit flag counts as on only when all its bits are set: a style of 6 is on for bits 2 and 4
    // and off for 1 and 8.
    const auto on = std::count_if(items.begin(), items.end(), [&f](const ItemRecord* r) {
      return f.bits == 0 ? r->*f.field != 0 : (r->*f.field & f.bits) == f.bits;
    });
    // With three items, one or two that are on make a mix; none or all three give a plain state.
    const bool mixed = on > 0 && size_t(on) < items.size();
    // Three states only while the values are mixed; otherwise the user's clicks would also step
    // through the partly checked state.
    f.box->setTristate(mixed);
    f.box->setCheckState(mixed ? Qt::PartiallyChecked : on > 0 ? Qt::Checked : Qt::Unchecked);
  }
  FillItems(items);
}

void ItemFieldGroup::ChangeItems(const std::string& text,
                                 const std::function<void(ItemRecord&)>& change) {
  const std::vector<size_t> rows = SelectedItems();
  // Without rows Edit would still open a step and refresh the window, with nothing to change.
  if (rows.empty()) return;
  Edit(text, [&](ShowProject& p) {
    // The change sees only the record, so an item's file cannot be altered by this route.
    p.Change<ItemRecord>(&ShowContent::items, rows, [&](ShowItem& item) { change(item.record); });
  });
}

// The box is remembered in flags_ with its field and bits, and FillControls sets it from there, so
// a group's FillItems need not handle it.
QCheckBox* ItemFieldGroup::AddFlag(const QString& label, const char* name,
                                   int32_t ItemRecord::*field, int32_t bits) {
  auto* box = AddField(form(), label, new QCheckBox(this), name);
  flags_.push_back({box, field, bits});
  // Setting the state from code does not raise clicked, unlike toggled, so only the user's clicks
  // arrive here.
  connect(box, &QCheckBox::clicked, this, [this, box, field, bits] {
    // A click on a mixed box checks it (the box is two-state once filled again).
    const bool on = box->checkState() != Qt::Unchecked;
    // The step takes its name from the label: "&Bold:" has the accessible name "Bold" and gives
    // "Change bold".
    ChangeItems("Change " + box->accessibleName().toLower().toStdString(), [=](ItemRecord& r) {
      if (bits == 0) {
        // A field that is already on keeps its own value: checking the box leaves a 5 at 5 and
        // turns a 0 into 1.
        if ((r.*field != 0) != on) r.*field = on ? 1 : 0;
      } else {
        // Other bits of the field stay as they are: clearing 2 in a style of 6 leaves 4.
        r.*field = on ? r.*field | bits : r.*field & ~bits;
      }
    });
  });
  return box;
}

// --- CaptionTextEdit

CaptionTextEdit::CaptionTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  // Tab moves on to the next field, as in the form's other controls, instead of entering a tab
  // character.
  setTabChangesFocus(true);
  setLineWrapMode(NoWrap);
  setPlaceholderText(tr("Shift+Return starts a new line"));
  // Three lines of text, with the frame and the document's margin counted twice, for top and
  // bottom.
  setFixedHeight(fontMetrics().lineSpacing() * 3 + 2 * frameWidth() +
                 2 * int(document()->documentMargin()));
}

std::string CaptionTextEdit::RecordText() const {
  QString text = toPlainText();
  // Stray carriage returns go first, so that each line break ends up as exactly one CR LF. A break
  // therefore takes two bytes of the field's length, and the cut in PackageText can fall between
  // them.
  text.remove('\r');
  text.replace('\n', QStringLiteral("\r\n"));
  std::string record = PackageText(text);
  // Not half a line break at the end of a text cut to the field's length.
  if (!record.empty() && record.back() == '\r') record.pop_back();
  return record;
}

void CaptionTextEdit::SetRecordText(const std::string& text) {
  QString shown = FromLatin1(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Setting the same text again would needlessly move the cursor to the start and drop the
  // editor's undo history.
  if (shown != toPlainText()) setPlainText(shown);
  // Text that came from a record is not the user's change; focusOutEvent goes by this flag.
  document()->setModified(false);
}

void CaptionTextEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Ctrl+Return starts a new line as well as Shift+Return.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
      insertPlainText(QStringLiteral("\n"));
    } else {
      Finish();
    }
    // Accepted, so that the key does not travel on to a parent widget.
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CaptionTextEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Merely passing through the field must not end an edit: with several items selected, that would
  // give them all the first item's caption.
  if (document()->isModified()) Finish();
}

void CaptionTextEdit::Finish() {
  // Cleared before the callback, because CaptionFields::FillItems leaves a focused, modified text
  // alone. The refill after the step can then show the caption as stored, for example cut to its
  // length.
  document()->setModified(false);
  if (finished) finished();
}

// --- SecondsSpinBox

namespace {
struct NamedSeconds {
  int value;
  const char* text;
};
// The one table behind textFromValue, valueFromText and validate, so that what is shown can also
// be typed and read back. The texts are only marked for translation here; tr looks them up at each
// use.
constexpr NamedSeconds kNamedSeconds[] = {
    {0, QT_TRANSLATE_NOOP("SecondsSpinBox", "Show's default")},
    {-1, QT_TRANSLATE_NOOP("SecondsSpinBox", "Until the movie ends")},
    {-2, QT_TRANSLATE_NOOP("SecondsSpinBox", "A day, whatever the movie does")},
};
}  // namespace

SecondsSpinBox::SecondsSpinBox(QWidget* parent) : QSpinBox(parent) { setRange(0, kSecondsMax); }

// Going back to 0 also clamps a negative value left by a Flash movie, and validate follows the
// minimum in what it accepts.
void SecondsSpinBox::SetFlash(bool flash) { setMinimum(flash ? -2 : 0); }

QString SecondsSpinBox::textFromValue(int value) const {
  for (const NamedSeconds& n : kNamedSeconds)
    if (n.value == value) return tr(n.text);
  return QSpinBox::textFromValue(value);
}

// Names match in any case of letters; other text is read as a number, so a typed "0" gives the
// same value as "Show's default".
int SecondsSpinBox::valueFromText(const QString& text) const {
  for (const NamedSeconds& n : kNamedSeconds)
    if (text.compare(tr(n.text), Qt::CaseInsensitive) == 0) return n.value;
  return QSpinBox::valueFromText(text);
}

QValidator::State SecondsSpinBox::validate(QString& text, int& pos) const {
  for (const NamedSeconds& n : kNamedSeconds) {
    // With a minimum of 0 the names of -1 and -2 are passed over, so they cannot be typed for a
    // picture.
    if (n.value < minimum()) continue;
    const QString name = tr(n.text);
    // The full name is tested first, since it also begins with itself and would otherwise stay
    // unfinished.
    if (name.compare(text, Qt::CaseInsensitive) == 0) return QValidator::Acceptable;
    // The start of a name must count as unfinished, or the box would refuse its letters: "Unt" may
    // still become "Until the movie ends". Empty text starts every name, so it is left to the base
    // class.
    if (!text.isEmpty() && name.startsWith(text, Qt::CaseInsensitive))
      return QValidator::Intermediate;
  }
  return QSpinBox::validate(text, pos);
}

// --- CaptionFields

CaptionFields::CaptionFields(const QString& title, FieldAccess access, QWidget* parent)
    : ItemFieldGroup(title, std::move(access), parent) {
  text_ = AddField(form(), tr("&Caption:"), new CaptionTextEdit(this), "captionEdit");
  text_->finished = [this] {
    const std::string text = text_->RecordText();
    ChangeItems("Change the caption", [&text](ItemRecord& r) { r.captionText = text; });
  };

  font_ = AddField(form(), tr("Fo&nt:"), new QFontComboBox(this), "captionFont");
  // Shared by the two connections below: one for a font picked from the list, one for a typed
  // name, which need not be in the list.
  auto setFont = [this](const QString& name) {
    const std::string font = PackageText(name.trimmed());
    ChangeItems("Change the caption's font", [&font](ItemRecord& r) {
      // "Verdana" and no name are the same font: such an item keeps its own.
      if (FontOf(r.captionFontName) != FontOf(font)) r.captionFontName = font;
    });
  };
  connect(font_, &QComboBox::activated, this,
          [this, setFont](int index) { setFont(font_->itemText(index)); });
  connect(font_->lineEdit(), &QLineEdit::editingFinished, this,
          [this, setFont] { setFont(font_->currentText()); });

  size_ = AddField(form(), tr("Font si&ze:"), new QSpinBox(this), "captionSize");
  size_->setRange(0, kFontSizeMax);
  size_->setSuffix(tr(" pt"));
  // Shown in place of the minimum, so "Default" is stored as 0.
  size_->setSpecialValueText(tr("Default"));
  connect(size_, &QSpinBox::editingFinished, this, [this] {
    const int value = size_->value();
    ChangeItems("Change the caption's size", [value](ItemRecord& r) { r.captionFontSize = value; });
  });

  // These four share one field, a bit each: bold and italic together are 2 + 4 = 6.
  AddFlag(tr("&Bold:"), "captionBold", &ItemRecord::captionFontStyle, 2);
  AddFlag(tr("Ita&lic:"), "captionItalic", &ItemRecord::captionFontStyle, 4);
  AddFlag(tr("&Underline:"), "captionUnderline", &ItemRecord::captionFontStyle, 1);
  AddFlag(tr("Stri&ke-out:"), "captionStrikeOut", &ItemRecord::captionFontStyle, 8);

  colour_ = AddField(form(), tr("Te&xt colour:"), new ColourButton(this), "captionColour");
  // The button already shows the new colour when it calls this; only the records are left to
  // change.
  colour_->chosen = [this](uint32_t value) {
    ChangeItems("Change the caption's colour", [value](ItemRecord& r) { r.captionColor = value; });
  };
  boxColour_ = AddField(form(), tr("Bo&x colour:"), new ColourButton(this), "captionBoxColour");
  boxColour_->chosen = [this](uint32_t value) {
    ChangeItems("Change the caption's box colour",
                [value](ItemRecord& r) { r.captionBackColor = value; });
  };
  // Bits 0 makes the whole field the flag, not a bit of it.
  AddFlag(tr("No bo&x:"), "captionNoBox", &ItemRecord::captionTransparent, 0);

  // The code is kept as item data because the rows are in another order: row 1, "Top centre",
  // holds code 2. No two entries share a name, so FillItems can look a place up by name.
  position_ = AddField(form(), tr("Pl&acement:"), new QComboBox(this), "captionPosition");
  // In reading order; codes 6 to 8 are all the middle, so 6 stands for them.
  for (int code : {0, 2, 1, 6, 3, 5, 4}) position_->addItem(CaptionPlaceName(code), code);
  connect(position_, &QComboBox::activated, this, [this](int index) {
    const int code = position_->itemData(index).toInt();
    ChangeItems("Change the caption's placement", [code](ItemRecord& r) {
      // An item already at that place keeps its code: choosing "Middle centre" leaves an 8 as it
      // is, while "Top left" makes it 0.
      if (CaptionPlaceName(r.captionPosition) != CaptionPlaceName(code)) r.captionPosition = code;
    });
  });
  marginX_ = AddField(form(), tr("Mar&gin X:"), new QSpinBox(this), "captionMarginX");
  marginY_ = AddField(form(), tr("Margin &Y:"), new QSpinBox(this), "captionMarginY");
  for (const auto& margin : {std::pair{marginX_, &ItemRecord::captionMarginX},
                             std::pair{marginY_, &ItemRecord::captionMarginY}}) {
    // Named copies: a lambda cannot capture a structured binding here.
    QSpinBox* box = margin.first;
    // A pointer to the member lets one handler serve both margins, each box writing its own field.
    int32_t ItemRecord::*field = margin.second;
    box->setRange(-kMarginMax, kMarginMax);
    box->setSuffix(tr(" px"));
    connect(box, &QSpinBox::editingFinished, this, [this, box, field] {
      const int value = box->value();
      ChangeItems("Change the caption's margin",
                  [value, field](ItemRecord& r) { r.*field = value; });
    });
  }
  AddFlag(tr("Smoot&h:"), "captionSmooth", &ItemRecord::captionSmooth, 0);
  AddFlag(tr("S&hadow:"), "captionShadow", &ItemRecord::captionShadow, 0);
}

void CaptionFields::FillItems(const std::vector<const ItemRecord*>& items) {
  const ItemRecord& first = *items.front();
  // What the user is typing stays until the edit ends.
  if (!(text_->hasFocus() && text_->document()->isModified()))
    text_->SetRecordText(first.captionText);
  // An empty stored name appears as "Verdana"; the record itself stays empty.
  const QString font = FromLatin1(FontOf(first.captionFontName));
  // This comes before the edit text is set, since it puts a name of its own into the box.
  font_->setCurrentFont(QFont(font));
  // The name as stored, even when this machine has no such font.
  font_->setEditText(font);
  size_->setValue(first.captionFontSize);
  colour_->setValue(first.captionColor);
  boxColour_->setValue(first.captionBackColor);
  // Found by name, since codes 7 and 8 have no entry of their own: they share the name of 6 and
  // select its row.
  position_->setCurrentIndex(position_->findText(CaptionPlaceName(first.captionPosition)));
  marginX_->setValue(first.captionMarginX);
  marginY_->setValue(first.captionMarginY);
}

// --- ShowingFields

ShowingFields::ShowingFields(const QString& title, FieldAccess access, QWidget* parent)
    : ItemFieldGroup(title, std::move(access), parent) {
  seconds_ = AddField(form(), tr("&Seconds:"), new SecondsSpinBox(this), "secondsEdit");
  connect(seconds_, &QSpinBox::editingFinished, this, [this] {
    const int value = seconds_->value();
    ChangeItems("Change the seconds", [value](ItemRecord& r) { r.durationSeconds = value; });
  });

  sizeMode_ = AddField(form(), tr("Size mo&de:"), new QComboBox(this), "itemSizeMode");
  // The mode is the item data, one less than the row: "Stretch to fit screen" is row 2 and mode 1.
  sizeMode_->addItem(tr("The show's setting"), -1);
  sizeMode_->addItem(tr("Resize to fit screen"), 0);
  sizeMode_->addItem(tr("Stretch to fit screen"), 1);
  sizeMode_->addItem(tr("Do not change size, in the center"), 2);
  sizeMode_->addItem(tr("Do not change size, at a random position"), 3);
  sizeMode_->addItem(tr("Resize only if too big to fit screen, in the center"), 4);
  sizeMode_->addItem(tr("Resize only if too big to fit screen, at a random position"), 5);
  connect(sizeMode_, &QComboBox::activated, this, [this](int index) {
    const int mode = sizeMode_->itemData(index).toInt();
    ChangeItems("Change the size mode", [mode](ItemRecord& r) { r.sizeMode = mode; });
  });

  // Bits of one field again: 5 is mirrored and grey.
  AddFlag(tr("Mirro&r:"), "itemMirror", &ItemRecord::imageFlags, 1);
  AddFlag(tr("U&pside down:"), "itemUpsideDown", &ItemRecord::imageFlags, 2);
  AddFlag(tr("G&rey:"), "itemGrey", &ItemRecord::imageFlags, 4);
}

void ShowingFields::FillItems(const std::vector<const ItemRecord*>& items) {
  // One item of another kind is enough to withhold the negative choices, because an edit goes to
  // the whole selection.
  const bool flash = std::all_of(items.begin(), items.end(), [](const ItemRecord* r) {
    return KindOfItemFile(r->extension) == ItemFileKind::Flash;
  });
  // The range comes before the value: with the minimum still at 0, a stored -1 would be clamped to
  // 0 and appear as the show's default.
  seconds_->SetFlash(flash);
  // Below the range (negative for a picture) is the show's default too.
  seconds_->setValue(items.front()->durationSeconds);
  // The player fits any other mode at a random position.
  SelectData(sizeMode_, items.front()->sizeMode, kStandardSizeModes,
             tr("Fit at a random position (%1)"));
}

// --- SoundMaskFields

SoundMaskFields::SoundMaskFields(const QString& title, FieldAccess access, QWidget* parent)
    : ItemFieldGroup(title, std::move(access), parent) {
  // Files are chosen by buttons of their own: moving through a list with the
  // keys must not open a dialog.
  sound_ = AddField(form(), tr("Sou&nd:"), new QComboBox(this), "itemSound");
  connect(sound_, &QComboBox::activated, this, [this](int index) {
    const int value = sound_->itemData(index).toInt();
    ChangeItems("Change the sound", [value](ItemRecord& r) { r.soundIndex = value; });
  });
  auto* soundFile = AddField(form(), tr("S&ound file:"),
                             new QPushButton(tr("Choose a Sound File..."), this), "chooseSound");
  connect(soundFile, &QPushButton::clicked, this, [this] { ChooseSound(); });
  mask_ = AddField(form(), tr("Mas&k:"), new QComboBox(this), "itemMask");
  connect(mask_, &QComboBox::activated, this, [this](int index) {
    const int value = mask_->itemData(index).toInt();
    ChangeItems("Change the mask", [value](ItemRecord& r) { r.maskIndex = value; });
  });
  auto* maskFile = AddField(form(), tr("M&ask file:"),
                            new QPushButton(tr("Choose a Mask File..."), this), "chooseMask");
  connect(maskFile, &QPushButton::clicked, this, [this] { ChooseMask(); });
}

void SoundMaskFields::FillItems(const std::vector<const ItemRecord*>& items) {
  // The records hold only indexes; the names to show come from the show's own lists.
  const ShowContent& show = project().show();
  FillEntries(sound_, show.sounds, items.front()->soundIndex, tr("No such sound (%1)"));
  FillEntries(mask_, show.masks, items.front()->maskIndex, tr("No such mask (%1)"));
}

void SoundMaskFields::ChooseSound() {
  const QString file = ChooseFile(
      this, tr("Choose a Sound"), "soundDialog",
      {tr("Sounds (*.wav *.mp3 *.wma *.ogg *.mid *.rmi)"), tr("All files (*)")});
  if (file.isEmpty()) return;
  const QFileInfo info(file);
  // Tested before Edit, so a refused file leaves the project as it was.
  if (!info.isFile() || !info.isReadable() || info.size() == 0) {
    QMessageBox::warning(this, tr("Sound"),
                         tr("%1 cannot be read, or is empty.").arg(info.fileName()));
    return;
  }
  const std::string path = ProjectPath(file);
  // The sound added, if the show has no entry of that file yet, and given to
  // the items: one step.
  Edit("Choose a sound", [&](ShowProject& p) {
    const auto& sounds = p.show().sounds;
    auto same = std::find_if(sounds.begin(), sounds.end(),
                             [&](const ShowSound& s) { return s.file == path; });
    // Taken before Insert, which can move the list's storage and leave `same` dangling. When
    // nothing matches, `same` is the end and the index is the list's size, just where the new
    // entry goes: 3 for a show with three sounds.
    const auto index = int32_t(same - sounds.begin());
    if (same == sounds.end()) {
      ShowSound sound;
      sound.file = path;
      sound.record.extension = ExtensionFromName(path, 7);
      p.Insert(&ShowContent::sounds, sounds.size(), {sound});
    }
    // After the insertion, so that the index already names an entry when the items receive it.
    p.Change<ItemRecord>(&ShowContent::items, SelectedItems(),
                         [index](ShowItem& item) { item.record.soundIndex = index; });
  });
}

void SoundMaskFields::ChooseMask() {
  const QString file = ChooseFile(this, tr("Choose a Mask"), "maskDialog",
                                  {tr("Masks (*.bmp *.png *.gif)"), tr("All files (*)")});
  if (file.isEmpty()) return;
  // Judged by content, so a wrongly named picture can still be taken, and one of another kind is
  // refused before any step begins.
  const int format = MaskFormatOf(file);
  if (format < 0) {
    QMessageBox::warning(this, tr("Mask"),
                         tr("%1 is not a BMP, PNG or GIF picture; a mask must be one of these.")
                             .arg(QFileInfo(file).fileName()));
    return;
  }
  const std::string path = ProjectPath(file);
  Edit("Choose a mask", [&](ShowProject& p) {
    const auto& masks = p.show().masks;
    auto same = std::find_if(masks.begin(), masks.end(),
                             [&](const ShowMask& m) { return m.file == path; });
    // As in ChooseSound: a plain number outlives the insertion where the iterator may not, and is
    // right for a found and for a new entry.
    const auto index = int32_t(same - masks.begin());
    if (same == masks.end()) {
      ShowMask mask;
      mask.file = path;
      // Only 0 to 2 get this far, so the narrowing loses nothing.
      mask.record.maskFormat = uint8_t(format);
      p.Insert(&ShowContent::masks, masks.size(), {mask});
    }
    p.Change<ItemRecord>(&ShowContent::items, SelectedItems(),
                         [index](ShowItem& item) { item.record.maskIndex = index; });
  });
}

}  // namespace saver
