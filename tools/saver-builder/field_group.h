// A group of the window's fields bound to the project: it shows the
// project's values whenever the window asks (after every change and every
// new selection of items) and turns what the user does into project steps.
#pragma once

#include <QGroupBox>

#include <cstddef>
#include <functional>
#include <vector>

#include "project/show_project.h"

class QFormLayout;

namespace saver {

// What a group reaches of the window.
struct FieldAccess {
  ShowProject* project = nullptr;
  // The rows of the items selected now, in order.
  std::function<std::vector<size_t>()> selectedItems;
  // Shows the project again after a step (the window's own refresh).
  std::function<void()> changed;
};

class FieldGroup : public QGroupBox {
 public:
  FieldGroup(const QString& title, FieldAccess access, QWidget* parent = nullptr);

  // Shows the project's current values in the controls.
  void Fill();

 protected:
  virtual void FillControls() = 0;

  const ShowProject& project() const { return *access_.project; }
  std::vector<size_t> SelectedItems() const { return access_.selectedItems(); }
  // Makes one or more project steps (taken together as one, named `text`)
  // and shows the result. Ignored while Fill runs: the controls' signals
  // then come from the window, not the user.
  void Edit(const std::string& text, const std::function<void(ShowProject&)>& edit);
  // The form the group's labelled fields go into (AddField).
  QFormLayout* form() const { return form_; }

 private:
  FieldAccess access_;
  QFormLayout* form_;
  bool filling_ = false;
};

}  // namespace saver
