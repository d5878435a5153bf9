// Text as the package stores it: Latin-1 bytes, compared upper-cased.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace saver {

// ASCII letters only: the package's extensions and names are compared so.
std::string UpperCase(std::string_view s);

QString FromLatin1(std::string_view s);

}  // namespace saver
