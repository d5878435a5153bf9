// The orders a show's items can be sorted into: by file name, or by the
// date a photo was taken.
#pragma once

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace saver {

// The EXIF DateTimeOriginal of a JPEG held in `data`, as local time; none
// when the bytes carry no such date (or are no JPEG).
std::optional<QDateTime> ExifDateTaken(const uint8_t* data, size_t size);

// When the file's picture was taken: a JPEG's EXIF date, else the file's
// modification time (invalid when it cannot be read).
QDateTime DateTaken(const std::string& file);

// File names compared as a person reads them: letters without regard to
// case, runs of digits by their value ("img2" before "img10"). Negative,
// zero or positive.
int CompareNames(const std::string& a, const std::string& b);

}  // namespace saver
