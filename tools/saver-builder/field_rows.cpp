/*
 * Builds labelled form rows and a button for picking a colour. The button holds its colour as one
 * integer, converts it for the swatch and the dialog, and calls back only when a pick changes it.
 */
#include "field_rows.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>

#include "base/colour.h"

namespace saver {

QWidget* AddFieldRow(QFormLayout* form, const QString& label, QWidget* control,
                     const char* objectName) {
  auto* text = new QLabel(label, control->parentWidget());
  text->setBuddy(control);
  QString name = label;
  name.remove('&');
  if (name.endsWith(':')) name.chop(1);
  control->setAccessibleName(name.trimmed());
  control->setObjectName(objectName);
  form->addRow(text, control);
  return control;
}

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent) {
  setValue(0);
  connect(this, &QPushButton::clicked, this, &ColourButton::Choose);
}

void ColourButton::setValue(uint32_t value) {
  value_ = value;
  const QColor colour = ColorFromRef(value);
  QPixmap swatch(24, 14);
  swatch.fill(colour);
  setIcon(swatch);
  setText(colour.name());
  // Said after the label by a screen reader: which colour it is.
  setAccessibleDescription(colour.name());
}

void ColourButton::Choose() {
  const QColor picked = QColorDialog::getColor(ColorFromRef(value_), this, accessibleName());
  // A cancelled dialog returns an invalid colour; the value stays and nobody is called.
  if (!picked.isValid()) return;
  const uint32_t value = ColourRef(picked);
  if (value == value_) return;
  setValue(value);
  if (chosen) chosen(value);
}

uint32_t ColourRef(const QColor& colour) {
  // Red is the low byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023, which is
  // 0x000080FF.
  return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

}  // namespace saver
