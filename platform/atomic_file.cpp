#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include "platform/posix_io.h"

namespace lks::platform {

namespace fs = std::filesystem;

namespace {

std::string DescribeFailure(const fs::path& path, std::error_code code, std::string_view step) {
    std::string text = "Cannot write ";
    text += path.string();
    text += " (";
    text += step;
    text += "): ";
    text += code.message();
    return text;
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// A name in the target's folder that no other writer picks at the same moment: the
// exclusive create below settles any clash.
fs::path TemporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", counter.fetch_add(0x9e3779b9u));
    return target.parent_path() / ("." + target.filename().string() + suffix + ".tmp");
}

// Owns the temporary file until it has been renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = TemporaryNameFor(target);
            fd_ = OpenFile(path_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            created_ = fd_.IsOpen();
            if (created_ || errno != EEXIST) return;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        Close();
        if (created_ && !renamed_) ::unlink(path_.c_str());
    }

    bool IsOpen() const { return fd_.IsOpen(); }
    int Fd() const { return fd_.Get(); }
    const fs::path& Path() const { return path_; }
    int Close() { return fd_.Close(); }
    void MarkRenamed() { renamed_ = true; }

  private:
    fs::path path_;
    UniqueFd fd_;
    bool created_ = false;
    bool renamed_ = false;
};

void WriteAll(FileWriteCalls& calls, int fd, std::string_view contents, const fs::path& target) {
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = calls.Write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileWriteError(target, LastError(), "write");
        }
        if (written == 0) throw FileWriteError(target, {ENOSPC, std::generic_category()}, "write");
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// Hands what the stream puts in it to the temporary file each time it fills. A stream only
// records that a write failed, so the first failure is kept here for the caller.
class TemporaryFileBuffer final : public std::streambuf {
  public:
    TemporaryFileBuffer(FileWriteCalls& calls, int fd, const fs::path& target)
        : calls_(calls), fd_(fd), target_(target), buffer_(kSize) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    // Writes what is left; throws the first failure.
    void Finish() {
        if (Drain()) return;
        std::rethrow_exception(error_);
    }

  protected:
    int_type overflow(int_type ch) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    static constexpr std::size_t kSize = 1 << 16;

    bool Drain() {
        if (error_) return false;
        try {
            WriteAll(calls_, fd_, {pbase(), static_cast<std::size_t>(pptr() - pbase())}, target_);
        } catch (const FileWriteError&) {
            error_ = std::current_exception();
            return false;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    FileWriteCalls& calls_;
    int fd_;
    const fs::path& target_;
    std::vector<char> buffer_;
    std::exception_ptr error_;
};

}  // namespace

FileWriteError::FileWriteError(fs::path path, std::error_code code, std::string_view step)
    : std::runtime_error(DescribeFailure(path, code, step)), path_(std::move(path)), code_(code) {}

ssize_t FileWriteCalls::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileWriteCalls::Sync(int fd) {
    return ::fsync(fd);
}

int FileWriteCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}

FileWriteCalls& FileWriteCalls::System() {
    static FileWriteCalls calls;
    return calls;
}

void WriteFileAtomically(const fs::path& path, std::string_view contents) {
    WriteFileAtomically(path, contents, FileWriteCalls::System());
}

namespace {

// `fill` writes the contents to the temporary file it is handed. `mode` sets the new file's
// mode; without it the replaced file's mode (or the creation mode) is kept, less the bits
// outside `allowed`.
void WriteReplacing(const fs::path& path, const std::function<void(int fd)>& fill,
                    FileWriteCalls& calls, std::optional<mode_t> mode, mode_t allowed = 07777) {
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec) throw FileWriteError(path, ec, "resolve link");
    }

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) throw FileWriteError(path, LastError(), "stat");
    if (exists && !S_ISREG(existing.st_mode))
        throw FileWriteError(path, {EISDIR, std::generic_category()}, "not a regular file");
    if (exists && (existing.st_mode & S_IWUSR) == 0)
        throw FileWriteError(path, {EACCES, std::generic_category()}, "read-only");

    TemporaryFile temporary(target);
    if (!temporary.IsOpen()) {
        throw FileWriteError(path, LastError(), "create temporary file");
    }
    if (mode) {
        if (::fchmod(temporary.Fd(), *mode) != 0)
            throw FileWriteError(path, LastError(), "set mode");
    } else {
        // Keep the replaced file's mode, or the mode the temporary was created with.
        struct stat current = existing;
        if (!exists && ::fstat(temporary.Fd(), &current) != 0)
            throw FileWriteError(path, LastError(), "stat temporary file");
        const mode_t kept = current.st_mode & 07777;
        const bool narrowed = (kept & ~allowed) != 0;
        // Failing to keep a mode is harmless; failing to narrow one is not.
        if ((exists || narrowed) && ::fchmod(temporary.Fd(), kept & allowed) != 0 && narrowed)
            throw FileWriteError(path, LastError(), "set mode");
    }
    if (exists) {
        // Keep the replaced file's owner where permitted.
        if (::fchown(temporary.Fd(), existing.st_uid, existing.st_gid) != 0) {
            // Only a privileged writer can give the file away; the contents still go in.
        }
    }
    fill(temporary.Fd());
    if (calls.Sync(temporary.Fd()) != 0) throw FileWriteError(path, LastError(), "sync");
    if (temporary.Close() != 0) throw FileWriteError(path, LastError(), "close");
    if (calls.Rename(temporary.Path().c_str(), target.c_str()) != 0)
        throw FileWriteError(path, LastError(), "rename");
    temporary.MarkRenamed();
    // The rename has happened; a failed folder sync only weakens durability.
    SyncFolder(target.parent_path());
}

std::function<void(int fd)> Filling(FileWriteCalls& calls, const fs::path& path,
                                    std::string_view contents) {
    return [&calls, &path, contents](int fd) { WriteAll(calls, fd, contents, path); };
}

}  // namespace

void WriteFileAtomically(const fs::path& path, std::string_view contents, FileWriteCalls& calls) {
    WriteReplacing(path, Filling(calls, path, contents), calls, std::nullopt);
}

void WriteFileAtomicallyFromStream(const fs::path& path,
                                   const std::function<void(std::ostream&)>& write) {
    WriteFileAtomicallyFromStream(path, write, FileWriteCalls::System());
}

void WriteFileAtomicallyFromStream(const fs::path& path,
                                   const std::function<void(std::ostream&)>& write,
                                   FileWriteCalls& calls) {
    const auto fill = [&](int fd) {
        TemporaryFileBuffer buffer(calls, fd, path);
        std::ostream out(&buffer);
        write(out);
        buffer.Finish();
    };
    WriteReplacing(path, fill, calls, std::nullopt);
}

void WriteFileAtomicallyWithMode(const fs::path& path, std::string_view contents, mode_t mode) {
    FileWriteCalls& calls = FileWriteCalls::System();
    WriteReplacing(path, Filling(calls, path, contents), calls, mode);
}

void WriteFileAtomicallyOwnerOnly(const fs::path& path, std::string_view contents) {
    FileWriteCalls& calls = FileWriteCalls::System();
    WriteReplacing(path, Filling(calls, path, contents), calls, std::nullopt, 0700);
}

}  // namespace lks::platform
