#include "trans/zoom_fade.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SAVER_X86 1
#endif

#include "base/pixel_math.h"
#include "base/row_split.h"
#include "trans/stretch_copy.h"

namespace saver {
namespace {

// Opaque copies take the fast blend path (no per-pixel alpha).
QImage Opaque(const QImage& picture) { return picture.convertToFormat(QImage::Format_RGB32); }

#ifdef SAVER_X86
// Sixteen 16-bit lanes divided by 255, rounded (each at most 255 * 255).
__attribute__((target("avx2"))) inline __m256i Div255Avx2(__m256i v, __m256i half) {
  v = _mm256_add_epi16(v, half);
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}

// Eight pixels at a time.
__attribute__((target("avx2"))) int32_t BlendRowAvx2(const uint32_t* a, const uint32_t* b,
                                                     uint32_t* out, int32_t w, int32_t alpha) {
  const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80);
  const __m256i fa = _mm256_set1_epi16(int16_t(alpha)),
                fb = _mm256_set1_epi16(int16_t(255 - alpha));
  const __m256i opaque = _mm256_set1_epi32(int32_t(0xff000000u));
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), fa);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), fa);
    if (b) {
      const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
      lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), fb));
      hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), fb));
    }
    // Unpack and pack work within each 128-bit lane, so the pixels stay in place.
    const __m256i r = _mm256_or_si256(
        _mm256_packus_epi16(Div255Avx2(lo, half), Div255Avx2(hi, half)), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), r);
  }
  return x;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Formats in which an opaque RGB32 pixel means the same.
bool SameLayoutAsRgb32(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

constexpr int64_t kSplitPixels = 512 * 1024;

// out = a * alpha + b * (255 - alpha), per channel, rounded; b null is black.
// One pass over the frame: the fade's frames cost little more than a copy.
void Blend(const QImage& a, const QImage* b, int32_t alpha, QImage& out) {
  alpha = std::clamp(alpha, 0, 255);
  const int32_t w = std::min(a.width(), out.width()), h = std::min(a.height(), out.height());
  uchar* outBits = out.bits();  // detaches once, not per row
  const qsizetype outStride = out.bytesPerLine();
  const auto rows = [&](int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      const auto* pa = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
      const auto* pb = b ? reinterpret_cast<const uint32_t*>(b->constScanLine(y)) : nullptr;
      auto* po = reinterpret_cast<uint32_t*>(outBits + y * outStride);
      int32_t x = 0;
#ifdef SAVER_X86
      if (kHasAvx2) x = BlendRowAvx2(pa, pb, po, w, alpha);
#endif
      for (; x < w; ++x) po[x] = BlendOpaque(pa[x], pb ? pb[x] : 0, uint32_t(alpha));
    }
  };
  // A full-screen frame is shared with the pool threads: ready in about half the time.
  SplitRows(0, h, w, kSplitPixels, rows);
}

}  // namespace

// ---- Zoom ----

void TZoom::Init(int32_t x, int32_t y, int32_t sizeX, int32_t sizeY, int32_t steps,
                 double deltaLeft, double deltaTop, double deltaRight, double deltaBottom,
                 const IntRect& source, int32_t pictureWidth, int32_t pictureHeight) {
  X = x;
  Y = y;
  SizeX = sizeX;
  SizeY = sizeY;
  StepsLeft = steps;
  DeltaLeft = deltaLeft;
  DeltaTop = deltaTop;
  DeltaRight = deltaRight;
  DeltaBottom = deltaBottom;
  ZoomSource = source;
  PictureWidth = pictureWidth;
  PictureHeight = pictureHeight;
}

bool TZoom::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  X += DeltaLeft;
  Y += DeltaTop;
  SizeX += DeltaRight - DeltaLeft;
  SizeY += DeltaBottom - DeltaTop;
  StepTargetRect = {RoundEven(X), RoundEven(Y), RoundEven(X + SizeX), RoundEven(Y + SizeY)};
  StepSourceRect = ZoomSource;
  return StepsLeft > 0;
}

void RunZoom(PaintTarget& target, int member) {
  const int32_t n = target.FrameCount;
  if (n < 1) return;  // every movement divides by the frame count
  const int32_t w = target.PictureWidth, h = target.PictureHeight;
  const int32_t w2 = w / 2, h2 = h / 2;
  const double dw = double(w) / n, dh = double(h) / n;
  const double dw2 = w / (2.0 * n), dh2 = h / (2.0 * n);
  const double dw4 = w / (4.0 * n), dh4 = h / (4.0 * n);
  const IntRect all{0, 0, w, h};

  std::vector<TZoom> pieces;
  auto add = [&](int32_t x, int32_t y, int32_t sx, int32_t sy, double l, double t, double r,
                 double b, const IntRect& source) {
    TZoom z;
    z.Init(x, y, sx, sy, n, l, t, r, b, source, w, h);
    pieces.push_back(z);
  };
  switch (member + 102) {
    case 103: add(w2, h2, 0, 0, -dw2, -dh2, dw2, dh2, all); break;
    case 104: add(0, 0, 0, 0, 0, 0, dw, dh, all); break;
    case 105: add(w, 0, 0, 0, -dw, 0, 0, dh, all); break;
    case 106: add(0, h, 0, 0, 0, -dh, dw, 0, all); break;
    case 107: add(w, h, 0, 0, -dw, -dh, 0, 0, all); break;
    case 108: add(0, 0, 0, h, 0, 0, dw, 0, all); break;
    case 109: add(0, 0, w, 0, 0, 0, 0, dh, all); break;
    case 110: add(w, 0, 0, h, -dw, 0, 0, 0, all); break;
    case 111: add(0, h, w, 0, 0, -dh, 0, 0, all); break;
    case 112:
      add(0, 0, 0, h, 0, 0, dw2, 0, {0, 0, w2, h});
      add(w, 0, 0, h, -dw2, 0, 0, 0, {w2, 0, w, h});
      break;
    case 113:
      add(0, 0, w, 0, 0, 0, 0, dh2, {0, 0, w, h2});
      add(0, h, w, 0, 0, -dh2, 0, 0, {0, h2, w, h});
      break;
    case 114: {
      const int32_t w4 = w / 4, h4 = h / 4;
      add(w4, h4, 0, 0, -dw4, -dh4, dw4, dh4, {0, 0, w2, h2});
      add(w4 + w2, h4, 0, 0, -dw4, -dh4, dw4, dh4, {w2, 0, w, h2});
      add(w4, h2 + h4, 0, 0, -dw4, -dh4, dw4, dh4, {0, h2, w2, h});
      add(w4 + w2, h2 + h4, 0, 0, -dw4, -dh4, dw4, dh4, {w2, h2, w, h});
      break;
    }
    default: return;
  }

  const QImage& picture = target.NewPicture();
  for (;;) {
    target.StartFrame();
    bool more = false;
    for (TZoom& z : pieces) {
      if (z.Step()) more = true;
      // An edge that starts at an odd middle can round one pixel past the
      // border; the part outside the picture has nothing to show.
      const IntRect r = ClipToSize(z.StepTargetRect, w, h);
      target.Compose(r, QRegion(ToQRect(r)), [&](QImage& canvas) {
        // A surface larger than the picture: nothing past the picture.
        const QRect clip =
            canvas.width() > w || canvas.height() > h ? ToQRect(r) : canvas.rect();
        StretchCopy(canvas, ToQRect(z.StepTargetRect), picture, ToQRect(z.StepSourceRect), clip);
      });
    }
    if (!more || target.StopRequested()) break;
    target.WaitFrame();
  }
}

// ---- Fade ----

void RunFade(PaintTarget& target, int member) {
  const int32_t n = target.FrameCount;
  if (n < 1 || (member != 1 && member != 2)) return;
  const int32_t d = std::max(1, 765 / n);
  const QImage newPicture = Opaque(target.NewPicture());
  const QImage oldPicture = Opaque(target.OldPicture());
  const IntRect all{0, 0, target.PictureWidth, target.PictureHeight};
  const QRegion everything(ToQRect(all));

  // The last opacity stays below 255: the caller's final paint completes it.
  for (int32_t v = d; v < 255 && !target.StopRequested(); v += d) {
    if (v != d) target.WaitFrame();
    target.StartFrame();
    // Old fades out over the first half, new fades in over the second.
    const bool second = v > 126;
    const QImage& a = member == 1 || second ? newPicture : oldPicture;
    const QImage* b = member == 1 ? &oldPicture : nullptr;
    const int32_t alpha = member == 1 ? v : second ? std::min(255, 2 * v - 254) : 255 - 2 * v;
    // Every pixel changes: the blend is written straight into the canvas.
    target.Compose(all, everything, [&](QImage& canvas) {
      if (SameLayoutAsRgb32(canvas.format())) {
        Blend(a, b, alpha, canvas);
        return;
      }
      QImage frame(a.size(), QImage::Format_RGB32);
      Blend(a, b, alpha, frame);
      QPainter p(&canvas);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, frame);
    });
  }
}

// ---- Fade unfold ----

void TFoldFade::Init(int32_t x, int32_t y, int32_t extentX, int32_t extentY, int32_t steps,
                     double deltaX, double deltaY, const QImage& picture, int32_t kind) {
  X = x;
  Y = y;
  ExtentX = extentX;
  ExtentY = extentY;
  StepsLeft = steps;
  DeltaX = deltaX;
  DeltaY = deltaY;
  picture_ = &picture;
  PictureWidth = picture.width();
  PictureHeight = picture.height();
  Kind = kind;
  Strip = QImage(extentX, extentY, QImage::Format_ARGB32_Premultiplied);
  Strip.fill(0);
  FadeRect = {x, y, x + extentX, y + extentY};
}

bool TFoldFade::Step(const std::function<int32_t(int32_t)>& random, bool fillStrip) {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  const bool more = StepsLeft > 0;
  IntRect r;
  r.left = std::max(0, RoundEven(std::min(X, X + ExtentX)));
  r.right = std::min(PictureWidth, RoundEven(std::max(X, X + ExtentX)));
  r.top = std::max(0, RoundEven(std::min(Y, Y + ExtentY)));
  r.bottom = std::min(PictureHeight, RoundEven(std::max(Y, Y + ExtentY)));
  auto inside = [](double v, int32_t limit) { return v >= 0 && v <= limit; };
  const bool visible = (inside(X, PictureWidth) || inside(X + ExtentX, PictureWidth)) &&
                       (inside(Y, PictureHeight) || inside(Y + ExtentY, PictureHeight));
  if (visible) {
    FadeRect = FadePaintRect = r;
    if (fillStrip) FillStrip(random);
  } else {
    FadeRect = FadePaintRect = IntRect{};
  }
  X += DeltaX;
  Y += DeltaY;
  return more;
}

namespace {

// The opacity of column (kinds 1, 2) or row (kinds 3, 4) k of a strip of
// len pixels. A band one pixel across has no fall-off to spread (the
// formula would divide by zero): it is shown fully opaque.
std::vector<int32_t> FallOff(int32_t kind, int32_t len) {
  std::vector<int32_t> opacity(size_t(std::max(len, 0)));
  for (int32_t k = 0; k < len; ++k) {
    const int32_t from = kind == 1 || kind == 3 ? k : len - 1 - k;
    opacity[size_t(k)] = len <= 1 ? 255 : Ceil((len - 1 - from) * 255.0 / (len - 1));
  }
  return opacity;
}

// x * a / 255 per channel, rounded as the raster engine's source-over does.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ff) * a;
  t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return x | t;
}

// The picture's pixel c at opacity a, premultiplied, drawn over d.
inline uint32_t PremultipliedOver(uint32_t c, uint32_t d, uint32_t a) {
  return qPremultiply((c & 0xffffff) | (a << 24)) + ByteMul(d, 255 - a);
}

#ifdef SAVER_X86
// (t + t / 256 + 128) / 256 in sixteen 16-bit lanes: the rounding of both
// terms above.
__attribute__((target("avx2"))) inline __m256i MulDiv255Avx2(__m256i x, __m256i a) {
  const __m256i t = _mm256_mullo_epi16(x, a);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

// PremultipliedOver for eight pixels at a time; alphas (one per pixel) or,
// when null, alpha for all. Returns how many pixels it did.
__attribute__((target("avx2"))) int32_t OverRowAvx2(const uint32_t* c, const uint32_t* d,
                                                    uint32_t* out, int32_t n,
                                                    const int32_t* alphas, int32_t alpha) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
  // The picture's own alpha byte is replaced by 255, so its lane gives the opacity.
  const __m256i opaque = _mm256_set1_epi32(int32_t(0xff000000u));
  const __m256i spread = _mm256_set1_epi32(0x01010101);
  __m256i a4 = _mm256_mullo_epi32(_mm256_set1_epi32(alpha), spread);
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    if (alphas)
      a4 = _mm256_mullo_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alphas + x)), spread);
    const __m256i vc =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x)), opaque);
    const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
    const __m256i alo = _mm256_unpacklo_epi8(a4, zero), ahi = _mm256_unpackhi_epi8(a4, zero);
    const __m256i lo =
        _mm256_add_epi16(MulDiv255Avx2(_mm256_unpacklo_epi8(vc, zero), alo),
                         MulDiv255Avx2(_mm256_unpacklo_epi8(vd, zero), _mm256_sub_epi16(full, alo)));
    const __m256i hi =
        _mm256_add_epi16(MulDiv255Avx2(_mm256_unpackhi_epi8(vc, zero), ahi),
                         MulDiv255Avx2(_mm256_unpackhi_epi8(vd, zero), _mm256_sub_epi16(full, ahi)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
  }
  return x;
}
#endif

}  // namespace

void TFoldFade::FillStrip(const std::function<int32_t(int32_t)>& random) {
  const IntRect& r = FadeRect;
  const int32_t w = Strip.width(), h = Strip.height();
  const int32_t fw = std::max(0, r.width()), fh = std::max(0, r.height());
  // The opacity of the fixed kinds depends on the column or the row only.
  const bool across = Kind == 1 || Kind == 2, down = Kind == 3 || Kind == 4;
  const std::vector<int32_t> opacity = FallOff(Kind, across ? w : down ? h : 0);
  for (int32_t j = 0; j < h; ++j) {
    auto* line = reinterpret_cast<QRgb*>(Strip.scanLine(j));
    const auto* src =
        j < fh ? reinterpret_cast<const QRgb*>(picture_->constScanLine(r.top + j)) : nullptr;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t a = across ? opacity[size_t(i)] : down ? opacity[size_t(j)] : random(256);
      // Pixels past the copied part are never painted (only FadeRect is),
      // so they are left transparent.
      if (src && i < fw) {
        const QRgb c = src[r.left + i];
        line[i] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), a));
      } else {
        line[i] = 0;
      }
    }
  }
}

bool TFoldFade::DrawOver(const QImage& under, QImage& out) const {
  const IntRect& r = FadeRect;
  if (Kind < 1 || Kind > 4 || !picture_) return false;
  if (r.empty()) return true;
  for (const QImage* image : {picture_, &under, static_cast<const QImage*>(&out)})
    if (image->format() != QImage::Format_RGB32 || image->width() < r.right ||
        image->height() < r.bottom)
      return false;
  const bool across = Kind == 1 || Kind == 2;
  const std::vector<int32_t> opacity = FallOff(Kind, across ? Strip.width() : Strip.height());
  uchar* outBits = out.bits();  // detaches once, not per band
  const qsizetype outStride = out.bytesPerLine();
  const int32_t fw = r.width();
  // A band at a half-pixel place rounds one pixel wider or taller than its
  // strip; the strip leaves the old picture there.
  const int32_t sw = std::min(fw, Strip.width()), sh = std::min(r.height(), Strip.height());
  SplitRows(r.top, r.bottom, fw, kSplitPixels, [&](int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      const auto* c = reinterpret_cast<const uint32_t*>(picture_->constScanLine(y)) + r.left;
      const auto* d = reinterpret_cast<const uint32_t*>(under.constScanLine(y)) + r.left;
      auto* o = reinterpret_cast<uint32_t*>(outBits + y * outStride) + r.left;
      const int32_t n = y - r.top < sh ? sw : 0;
      const int32_t a = across || n == 0 ? 0 : opacity[size_t(y - r.top)];
      int32_t i = 0;
#ifdef SAVER_X86
      if (kHasAvx2 && n > 0) i = OverRowAvx2(c, d, o, n, across ? opacity.data() : nullptr, a);
#endif
      for (; i < n; ++i)
        o[i] = PremultipliedOver(c[i], d[i], uint32_t(across ? opacity[size_t(i)] : a));
      if (n < fw) std::memmove(o + n, d + n, size_t(fw - n) * sizeof(uint32_t));
    }
  });
  return true;
}

void RunFadeUnfold(PaintTarget& target, int member) {
  const int32_t n = target.FrameCount;
  if (n < 1 || member < 1 || member > 4) return;
  const int32_t w = target.PictureWidth, h = target.PictureHeight;
  const double dw = double(w) / n, dh = double(h) / n;
  const int32_t cw = Ceil(dw), ch = Ceil(dh);
  const int32_t bandW = Ceil(0.1 * w), bandH = Ceil(0.1 * h);
  if (bandW < 1 || bandH < 1) return;  // an empty picture has nothing to wipe
  const QImage picture = Opaque(target.NewPicture());

  TFold fold;
  TFoldFade fade;
  switch (member) {
    case 1:
      fold.Init(0, 0, cw, h, n, dw, 0, w, h);
      fade.Init(cw, 0, bandW, h, n, dw, 0, picture, 1);
      break;
    case 2:
      fold.Init(w, 0, -cw, h, n + 1, -dw, 0, w, h);
      fade.Init(w - cw - bandW, 0, bandW, h, n, -dw, 0, picture, 2);
      break;
    case 3:
      fold.Init(0, 0, w, ch, n, 0, dh, w, h);
      fade.Init(0, ch, w, bandH, n, 0, dh, picture, 3);
      break;
    case 4:
      fold.Init(0, h, w, -ch, n + 1, 0, -dh, w, h);
      fade.Init(0, h - ch - bandH, w, bandH, n, 0, -dh, picture, 4);
      break;
  }

  const QImage& old = target.OldPicture();
  for (;;) {
    target.StartFrame();
    const bool more = fold.Step();
    fold.PaintStep(target);
    fade.Step(target.Random, false);
    // The band is painted where it is prepared (FadePaintRect is FadeRect).
    const IntRect& r = fade.FadeRect;
    target.Compose(r, QRegion(ToQRect(r)), [&](QImage& canvas) {
      if (r.empty()) return;
      // One pass over the band, the same pixels as the strip drawn over the old picture.
      if (fade.DrawOver(old, canvas)) return;
      fade.FillStrip(target.Random);
      QPainter p(&canvas);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(ToQRect(r), old, ToQRect(r));
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setClipRect(ToQRect(r));
      p.drawImage(r.left, r.top, fade.Strip);
    });
    if (!more || target.StopRequested()) break;
    target.WaitFrame();
  }
}

}  // namespace saver
