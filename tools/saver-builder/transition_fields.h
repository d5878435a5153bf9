// The transition effects: an item's own selection and speed (or the show's),
// and the show's default selection and speed, both edited with an EffectList.
#pragma once

#include "field_group.h"
#include "item_fields.h"

class QCheckBox;
class QSpinBox;

namespace saver {

class EffectList;

// On the item page.
class TransitionFields : public ItemFieldGroup {
 public:
  TransitionFields(const QString& title, FieldAccess access, QWidget* parent = nullptr);

 protected:
  void FillItems(const std::vector<const ItemRecord*>& items) override;

 private:
  QCheckBox* useShow_;
  EffectList* effects_;
  QSpinBox* speed_;
};

// On the show page.
class ShowEffectFields : public FieldGroup {
 public:
  ShowEffectFields(const QString& title, FieldAccess access, QWidget* parent = nullptr);

 protected:
  void FillControls() override;

 private:
  EffectList* effects_;
  QSpinBox* speed_;
};

// The show's speed as an item takes it over: 1 to 10.
int32_t ShowEffectSpeed(const PackageHeader& header);

}  // namespace saver
