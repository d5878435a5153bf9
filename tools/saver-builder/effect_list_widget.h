// The transition effects as a list of check boxes, in effect-number order,
// with buttons that check all or none: the builder's editor of a selection
// text (one character per chosen effect, its code the effect's number).
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QListWidget;
class QPushButton;

namespace saver {

class EffectList : public QWidget {
 public:
  explicit EffectList(QWidget* parent = nullptr);

  // Checks the effects `selection` names, without calling `changed`.
  void SetSelection(std::string_view selection);
  // The checked effects as a selection text.
  std::string Selection() const;

  QListWidget* list() const { return list_; }
  QPushButton* allButton() const { return all_; }
  QPushButton* noneButton() const { return none_; }

  // Called with the new selection after the user checks or unchecks an
  // effect, or presses "Select All" or "Select None" (once for the whole press).
  std::function<void(const std::string&)> changed;

 private:
  void CheckAll(bool on);
  void Changed();

  QListWidget* list_;
  QPushButton* all_;
  QPushButton* none_;
  // While the list is filled from a text, its item changes are not the user's.
  bool setting_ = false;
};

}  // namespace saver
