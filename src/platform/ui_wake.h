// Wakes the UI thread from any other thread, which makes nothing: a queued
// call would hand the UI thread an object made on the caller's thread
// through Qt's own locks, which ThreadSanitizer cannot see. An eventfd's
// write and read it can. Made on the UI thread; wake-ups before the UI
// thread gets to them fold into one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

namespace saver {

class UiWake {
 public:
  explicit UiWake(std::function<void()> woken) : woken_(std::move(woken)) {
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      std::uint64_t count = 0;
      if (::read(fd_, &count, sizeof count) == sizeof count) woken_();
    });
  }
  ~UiWake() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  UiWake(const UiWake&) = delete;
  UiWake& operator=(const UiWake&) = delete;

  void Post() const {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    // It fails only when the count is full, when a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
  }

 private:
  std::function<void()> woken_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace saver
