/*
 * Presents the transition effects as checkable rows and converts between those check marks and a
 * selection text. Text becomes one flag per row on the way in, and the flags are read back from
 * the rows on the way out, so the rows are the only store of the choice. User edits and the two
 * buttons both end in one callback carrying the whole new text.
 */
#include "effect_list_widget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text.h"
#include "trans/effect_list.h"

namespace saver {

EffectList::EffectList(QWidget* parent)
    : QWidget(parent),
      list_(new QListWidget(this)),
      all_(new QPushButton(tr("Select All"), this)),
      none_(new QPushButton(tr("Select None"), this)) {
  list_->setObjectName("effectChecks");
  all_->setObjectName("selectAllEffects");
  none_->setObjectName("selectNoEffects");
  // Row i stands for kEffectNames[i], and the loops below index their flags by row, so the list
  // must not be sorted or filtered. Filling before itemChanged is connected keeps these rows from
  // reporting edits.
  for (std::string_view name : kEffectNames) {
    auto* item = new QListWidgetItem(FromLatin1(name), list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // About ten rows: the page scrolls, the list need not show all 120.
  list_->setMinimumHeight(list_->sizeHintForRow(0) * 10 + 2 * list_->frameWidth());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(all_);
  buttons->addWidget(none_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // The row's label leads to the list.
  setFocusProxy(list_);
  // Space on the current row checks it (the list's own keys).
  connect(list_, &QListWidget::itemChanged, this, [this] {
    if (!setting_) Changed();
  });
  connect(all_, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(none_, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

void EffectList::SetSelection(std::string_view selection) {
  // The loop needs at least one flag per row, since the indexing is unchecked.
  const std::vector<bool> checks = SelectionFromString(selection);
  setting_ = true;
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
  setting_ = false;
}

std::string EffectList::Selection() const {
  std::vector<bool> checks(size_t(list_->count()));
  for (int i = 0; i < list_->count(); ++i)
    checks[size_t(i)] = list_->item(i)->checkState() == Qt::Checked;
  return SelectionToString(checks);
}

void EffectList::CheckAll(bool on) {
  // setCheckState emits itemChanged at once for each row that changes; the flag mutes those
  // signals.
  setting_ = true;
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  setting_ = false;
  // Runs even if no row changed, such as Select All with everything checked.
  Changed();
}

void EffectList::Changed() {
  // Calling an empty std::function would throw, so an unset callback is skipped.
  if (changed) changed(Selection());
}

}  // namespace saver
