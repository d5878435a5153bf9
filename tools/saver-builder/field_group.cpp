/*
 * Keeps filling and editing apart: Fill sets a flag while the controls take their values, and Edit
 * does nothing under that flag, otherwise running one named step and then the window's refresh.
 */
#include "field_group.h"

#include <QFormLayout>

namespace saver {

FieldGroup::FieldGroup(const QString& title, FieldAccess access, QWidget* parent)
    : QGroupBox(title, parent), access_(std::move(access)), form_(new QFormLayout(this)) {}

void FieldGroup::Fill() {
  filling_ = true;
  FillControls();
  filling_ = false;
}

void FieldGroup::Edit(const std::string& text, const std::function<void(ShowProject&)>& edit) {
  if (filling_) return;
  ShowProject& project = *access_.project;
  project.Together(text, [&] { edit(project); });
  access_.changed();
}

}  // namespace saver
