/*
 * Fills the effect controls of the item and show pages from the project and writes the user's
 * changes back. An item's negative speed means that it takes the show's effects; zero or more
 * means that it has a selection of its own. FillItems and the handlers in the constructor both
 * rest on that sign, so a change to it must reach both. The show's group edits the defaults that
 * such items take.
 */
#include "transition_fields.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

#include <algorithm>

#include "effect_list_widget.h"
#include "field_rows.h"

namespace saver {

namespace {

constexpr int kSlowest = 1;
constexpr int kFastest = 10;

QSpinBox* AddSpeed(FieldGroup* group, QFormLayout* form, const char* name) {
  auto* speed = AddField(form, QObject::tr("S&peed:"), new QSpinBox(group), name);
  speed->setRange(kSlowest, kFastest);
  speed->setToolTip(QObject::tr("1 is the smoothest, 10 the fastest"));
  return speed;
}

EffectList* AddEffects(FieldGroup* group, QFormLayout* form, const char* name) {
  auto* effects = AddField(form, QObject::tr("Effect &list:"), new EffectList(group), name);
  // The label names and reaches the list itself, the control that takes keys.
  effects->list()->setAccessibleName(effects->accessibleName());
  if (auto* label = qobject_cast<QLabel*>(form->labelForField(effects)))
    label->setBuddy(effects->list());
  return effects;
}

}  // namespace

// Brings a stored speed into the spin box's range, so 0 gives 1 and 14 gives 10. An item that
// copies the result can never get a negative speed, which would put it back on the show's effects.
int32_t ShowEffectSpeed(const PackageHeader& header) {
  return std::clamp(header.effectSpeed, kSlowest, kFastest);
}

TransitionFields::TransitionFields(const QString& title, FieldAccess access, QWidget* parent)
    : ItemFieldGroup(title, std::move(access), parent) {
  useShow_ = AddField(form(), tr("&Use the show's effects:"), new QCheckBox(this),
                      "itemUseShowEffects");
  // Listens to clicked, which setCheckState in FillItems does not emit, so filling the box edits
  // no item. A click on a partly checked box moves it to checked, so a mixed selection goes to the
  // show's effects first.
  connect(useShow_, &QCheckBox::clicked, this, [this] {
    const bool useShow = useShow_->checkState() != Qt::Unchecked;
    const ShowContent& show = project().show();
    const int32_t speed = ShowEffectSpeed(show.header);
    const std::string effects = show.strings.defaultEffects();
    ChangeItems(useShow ? "Use the show's effects" : "Give items effects of their own",
                [&](ItemRecord& r) {
                  if (useShow) {
                    // The item's own list stays in the record, so switching back finds it again,
                    // but with the show's speed.
                    r.effectSpeed = -1;
                  } else if (r.effectSpeed < 0) {
                    // An item without a selection of its own starts from the
                    // show's: the switch alone changes nothing on screen.
                    r.effectSpeed = speed;
                    if (r.effects.empty()) r.effects = effects;
                  }
                });
  });
  effects_ = AddEffects(this, form(), "itemEffects");
  effects_->changed = [this](const std::string& selection) {
    ChangeItems("Change the effects", [&selection](ItemRecord& r) { r.effects = selection; });
  };
  speed_ = AddSpeed(this, form(), "itemEffectSpeed");
  connect(speed_, &QSpinBox::editingFinished, this, [this] {
    const int32_t speed = speed_->value();
    ChangeItems("Change the effect speed", [speed](ItemRecord& r) {
      // An item on the show's effects keeps its negative speed; writing a number here would detach
      // it from the show.
      if (r.effectSpeed >= 0) r.effectSpeed = speed;
    });
  });
}

// Needs at least one item, as the first supplies the values shown. With three items of which one
// has its own effects, the box is partly checked and both controls are disabled.
void TransitionFields::FillItems(const std::vector<const ItemRecord*>& items) {
  const auto own = std::count_if(items.begin(), items.end(),
                                 [](const ItemRecord* r) { return r->effectSpeed >= 0; });
  const bool mixed = own > 0 && size_t(own) < items.size();
  useShow_->setTristate(mixed);
  useShow_->setCheckState(mixed ? Qt::PartiallyChecked : own > 0 ? Qt::Unchecked : Qt::Checked);
  // Their own selections are edited only when every selected item has one.
  const bool editable = size_t(own) == items.size();
  effects_->setEnabled(editable);
  speed_->setEnabled(editable);
  // An item on the show's effects shows what it will get.
  const ItemRecord& first = *items.front();
  const ShowContent& show = project().show();
  const bool firstOwn = first.effectSpeed >= 0;
  effects_->SetSelection(firstOwn ? first.effects : show.strings.defaultEffects());
  speed_->setValue(firstOwn ? first.effectSpeed : ShowEffectSpeed(show.header));
}

ShowEffectFields::ShowEffectFields(const QString& title, FieldAccess access, QWidget* parent)
    : FieldGroup(title, std::move(access), parent) {
  effects_ = AddEffects(this, form(), "showEffects");
  effects_->changed = [this](const std::string& selection) {
    Edit("Change the show's effects",
         [&](ShowProject& p) { p.SetString(PackageStrings::DefaultEffects, selection); });
  };
  speed_ = AddSpeed(this, form(), "showEffectSpeed");
  connect(speed_, &QSpinBox::editingFinished, this, [this] {
    const int32_t speed = speed_->value();
    Edit("Change the effect speed", [speed](ShowProject& p) {
      // SetHeader takes a whole header, so the change starts from a copy of the current one to
      // keep its other fields.
      PackageHeader header = p.show().header;
      header.effectSpeed = speed;
      p.SetHeader(header);
    });
  });
}

void ShowEffectFields::FillControls() {
  effects_->SetSelection(project().show().strings.defaultEffects());
  speed_->setValue(ShowEffectSpeed(project().show().header));
}

}  // namespace saver
