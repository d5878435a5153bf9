// Text as the package stores it: Latin-1 bytes, compared upper-cased.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace saver {

// ASCII letters only: the package's extensions and names are compared so.
std::string UpperCase(std::string_view s);

QString FromLatin1(std::string_view s);

// An extension from the package reduced to letters, digits and dots, so that
// it can never name a file outside the folder it is written to.
std::string SanitizeExtension(std::string_view ext);

}  // namespace saver
