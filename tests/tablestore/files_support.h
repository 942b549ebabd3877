#pragma once

// Shared helpers of the file-layer tests: a scratch folder, unique in-memory
// names, the helper process, and the locks the system lists in /proc/locks.

#include "tablestore/abstract_file.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lks::tablestore::testing {

// A fresh folder under /tmp, removed with its contents at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The folder with a trailing separator.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }

  private:
    std::string path_;
};

// A name no other test of this process uses, for in-memory files.
std::string UniqueMemoryName(const std::string& base);

// Writes or reads a whole disk file directly.
void WriteDiskFile(const std::string& path, const std::string& bytes);
std::string ReadDiskFile(const std::string& path);

// Runs body in a forked child and gives the child's exit status: body's
// answer, 3 when it threw, -1 when the child did not exit.
int ExitStatusInChild(const std::function<int()>& body);

// The helper process; one command a line, one answer a line.
class HelperProcess {
  public:
    // The file helper unless another program is named.
    explicit HelperProcess(const char* program = nullptr);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    std::string Send(const std::string& command);

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// A byte-range lock as /proc/locks lists it.
struct SystemLock {
    std::string kind;  // "OFDLCK", "FLOCK", "POSIX"
    std::string mode;  // "READ", "WRITE"
    std::int64_t first;
    std::int64_t last;  // -1 for "EOF"
    bool operator==(const SystemLock&) const = default;
};

// The locks the system holds on the file's inode. /proc/locks is read a page at a
// time, so a lock of another process given back meanwhile can make a read skip one
// of ours: it is read until two readings agree.
std::vector<SystemLock> SystemLocksOf(const std::string& path);
bool HasSystemLock(const std::string& path, const std::string& kind, std::int64_t first,
                   std::int64_t last);

}  // namespace lks::tablestore::testing
