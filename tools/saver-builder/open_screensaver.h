// Before a screensaver is read into a new project beside it: when that
// place is taken (a project or an entry folder of the same name), the user
// chooses between the project there, a new project under a free name, and
// neither. Nothing already there is replaced either way.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace saver {

// The file to open: `file` itself when it is no screensaver or its place is
// free, or the user chose a new project (ShowProject::Open then takes the
// free name the question named); the project beside it when the user chose
// that; nothing when the user cancelled.
std::optional<QString> ChooseWhatToOpen(QWidget* parent, const QString& file);

}  // namespace saver
