// The show's own settings on the builder's "Show" page: the header fields
// and the texts an author sets, grouped as the player's configuration panel
// groups them, and whether the show is made as a screensaver or as a
// presentation. Effects, music and the items' fields have groups of their own.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "field_group.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace saver {

class ColourButton;

// The show's groups, in page order.
std::vector<FieldGroup*> MakeShowGroups(const FieldAccess& access, QWidget* parent = nullptr);

// Package text is Latin-1; what the code page lacks becomes '?'.
std::string PackageString(const QString& text);

// Whether the player would open `address` when asked (only http, https and
// mailto). A web site address without a scheme is opened as http.
bool PlayerOpensAddress(const QString& address, bool website);

// Why the player cannot show `file` as the show's background, logo, exit
// banner or configuration banner, or (previewPicture) as the still of the
// preview window, which takes no metafile; nothing when it can.
std::optional<std::string> WhyNoShowPicture(const std::string& file, bool previewPicture);

// A group of the show's fields: each control is bound to one header field,
// string or file of the show, filled from it and written back as one step.
class ShowFieldGroup : public FieldGroup {
 public:
  ShowFieldGroup(const QString& title, const char* name, FieldAccess access,
                 QWidget* parent = nullptr);

  // For rows of a kind of their own.
  using FieldGroup::Edit;
  using FieldGroup::form;
  using FieldGroup::project;

  using Flag = bool PackageHeader::*;
  using Number = int32_t PackageHeader::*;
  using Colour = uint32_t PackageHeader::*;
  using Extension = std::string PackageHeader::*;

  QCheckBox* AddFlag(const QString& label, Flag field, const char* name);
  // A list of named values; a value without a name shows as `other` (an
  // index into `names`, or -1 for none).
  QComboBox* AddChoice(const QString& label, Number field, const QStringList& names,
                       const char* name, int other = -1);
  QSpinBox* AddNumber(const QString& label, Number field, int min, int max, const char* name);
  ColourButton* AddColour(const QString& label, Colour field, const char* name);
  QLineEdit* AddText(const QString& label, int string, const char* name);
  // A text that is an address, with a warning under it when the player
  // would not open it; it is stored all the same.
  QLineEdit* AddAddress(const QString& label, int string, const char* name, bool website = false);
  // The about text: several lines, taken when the field is left.
  void AddLongText(const QString& label, int string, const char* name);
  // A picture of the show: its file's name, "Choose..." and "None". Its
  // extension, when the header keeps one, follows the file.
  void AddPicture(const QString& label, ShowFile file, Extension extension, const char* name,
                  bool previewPicture = false);
  // Any other row; `fill` shows the project's values in it.
  void AddFill(std::function<void()> fill) { fills_.push_back(std::move(fill)); }

  // The step names of the Undo menu: "Change " and the field's name.
  void SetHeaderField(const QString& what, const std::function<void(PackageHeader&)>& change);

 protected:
  void FillControls() override;

 private:
  void ChoosePicture(const QString& what, ShowFile file, Extension extension, bool previewPicture);

  std::vector<std::function<void()>> fills_;
};

}  // namespace saver
