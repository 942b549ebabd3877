/*
 * Gives the file-layer tests views of a file that do not pass through the engine: direct reads and
 * writes, a second process, and the kernel's own lock list. HelperProcess starts a program with
 * its standard input and output on two pipes, and Send trades one line for one line, so calls must
 * not overlap. The lock functions turn a path into the device and inode form of /proc/locks and
 * re-read the list until it settles.
 */
#include "files_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef LKS_FILE_HELPER
#define LKS_FILE_HELPER ""
#endif

namespace lks::tablestore::testing {

ScratchDir::ScratchDir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/lks-tablestore-XXXXXX";
    // The folder starts out open to its owner alone; the chmod that follows lets a helper running
    // as another user reach the files.
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    ::chmod(pattern, 0755);
    path_ = std::string(pattern) + "/";
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    // Gives the owner's rights back first, as a folder without them cannot be emptied. Errors go
    // into a variable because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

std::string UniqueMemoryName(const std::string& base) {
    static std::atomic<int> counter{0};
    // Process 812 asking first for ".dat" gets "m812_0.dat".
    return "m" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + base;
}

void WriteDiskFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int ExitStatusInChild(const std::function<int()>& body) {
    // The child leaves through _exit, so it neither flushes the stdio buffers copied from the
    // parent nor runs exit handlers.
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int status = 3;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

HelperProcess::HelperProcess(const char* program) {
    if (program == nullptr) program = LKS_FILE_HELPER;
    int down[2];
    int up[2];
    // Close-on-exec keeps the parent's pipe ends out of the helper; the copies dup2 makes on 0 and
    // 1 do not carry the flag.
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(down[0], 0);
        ::dup2(up[1], 1);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
}

// The command pipe is closed before waitpid: a helper still waiting for its next command would
// otherwise see no end of input, and both would wait.
HelperProcess::~HelperProcess() {
    ::close(toChild_);
    ::close(fromChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string HelperProcess::Send(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return "write failed";
    // Read a byte at a time, so nothing after the newline is taken. If the helper ends early, the
    // part read so far is returned.
    std::string reply;
    char c;
    while (::read(fromChild_, &c, 1) == 1 && c != '\n') reply += c;
    return reply;
}

namespace {

std::vector<SystemLock> ReadLocksOf(const std::string& device_of_path) {
    std::vector<SystemLock> locks;
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, pid, device, first, last;
        // A line looks like "1: OFDLCK ADVISORY WRITE -1 08:01:1234 0 EOF".
        fields >> id >> kind;
        if (kind == "->") fields >> kind;  // a waiting lock
        fields >> advisory >> mode >> pid >> device >> first >> last;
        if (device != device_of_path) continue;
        locks.push_back(
            SystemLock{kind, mode, std::stoll(first), last == "EOF" ? -1 : std::stoll(last)});
    }
    return locks;
}

}  // namespace

std::vector<SystemLock> SystemLocksOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    // /proc/locks names a file as major:minor:inode, the device numbers in hex;
    // an inode number alone can match a file on another file system.
    char device_of_path[64];
    std::snprintf(device_of_path, sizeof device_of_path, "%02x:%02x:%llu", ::major(status.st_dev),
                  ::minor(status.st_dev), static_cast<unsigned long long>(status.st_ino));
    // The kernel hands /proc/locks out a page at a time: a line can drop out
    // or come twice while other processes lock and unlock. Three readings
    // alike in a row are taken as the listing.
    std::vector<SystemLock> locks = ReadLocksOf(device_of_path);
    int alike = 1;
    for (int reading = 0; reading < 40 && alike < 3; ++reading) {
        std::vector<SystemLock> again = ReadLocksOf(device_of_path);
        // A differing reading starts a new run and counts as its first, hence 1 and not 0.
        alike = again == locks ? alike + 1 : 1;
        locks = std::move(again);
    }
    return locks;
}

bool HasSystemLock(const std::string& path, const std::string& kind, std::int64_t first,
                   std::int64_t last) {
    for (const auto& lock : SystemLocksOf(path))
        if (lock.kind == kind && lock.first == first && lock.last == last) return true;
    return false;
}

}  // namespace lks::tablestore::testing
