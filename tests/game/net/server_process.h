/*
 * Starts the program at RH_NET_SERVER_HOST as a child whose stderr goes into a pipe, and lets a
 * test wait for log lines, count them, measure memory and end the process. A reader thread cuts
 * the pipe's bytes into lines and stores them under mutex_, and each stored line wakes the waiting
 * test through changed_. The reader stops only when the pipe ends or fails, so the child has to be
 * gone before the reader is joined.
 */
#pragma once
// The dedicated server run as a child process, its log read line by line.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace rh::game::Multiplayer::testing {

class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    // The child's stderr becomes the pipe's write end, and its stdout stays the parent's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all{RH_NET_SERVER_HOST};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, so `all` must stay unchanged until the spawn
    // call returns.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, RH_NET_SERVER_HOST, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end open, read() would not report the end of the stream and
    // joining the reader would hang.
    close(pipeFds[1]);
    readFd_ = pipeFds[0];
    reader_ = std::thread([this] { ReadLines(); });
  }

  ~ServerProcess() {
    // After Wait has reaped the child its pid may belong to another process, so it must not be
    // signalled again.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (readFd_ >= 0) close(readFd_);
  }

  bool running() const { return pid_ > 0; }

  // The process's resident memory now, in kB (VmRSS); 0 when it cannot be read.
  long ResidentKb() const {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
  }

  // Waits for a log line containing `text`.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Lines are kept, so one logged before the call matches at once. The end of the log also ends
    // the wait, and the second search then decides the result.
    return changed_.wait_for(lock, timeout, [&] { return FindLocked(text).has_value() || eof_; }) &&
           FindLocked(text).has_value();
  }

  // The port from "Server started on port=N.".
  std::optional<uint16_t> WaitForPort(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const std::string key = "Server started on port=";
    if (!WaitForLine(key, timeout)) return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::string line = *FindLocked(key);
    // stoi stops at the final dot: "port=4242." gives 4242.
    return static_cast<uint16_t>(std::stoi(line.substr(line.find(key) + key.size())));
  }

  // Sends `signal` and waits for the exit (see Wait).
  int StopWith(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return Wait(timeout);
  }

  // Waits for the process to end; its exit status, or -1 when it did not end in time or ended by
  // a signal.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // Joining here means that Lines() and Count() see the complete output once Wait has
        // returned a status.
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  int Count(const std::string& text) {
    std::lock_guard lock(mutex_);
    int n = 0;
    // A line counts once, however often it contains the text.
    for (const auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }

 private:
  std::optional<std::string> FindLocked(const std::string& text) const {
    for (const auto& l : lines_) {
      if (l.find(text) != std::string::npos) return l;
    }
    return std::nullopt;
  }

  void ReadLines() {
    std::string partial;
    char buffer[4096];
    while (true) {
      ssize_t n = read(readFd_, buffer, sizeof(buffer));
      if (n <= 0) break;
      partial.append(buffer, static_cast<size_t>(n));
      size_t at;
      // One read may hold several lines or part of one: "ab\ncd" stores "ab" and keeps "cd" for
      // the next read.
      while ((at = partial.find('\n')) != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines_.push_back(partial.substr(0, at));
        partial.erase(0, at + 1);
        changed_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    // A last line without a newline is stored too.
    if (!partial.empty()) lines_.push_back(partial);
    eof_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  int readFd_ = -1;
  bool exited_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool eof_ = false;
};

}  // namespace rh::game::Multiplayer::testing
