// Small helpers for tests that work with files: a private temporary folder
// and packaged player files made with the package writer.
#pragma once

#include <cstdint>
#include <string>

#include <QColor>
#include <QImage>

#include "package/package_writer.h"

namespace saver::test {

// A fresh folder removed again when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Bytes that stand in for the player in front of a package.
Bytes FakePlayerBytes(size_t n = 1000);
// Writes FakePlayerBytes + BuildPackage(content) to path; returns the bytes.
Bytes WritePackagedFile(const std::string& path, const PackageContent& content);
// A picture encoded as PNG, and a PNG of one colour.
// The image in the given format (Qt's format names; quality -1: Qt's default).
Bytes ImageBytes(const QImage& image, const char* format, int quality = -1);
Bytes PngBytes(const QImage& image);
Bytes SolidPng(int width, int height, QColor colour);
// An opaque picture of pseudo-random pixels, the same for the same seed.
QImage NoiseImage(int width, int height, uint32_t seed);
// Pseudo-random bytes, the same for the same seed.
Bytes RandomBytes(size_t n, uint32_t seed);
// Little-endian 32-bit value at a byte offset.
void PutI32At(Bytes& b, size_t at, int32_t v);

}  // namespace saver::test
