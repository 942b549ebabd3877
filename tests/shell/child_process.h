#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lks::testing {

// A program started with an argument list and an environment of its own (no shell), its
// standard error going to a file. Killed and reaped when still running at the end.
class ChildProcess {
  public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::filesystem::path& stderr_file) {
        std::vector<std::string> argv_text{program.string()};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(argv_text.size() + 1);
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text = env;
        std::vector<char*> envp;
        envp.reserve(env_text.size() + 1);
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int error =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start " + program.string());
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (!exit_code_) {
            ::kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
        if (pidfd_ >= 0) ::close(pidfd_);
    }

    // The exit code (128 + signal when killed), or none when it still runs after `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        if (exit_code_) return exit_code_;
        if (pidfd_ >= 0) {
            pollfd fd{pidfd_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
    }
    bool Running() { return !Wait(std::chrono::milliseconds(0)); }
    pid_t Pid() const { return pid_; }
    void Terminate() { Signal(SIGTERM); }
    void Signal(int number) { ::kill(pid_, number); }

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> exit_code_;
};

// Whether the process `pid` has `file` open.
inline bool HoldsOpen(pid_t pid, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path wanted = fs::canonical(file, error);
    if (error) return false;
    for (const auto& entry :
         fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == wanted) return true;
    }
    return false;
}

// Runs a program found on PATH with an argument list (no shell) and this process's
// environment, its output discarded, to its end; answers its exit code (128 + signal when
// killed), -1 when it cannot start. With peakKib, raises it to the program's peak resident
// memory (its children's included) in KiB.
inline int RunProgram(const std::vector<std::string>& args, long* peakKib = nullptr) {
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    argv.reserve(text.size() + 1);
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    if (peakKib) *peakKib = std::max(*peakKib, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Checks `condition` every 10 ms until it holds or `timeout` passes.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace lks::testing
