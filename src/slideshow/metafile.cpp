#include "slideshow/metafile.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPainter>
#include <QSvgRenderer>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

#include "platform/image_memory.h"
#include "slideshow/item_kind.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SAVER_UNDER_SANITIZER 1
#endif
#endif
#if !defined(SAVER_UNDER_SANITIZER) && defined(__SANITIZE_ADDRESS__)
#define SAVER_UNDER_SANITIZER 1
#endif
#ifndef SAVER_UNDER_SANITIZER
#define SAVER_UNDER_SANITIZER 0
#endif
#if SAVER_UNDER_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace saver {

namespace {

// The bound every decoder keeps: no picture above 256 MiB of pixels.
constexpr std::int64_t kMaxPixels = (256ll << 20) / 4;
constexpr int kMaxSide = 1 << 16;
constexpr qsizetype kMaxSvgBytes = 64 << 20;
// The converter's child process: its address space and its time.
#if !SAVER_UNDER_SANITIZER
constexpr rlim_t kChildMemoryBytes = rlim_t(1) << 30;
#endif
constexpr int kChildSeconds = 5;
// What libwmf may hold at once; it reports a refused allocation as an error.
constexpr std::size_t kWmfMemoryBytes = std::size_t(256) << 20;

bool SizeAllowed(std::int64_t w, std::int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// Drawing time grows with the number of shapes; a file made of nothing but
// shapes is refused past a count no real picture comes near.
bool ElementCountAllowed(const QByteArray& svg) {
  int elements = 0;
  const char* p = svg.constData();
  const char* end = p + svg.size();
  while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
    ++p;
    if (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) &&
        ++elements > kMaxMetafileElements)
      return false;
  }
  return elements > 0;
}

std::int32_t I32At(const unsigned char* d, std::size_t at) {
  return std::int32_t(std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 |
                      std::uint32_t(d[at + 2]) << 16 | std::uint32_t(d[at + 3]) << 24);
}

bool LooksLikeEmf(const unsigned char* data, std::size_t size) {
  return size >= 88 && I32At(data, 0) == 1 && I32At(data, 40) == 0x464D4520;
}

// The metafile header names the file's length in 16-bit words; a file that
// ends before that was cut short (the converter would draw what is there).
bool WmfComplete(const unsigned char* data, std::size_t size) {
  if (size < 18) return false;
  const std::size_t header = I32At(data, 0) == std::int32_t(0x9AC6CDD7) ? 22 : 0;
  if (size < header + 18) return false;
  const std::uint32_t words = std::uint32_t(I32At(data, header + 6));
  // No record is longer than the file.
  const std::uint32_t maxRecord = std::uint32_t(I32At(data, header + 12));
  return std::uint64_t(words) * 2 <= size - header && std::uint64_t(maxRecord) * 2 <= size - header;
}

// libwmf's memory, counted against one budget. Each block carries its size.
struct WmfBudget {
  std::size_t used = 0;
};
constexpr std::size_t kBlockHead = 16;

void* BudgetMalloc(void* context, std::size_t n) {
  auto* b = static_cast<WmfBudget*>(context);
  if (n > kWmfMemoryBytes - b->used) return nullptr;
  auto* p = static_cast<char*>(std::malloc(n + kBlockHead));
  if (!p) return nullptr;
  std::memcpy(p, &n, sizeof n);
  b->used += n;
  return p + kBlockHead;
}

void BudgetFree(void* context, void* mem) {
  if (!mem) return;
  char* p = static_cast<char*>(mem) - kBlockHead;
  std::size_t n;
  std::memcpy(&n, p, sizeof n);
  static_cast<WmfBudget*>(context)->used -= n;
  std::free(p);
}

void* BudgetRealloc(void* context, void* mem, std::size_t n) {
  if (!mem) return BudgetMalloc(context, n);
  auto* b = static_cast<WmfBudget*>(context);
  char* p = static_cast<char*>(mem) - kBlockHead;
  std::size_t old;
  std::memcpy(&old, p, sizeof old);
  if (n > old && n - old > kWmfMemoryBytes - b->used) return nullptr;
  auto* q = static_cast<char*>(std::realloc(p, n + kBlockHead));
  if (!q) return nullptr;
  std::memcpy(q, &n, sizeof n);
  b->used = b->used - old + n;
  return q + kBlockHead;
}

MetafileDrawing Checked(MetafileDrawing d) {
  if (!SizeAllowed(d.size.width(), d.size.height()) || d.svg.size() > kMaxSvgBytes ||
      !d.viewBox.isValid() || !ElementCountAllowed(d.svg))
    return {};
  return d;
}

}  // namespace

bool IsMetafileExtension(std::string_view extension) {
  const std::string e = UpperCase(extension);
  return e == ".WMF" || e == ".EMF";
}

namespace {

// What a converter hands back: plain data, made without Qt, so that it can
// come from the child process.
struct Converted {
  std::string svg;
  std::int32_t width = 0, height = 0;  // own size in pixels
  double viewWidth = 0, viewHeight = 0;
};

bool WmfToSvg(const unsigned char* data, std::size_t size, Converted& out) {
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  WmfBudget budget;
  options.context = &budget;
  options.malloc = BudgetMalloc;
  options.realloc = BudgetRealloc;
  options.free = BudgetFree;
  const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return false;
  }
  bool ok = false;
  // libwmf reads the buffer only; its interface just lacks the const.
  std::vector<unsigned char> copy(data, data + size);
  wmfD_Rect bbox{};
  unsigned int width = 0, height = 0;
  if (wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None &&
      wmf_scan(api, 0, &bbox) == wmf_E_None &&
      wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None &&
      SizeAllowed(width, height)) {
    wmf_svg_t* svg = WMF_SVG_GetData(api);
    svg->out = wmf_stream_create(api, nullptr);
    svg->Description = const_cast<char*>("");
    svg->bbox = bbox;
    svg->width = width;
    svg->height = height;
    const bool played = svg->out && wmf_play(api, 0, &bbox) == wmf_E_None;
    char* text = nullptr;
    unsigned long length = 0;
    if (svg->out) wmf_stream_destroy(api, svg->out, &text, &length);
    if (played && text && length > 0 && length <= static_cast<unsigned long>(kMaxSvgBytes)) {
      out.svg.assign(text, length);
      out.width = std::int32_t(width);
      out.height = std::int32_t(height);
      out.viewWidth = width;
      out.viewHeight = height;
      ok = true;
    }
    if (text) wmf_free(api, text);
  }
  wmf_api_destroy(api);
  return ok;
}

bool EmfToSvg(const unsigned char* data, std::size_t size, Converted& out) {
  // The frame, in 0.01 mm with both ends included, gives the own size.
  const double fw = double(I32At(data, 32)) - I32At(data, 24) + 1;
  const double fh = double(I32At(data, 36)) - I32At(data, 28) + 1;
  const double w = std::nearbyint(fw * 96 / 2540), h = std::nearbyint(fh * 96 / 2540);
  if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) return false;
  // The converter draws in device units from the bounds' top left.
  const double bw = double(I32At(data, 16)) - I32At(data, 8) + 1;
  const double bh = double(I32At(data, 20)) - I32At(data, 12) + 1;
  if (!(bw >= 1 && bh >= 1)) return false;
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");
  options.svgDelimiter = true;
  char* text = nullptr;
  std::size_t length = 0;
  std::vector<char> copy(data, data + size);
  const int ok = emf2svg(copy.data(), copy.size(), &text, &length, &options);
  const bool good = ok && text && length > 0 && length <= std::size_t(kMaxSvgBytes);
  if (good) {
    out.svg.assign(text, length);
    out.width = std::int32_t(w);
    out.height = std::int32_t(h);
    out.viewWidth = bw;
    out.viewHeight = bh;
  }
  std::free(text);
  return good;
}

bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == ENOTSOCK) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= std::size_t(w);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= std::size_t(k);
  }
  return true;
}

// Reads exactly n bytes, waiting at most until the deadline (none: forever).
bool ReadAll(int fd, void* data, std::size_t n,
             std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pf{fd, POLLIN, 0};
      const int r = ::poll(&pf, 1, int(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
    }
    const ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= std::size_t(k);
  }
  return true;
}

using ConvertFn = bool (*)(const unsigned char*, std::size_t, Converted&);

bool WriteConverted(int fd, const Converted& c) {
  const std::uint64_t length = c.svg.size();
  return WriteAll(fd, &c.width, sizeof c.width) && WriteAll(fd, &c.height, sizeof c.height) &&
         WriteAll(fd, &c.viewWidth, sizeof c.viewWidth) &&
         WriteAll(fd, &c.viewHeight, sizeof c.viewHeight) && WriteAll(fd, &length, sizeof length) &&
         WriteAll(fd, c.svg.data(), c.svg.size());
}

constexpr std::size_t kConvertedHead =
    2 * sizeof(std::int32_t) + 2 * sizeof(double) + sizeof(std::uint64_t);

bool ParseConverted(const std::string& bytes, Converted& out) {
  if (bytes.size() < kConvertedHead) return false;
  const char* p = bytes.data();
  std::uint64_t length = 0;
  std::memcpy(&out.width, p, sizeof out.width);
  std::memcpy(&out.height, p + 4, sizeof out.height);
  std::memcpy(&out.viewWidth, p + 8, sizeof out.viewWidth);
  std::memcpy(&out.viewHeight, p + 16, sizeof out.viewHeight);
  std::memcpy(&length, p + 24, sizeof length);
  if (length != bytes.size() - kConvertedHead) return false;
  out.svg.assign(p + kConvertedHead, std::size_t(length));
  return true;
}

// One conversion in a process of its own, with bounded memory and time:
// both converters are old C code that trusts its input, so a damaged file
// can make them read or write out of bounds. The worst it does there is fail.
[[noreturn]] void RunWorker(ConvertFn convert, const std::vector<unsigned char>& data, int out) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#if SAVER_UNDER_SANITIZER
  // A finding in the converter ends this worker only, quietly.
  __sanitizer_set_death_callback(nullptr);
#else
  const rlimit memory{kChildMemoryBytes, kChildMemoryBytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(kChildSeconds);
  Converted c;
  const bool ok = convert(data.data(), data.size(), c) && WriteConverted(out, c);
  ::_exit(ok ? 0 : 1);
}

// The helper process, forked once from the player: a fork of the player
// itself for every file would make the player copy every page it writes
// afterwards. It takes one job at a time from the socket, runs it in a
// worker and answers with a status byte, a length and the worker's output.
[[noreturn]] void RunHelper(int sock, pid_t player) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != player) ::_exit(0);
  // What the converters say about a damaged file is of no use to anyone.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet >= 0) ::dup2(quiet, 2);
  for (;;) {
    std::uint8_t kind = 0;
    std::uint64_t size = 0;
    if (!ReadAll(sock, &kind, 1) || !ReadAll(sock, &size, sizeof size) || size > kMaxMetafileBytes)
      ::_exit(0);
    std::vector<unsigned char> data(size);
    if (!ReadAll(sock, data.data(), data.size())) ::_exit(0);
    std::string result;
    bool ok = false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      const pid_t worker = ::fork();
      if (worker == 0) {
        ::close(fds[0]);
        ::close(sock);
        RunWorker(kind == 1 ? EmfToSvg : WmfToSvg, data, fds[1]);
      }
      ::close(fds[1]);
      char buffer[1 << 16];
      bool overflow = false;
      for (;;) {
        const ssize_t k = ::read(fds[0], buffer, sizeof buffer);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        if (result.size() + std::size_t(k) > std::size_t(kMaxSvgBytes) + kConvertedHead) {
          overflow = true;
          break;
        }
        result.append(buffer, std::size_t(k));
      }
      ::close(fds[0]);
      if (worker > 0) {
        if (overflow) ::kill(worker, SIGKILL);
        int status = 0;
        while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
        }
        ok = !overflow && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
    }
    if (!ok) result.clear();
    const std::uint8_t answer = ok ? 1 : 0;
    const std::uint64_t length = result.size();
    if (!WriteAll(sock, &answer, 1) || !WriteAll(sock, &length, sizeof length) ||
        !WriteAll(sock, result.data(), result.size()))
      ::_exit(0);
  }
}

struct Helper {
  pid_t pid = -1;
  int sock = -1;

  void Stop() {
    if (sock >= 0) ::close(sock);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid = -1;
    sock = -1;
  }
  bool Start() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const pid_t player = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      RunHelper(fds[1], player);
    }
    ::close(fds[1]);
    if (child < 0) {
      ::close(fds[0]);
      return false;
    }
    pid = child;
    sock = fds[0];
    return true;
  }
};

Helper& TheHelper() {
  static Helper helper;
  return helper;
}

bool ConvertIsolated(std::uint8_t kind, const unsigned char* data, std::size_t size,
                     Converted& out) {
  Helper& h = TheHelper();
  // A helper that died since its last job gets one fresh start.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (h.pid <= 0 && !h.Start()) return false;
    const std::uint64_t n = size;
    if (!WriteAll(h.sock, &kind, 1) || !WriteAll(h.sock, &n, sizeof n) ||
        !WriteAll(h.sock, data, size)) {
      h.Stop();
      continue;
    }
    // The worker's alarm bounds its time; this covers a helper gone astray.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds + 2);
    std::uint8_t answer = 0;
    std::uint64_t length = 0;
    if (!ReadAll(h.sock, &answer, 1, deadline) || !ReadAll(h.sock, &length, sizeof length, deadline) ||
        length > std::uint64_t(kMaxSvgBytes) + kConvertedHead) {
      h.Stop();
      return false;
    }
    std::string bytes(std::size_t(length), '\0');
    if (!ReadAll(h.sock, bytes.data(), bytes.size(), deadline)) {
      h.Stop();
      return false;
    }
    return answer == 1 && ParseConverted(bytes, out);
  }
  return false;
}

MetafileDrawing Drawing(const Converted& c) {
  MetafileDrawing d;
  d.svg = QByteArray(c.svg.data(), qsizetype(c.svg.size()));
  d.size = QSize(c.width, c.height);
  d.viewBox = QRectF(0, 0, c.viewWidth, c.viewHeight);
  return Checked(d);
}

}  // namespace

MetafileDrawing ConvertWmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size > kMaxMetafileBytes || !WmfComplete(data, size)) return {};
  Converted c;
  if (!ConvertIsolated(0, data, size, c)) return {};
  return Drawing(c);
}

MetafileDrawing ConvertEmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || !LooksLikeEmf(data, size) || size > kMaxMetafileBytes) return {};
  // The header gives the file's length: a shorter file was cut.
  if (std::uint64_t(std::uint32_t(I32At(data, 48))) > size) return {};
  Converted c;
  if (!ConvertIsolated(1, data, size, c)) return {};
  return Drawing(c);
}

MetafileDrawing ConvertMetafile(const unsigned char* data, std::size_t size) {
  return LooksLikeEmf(data, size) ? ConvertEmf(data, size) : ConvertWmf(data, size);
}

QImage RenderMetafile(const MetafileDrawing& drawing, QSize size) {
  if (drawing.svg.isEmpty() || !SizeAllowed(size.width(), size.height())) return {};
  QSvgRenderer renderer;
  if (!renderer.load(drawing.svg) || !renderer.isValid()) return {};
  renderer.setViewBox(drawing.viewBox);
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  QImage image = NewImage(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  return image;
}

QImage DecodeMetafile(const unsigned char* data, std::size_t size, const SizeWanted& wanted,
                      QSize* fullSize) {
  const MetafileDrawing drawing = ConvertMetafile(data, size);
  if (drawing.size.isEmpty()) return {};
  QSize at = wanted ? wanted(drawing.size) : QSize();
  if (!at.isValid() || at.isEmpty()) at = drawing.size;
  QImage picture = ToDrawFormat(RenderMetafile(drawing, at));
  if (picture.isNull()) return {};
  if (fullSize) *fullSize = drawing.size;
  return picture;
}

}  // namespace saver
