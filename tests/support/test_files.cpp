/*
 * Builds the inputs that file and image tests share: encoded pictures, repeatable bytes and
 * pixels, and a player with a package behind it. Data that must repeat comes from std::mt19937,
 * whose sequence the C++ standard fixes for a given seed; only the temporary folder's name comes
 * from std::random_device.
 */
#include "support/test_files.h"

#include <QBuffer>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace saver::test {

Bytes ImageBytes(const QImage& image, const char* format, int quality) {
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  image.save(&buf, format, quality);
  return Bytes(b.begin(), b.end());
}

Bytes PngBytes(const QImage& image) { return ImageBytes(image, "PNG"); }

QImage NoiseImage(int width, int height, uint32_t seed) {
  QImage img(width, height, QImage::Format_RGB32);
  std::mt19937 gen(seed);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // RGB32 pixels keep 0xff in the top byte, so the generator fills just the 24 colour bits.
    for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (gen() & 0xffffffu);
  }
  return img;
}

Bytes SolidPng(int width, int height, QColor colour) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(colour);
  return PngBytes(img);
}

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 16 && path_.empty(); ++i) {
    fs::path p = fs::temp_directory_path() / ("saver-test-" + std::to_string(rd()));
    // False means the name is already taken, so the loop draws another.
    if (fs::create_directory(p)) path_ = p.string();
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, as a destructor needs.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Bytes FakePlayerBytes(size_t n) {
  Bytes b(n);
  // Gives 3, 10, 17 and so on, wrapping at 256.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

Bytes WritePackagedFile(const std::string& path, const PackageContent& content) {
  Bytes all = FakePlayerBytes();
  const Bytes package = BuildPackage(content);
  all.insert(all.end(), package.begin(), package.end());
  WriteFileBytes(path, all);
  return all;
}

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(gen());
  return b;
}

void PutI32At(Bytes& b, size_t at, int32_t v) {
  // The caller provides four bytes from at; -2 is stored as fe ff ff ff.
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace saver::test
