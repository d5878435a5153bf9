// The builder's labelled controls: every field of an item or of the show is
// one row of a form, its label the control's buddy (so Alt+letter reaches
// it) and its accessible name (so a screen reader says what it is).
#pragma once

#include <QPushButton>
#include <QString>

#include <cstdint>
#include <functional>

class QFormLayout;
class QWidget;

namespace saver {

// Adds "label: control" to `form`; `label` may hold an & mnemonic. The
// accessible name is the label without it and its colon; `objectName` is how
// tests find the control.
QWidget* AddFieldRow(QFormLayout* form, const QString& label, QWidget* control,
                     const char* objectName);

template <typename Control>
Control* AddField(QFormLayout* form, const QString& label, Control* control,
                  const char* objectName) {
  AddFieldRow(form, label, control, objectName);
  return control;
}

// A button showing a package colour (0x00BBGGRR) that opens a colour dialog
// when pressed; `chosen` is called with the new value only when the user picks
// one that differs.
class ColourButton : public QPushButton {
 public:
  explicit ColourButton(QWidget* parent = nullptr);
  uint32_t value() const { return value_; }
  // Shows `value` without calling `chosen`.
  void setValue(uint32_t value);

  std::function<void(uint32_t)> chosen;

 private:
  void Choose();
  uint32_t value_ = 0;
};

// The package's colour value of a colour, and back (system colours, with
// 0x80 in the top byte, read as black).
uint32_t ColourRef(const QColor& colour);

}  // namespace saver
