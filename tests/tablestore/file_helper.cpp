// A second process for the file and lock tests: reads one command a line from
// stdin and answers one line on stdout.
//   open NAME shared|exclusive   create NAME   close   delete NAME   rename A B
//   lock FIRST LENGTH   unlock FIRST LENGTH   readslot   limitfiles N   dropuser
// File commands answer "ok" or "err CODE"; lock commands "1" or "0".
// "limitfiles N" caps open files at N during each later open or create only:
// between calls the helper needs descriptors to answer, and so does the runtime
// of a sanitizer build.

#include "tablestore/engine_error.h"
#include "tablestore/file_handler.h"
#include "tablestore/file_list.h"
#include "tablestore/table_locks.h"

#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using namespace lks::tablestore;

namespace {

template <typename Action>
std::string Run(Action action) {
    try {
        action();
        return "ok";
    } catch (const ELksEngineError& e) {
        return "err " + std::to_string(e.Code());
    }
}

// Lowers the soft limit on open files while it lives.
class ScopedFileLimit {
  public:
    explicit ScopedFileLimit(rlim_t files) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const rlimit lowered{files, saved_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedFileLimit(const ScopedFileLimit&) = delete;
    ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

  private:
    rlimit saved_{};
};

}  // namespace

int main() {
    std::unique_ptr<TFileHandler> file;
    std::optional<rlim_t> fileLimit;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string reply;
        if (command == "open" || command == "create") {
            std::string name, mode;
            in >> name >> mode;
            file = std::make_unique<TFileHandler>();
            file->SetFileName(name);
            file->SetExclusive(mode == "exclusive");
            reply = Run([&] {
                std::optional<ScopedFileLimit> limit;
                if (fileLimit) limit.emplace(*fileLimit);
                command == "open" ? file->Open() : file->CreateFile();
            });
        } else if (command == "close") {
            reply = Run([&] { file.reset(); });
        } else if (command == "delete") {
            std::string name;
            in >> name;
            TFileHandler other;
            other.SetFileName(name);
            reply = Run([&] { other.Delete(); });
        } else if (command == "rename") {
            std::string from, to;
            in >> from >> to;
            TFileHandler other;
            other.SetFileName(from);
            reply = Run([&] { other.Rename(to); });
        } else if (command == "lock" || command == "unlock") {
            std::uint32_t first = 0, length = 0;
            in >> first >> length;
            reply = file && file->LockRegion(first, length, command == "lock") ? "1" : "0";
        } else if (command == "readslot") {
            std::uint16_t slot = 0;
            reply =
                file && LockReadSlot(*file, slot, LockRetry{1, {}}) ? std::to_string(slot) : "0";
        } else if (command == "limitfiles") {
            rlim_t limit = 0;
            rlimit current{};
            if (in >> limit && ::getrlimit(RLIMIT_NOFILE, &current) == 0 &&
                limit <= current.rlim_max) {
                fileLimit = limit;
                reply = "ok";
            } else {
                reply = "err";
            }
        } else if (command == "dropuser") {
            // Tests run as root; an unprivileged helper is what a permission check needs.
            reply = getuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0) ? "ok" : "err";
        } else {
            reply = "unknown";
        }
        std::cout << reply << std::endl;
    }
    return 0;
}
