// The fields of the selected items, in groups on the item page: the
// caption, how the item is shown, and its sound and mask. Each control is
// filled from the first selected item (a check box shows a mix as partly
// checked), and an edit sets that one field on every selected item, as one
// undo step. Without a selection the groups are disabled.
#pragma once

#include <QPlainTextEdit>
#include <QSpinBox>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "field_group.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;

namespace saver {

class ColourButton;

// A group of item fields.
class ItemFieldGroup : public FieldGroup {
 public:
  using FieldGroup::FieldGroup;

 protected:
  void FillControls() final;
  // Shows the selected items' values; `items` is never empty.
  virtual void FillItems(const std::vector<const ItemRecord*>& items) = 0;
  // Changes the record of every selected item, as one step named `text`.
  void ChangeItems(const std::string& text, const std::function<void(ItemRecord&)>& change);
  // A check box for the bits `bits` of `field`, or with `bits` 0 for a field
  // that is on when not zero. Filled by the group; a click sets or clears
  // them on every selected item.
  QCheckBox* AddFlag(const QString& label, const char* name, int32_t ItemRecord::*field,
                     int32_t bits);

 private:
  struct Flag {
    QCheckBox* box;
    int32_t ItemRecord::*field;
    int32_t bits;
  };
  std::vector<Flag> flags_;
};

// A caption's text on more than one line: Return ends the edit as in a line
// edit, Shift+Return starts a new line. The record separates lines by CR LF.
class CaptionTextEdit : public QPlainTextEdit {
 public:
  explicit CaptionTextEdit(QWidget* parent = nullptr);
  // The text as the record keeps it, and back.
  std::string RecordText() const;
  void SetRecordText(const std::string& text);
  // Called on Return and when the focus leaves after a change.
  std::function<void()> finished;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Finish();
};

// An item's seconds: 0 is the show's default; for Flash movies -1 plays to
// the movie's end (a day at most) and -2 for a day whatever the movie does.
class SecondsSpinBox : public QSpinBox {
 public:
  explicit SecondsSpinBox(QWidget* parent = nullptr);
  // The negative choices are offered only for Flash movies.
  void SetFlash(bool flash);

 protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;
};

class CaptionFields : public ItemFieldGroup {
 public:
  CaptionFields(const QString& title, FieldAccess access, QWidget* parent = nullptr);

 protected:
  void FillItems(const std::vector<const ItemRecord*>& items) override;

 private:
  CaptionTextEdit* text_;
  QFontComboBox* font_;
  QSpinBox* size_;
  ColourButton* colour_;
  ColourButton* boxColour_;
  QComboBox* position_;
  QSpinBox* marginX_;
  QSpinBox* marginY_;
};

class ShowingFields : public ItemFieldGroup {
 public:
  ShowingFields(const QString& title, FieldAccess access, QWidget* parent = nullptr);

 protected:
  void FillItems(const std::vector<const ItemRecord*>& items) override;

 private:
  SecondsSpinBox* seconds_;
  QComboBox* sizeMode_;
};

class SoundMaskFields : public ItemFieldGroup {
 public:
  SoundMaskFields(const QString& title, FieldAccess access, QWidget* parent = nullptr);

 protected:
  void FillItems(const std::vector<const ItemRecord*>& items) override;

 private:
  void ChooseSound();
  void ChooseMask();

  QComboBox* sound_;
  QComboBox* mask_;
};

// The name of a caption anchor code ("Top left", "Middle centre"): codes of
// the same place have the same name.
QString CaptionPlaceName(int32_t code);
// A mask's format from what its file holds: 0 BMP, 1 PNG, 2 GIF, or -1 for
// any other file.
int MaskFormatOf(const QString& file);

}  // namespace saver
