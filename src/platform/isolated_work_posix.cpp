// Work on untrusted bytes in a worker process (fork, pipes, a time limit).
// Implements: a memory limit and a time limit per job, a worker ended by
// SIGKILL when it overruns. Leaves out: the memory limit under a sanitizer,
// which needs the address space.
#include "platform/isolated_work.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

// No job takes more than this; the caller bounds its own input far lower.
constexpr std::uint64_t kMaxInput = std::uint64_t(1) << 30;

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

struct Job {
  std::uint64_t function = 0;
  std::uint64_t maxOutput = 0;
  std::uint64_t memoryBytes = 0;
  std::int64_t seconds = 0;
  std::uint64_t size = 0;
};

// One job in a worker of its own, with bounded memory and time.
[[noreturn]] void RunWorker(const Job& job, const std::vector<unsigned char>& data, int out) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#if SAVER_UNDER_SANITIZER
  // A finding in the job ends this worker only, quietly; the sanitizer
  // needs the address space the limit would take away.
  __sanitizer_set_death_callback(nullptr);
#else
  const rlimit memory{rlim_t(job.memoryBytes), rlim_t(job.memoryBytes)};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(unsigned(job.seconds));
  // The helper is a copy of the program that asked, so its functions are
  // where they were.
  const auto function = reinterpret_cast<IsolatedJob>(static_cast<std::uintptr_t>(job.function));
  std::string result;
  const bool ok = function(data.data(), data.size(), result) &&
                  WriteAll(out, result.data(), result.size());
  ::_exit(ok ? 0 : 1);
}

// The helper process, forked once from the program: a fork of the program
// itself for every job would make the program copy every page it writes
// afterwards. It takes one job at a time from the socket, runs it in a
// worker and answers with a status byte, a length and the worker's output.
[[noreturn]] void RunHelper(int sock, pid_t program) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != program) ::_exit(0);
  // What a job says about damaged input is of no use to anyone.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet >= 0) ::dup2(quiet, 2);
  for (;;) {
    Job job;
    if (!ReadAll(sock, &job, sizeof job) || job.size > kMaxInput) ::_exit(0);
    std::vector<unsigned char> data(job.size);
    if (!ReadAll(sock, data.data(), data.size())) ::_exit(0);
    std::string result;
    bool ok = false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      const pid_t worker = ::fork();
      if (worker == 0) {
        ::close(fds[0]);
        ::close(sock);
        RunWorker(job, data, fds[1]);
      }
      ::close(fds[1]);
      char buffer[1 << 16];
      bool overflow = false;
      for (;;) {
        const ssize_t k = ::read(fds[0], buffer, sizeof buffer);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        if (result.size() + std::size_t(k) > job.maxOutput) {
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

// Counts the loads of code since the program started.
std::atomic<unsigned> codeLoads{0};

struct Helper {
  pid_t pid = -1;
  int sock = -1;
  unsigned codeLoadsSeen = 0;  // when it was forked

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
    const pid_t program = ::getpid();
    codeLoadsSeen = codeLoads.load();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      RunHelper(fds[1], program);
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

bool jobsInProcess = false;

}  // namespace

bool RunIsolated(IsolatedJob job, const unsigned char* data, std::size_t size,
                 const IsolationLimits& limits, std::string& out) {
  if (!job || size > kMaxInput || limits.seconds <= 0) return false;
  if (jobsInProcess) {
    std::string result;
    if (!job(data, size, result) || result.size() > limits.maxOutput) return false;
    out = std::move(result);
    return true;
  }
  Job j;
  j.function = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(job));
  j.maxOutput = limits.maxOutput;
  j.memoryBytes = limits.memoryBytes;
  j.seconds = limits.seconds;
  j.size = size;
  Helper& h = TheHelper();
  if (h.pid > 0 && h.codeLoadsSeen != codeLoads.load()) h.Stop();
  // A helper that died since its last job gets one fresh start.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (h.pid <= 0 && !h.Start()) return false;
    if (!WriteAll(h.sock, &j, sizeof j) || !WriteAll(h.sock, data, size)) {
      h.Stop();
      continue;
    }
    // The worker's alarm bounds its time; this covers a helper gone astray.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(limits.seconds + 2);
    std::uint8_t answer = 0;
    std::uint64_t length = 0;
    if (!ReadAll(h.sock, &answer, 1, deadline) ||
        !ReadAll(h.sock, &length, sizeof length, deadline) || length > limits.maxOutput) {
      h.Stop();
      return false;
    }
    std::string bytes(std::size_t(length), '\0');
    if (!ReadAll(h.sock, bytes.data(), bytes.size(), deadline)) {
      h.Stop();
      return false;
    }
    if (answer != 1) return false;
    out = std::move(bytes);
    return true;
  }
  return false;
}

void RefreshIsolatedHelper() { ++codeLoads; }

void RunJobsInProcess(bool inProcess) { jobsInProcess = inProcess; }
bool JobsRunInProcess() { return jobsInProcess; }

}  // namespace saver
