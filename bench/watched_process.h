// A program the benchmarks start and watch: stdout to /dev/null, stderr read
// until a marker line, then drained on a thread so its trace never blocks it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace saver::bench {

class WatchedProcess {
 public:
  WatchedProcess(const std::vector<std::string>& args, const std::string& marker) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    fd_ = pipefd[0];
    if (rc != 0) {
      pid = 0;
      return;
    }
    char buf[4096];
    for (ssize_t n; !seen && (n = read(fd_, buf, sizeof buf)) > 0;) {
      text.append(buf, size_t(n));
      seen = text.find(marker) != std::string::npos;
    }
    drain_ = std::thread([fd = fd_] {
      char b[4096];
      while (read(fd, b, sizeof b) > 0) {
      }
    });
  }
  ~WatchedProcess() {
    Terminate();
    if (drain_.joinable()) drain_.join();
    if (fd_ >= 0) close(fd_);
  }

  // SIGTERM, then waits for the end.
  void Terminate() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
  }

  pid_t pid = 0;  // 0: not started, or ended
  bool seen = false;
  std::string text;  // stderr up to the marker

 private:
  int fd_ = -1;
  std::thread drain_;
};

}  // namespace saver::bench
