#include "tablestore/table_journal.h"

#include "platform/posix_io.h"
#include "tablestore/engine_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

namespace lks::tablestore {
namespace {

constexpr char kMagic[8] = {'L', 'K', 'S', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kCountersAt = 12;
constexpr std::size_t kOpenFilesAt = 24;
constexpr std::size_t kHeaderSize = 25;
constexpr std::size_t kEntryHead = 13;
constexpr std::size_t kHashSize = 8;

std::uint64_t Hash(std::span<const std::byte> bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = bytes.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    for (; i < bytes.size(); ++i) hash = (hash ^ static_cast<std::uint8_t>(bytes[i])) * kMultiplier;
    return hash ^ (hash >> 32);
}

template <typename T>
void PutAt(std::vector<std::byte>& out, std::size_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[at + i] = static_cast<std::byte>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T>
void Put(std::vector<std::byte>& out, T value) {
    out.resize(out.size() + sizeof(T));
    PutAt(out, out.size() - sizeof(T), value);
}

template <typename T>
T Get(std::span<const std::byte> in, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
    return static_cast<T>(value);
}

}  // namespace

TableJournal::~TableJournal() {
    Abandon();
}

void TableJournal::Begin() {
    image_.assign(kHeaderSize, std::byte{0});
    std::memcpy(image_.data(), kMagic, sizeof kMagic);
    collected_.clear();
    count_ = 0;
    openFiles_ = 0;
    for (int i = 0; i < kFiles; ++i) {
        if (!files_[i]->Opened()) continue;
        openFiles_ |= static_cast<std::uint8_t>(1 << i);
        before_[i] = CounterBytes(i);
        std::memcpy(image_.data() + kCountersAt + 4 * i, before_[i].data(), 4);
        files_[i]->SetCapture(this);
    }
    image_[kOpenFilesAt] = static_cast<std::byte>(openFiles_);
    collecting_ = true;
}

void TableJournal::Abandon() {
    for (TFileHandler* file : files_) file->SetCapture(nullptr);
    collecting_ = false;
    image_ = {};
    collected_ = {};
    count_ = 0;
}

void TableJournal::Take(const TFileHandler& file, std::int64_t position,
                        std::span<const std::byte> bytes) {
    int index = 0;
    while (index < kFiles && files_[index] != &file) ++index;
    image_.push_back(static_cast<std::byte>(index));
    Put(image_, position);
    Put(image_, static_cast<std::uint32_t>(bytes.size()));
    collected_.push_back({index, position, image_.size(), bytes.size()});
    image_.insert(image_.end(), bytes.begin(), bytes.end());
    ++count_;
}

std::array<std::byte, 4> TableJournal::CounterBytes(int file) const {
    std::array<std::byte, 4> bytes{};
    TFileHandler& handler = *files_[file];
    FileLockGuard lock(handler);
    handler.Seek(0, SeekOrigin::Begin);
    handler.Read(bytes, true);
    return bytes;
}

void TableJournal::Commit(bool flush) {
    for (TFileHandler* file : files_) file->SetCapture(nullptr);
    collecting_ = false;
    if (count_ == 0) {
        image_.clear();
        collected_.clear();
        return;
    }
    PutAt(image_, kCountAt, count_);
    Put(image_, Hash(image_));
    {
        platform::UniqueFd fd =
            platform::OpenFile(path_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (!fd.IsOpen() || !platform::WriteFully(fd.Get(), image_) ||
            (flush && ::fdatasync(fd.Get()) != 0) || fd.Close() != 0 || (flush && !SyncFolder())) {
            Remove(false);
            Abandon();
            SignalEngineError(err::WriteError, files_[0]->FileName());
        }
    }
    if (afterWritten_) afterWritten_();
    std::vector<Entry> entries;
    entries.reserve(collected_.size());
    for (const Collected& c : collected_)
        entries.push_back({c.file, c.position, std::span(image_).subspan(c.at, c.length)});
    Apply(entries, flush);
    Remove(flush);
    // A large transaction's image is given back, not kept for the next write.
    image_ = {};
    collected_ = {};
    count_ = 0;
}

std::optional<std::vector<TableJournal::Entry>> TableJournal::Parse(
    std::span<const std::byte> image) {
    if (image.size() < kHeaderSize + kHashSize || std::memcmp(image.data(), kMagic, 8) != 0)
        return std::nullopt;
    const std::size_t body = image.size() - kHashSize;
    if (Hash(image.first(body)) != Get<std::uint64_t>(image, body)) return std::nullopt;
    for (int i = 0; i < kFiles; ++i)
        std::memcpy(before_[i].data(), image.data() + kCountersAt + 4 * i, 4);
    openFiles_ = static_cast<std::uint8_t>(image[kOpenFilesAt]);
    const auto count = Get<std::uint32_t>(image, kCountAt);
    std::vector<Entry> entries;
    entries.reserve(count);
    std::size_t at = kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (body - at < kEntryHead) return std::nullopt;
        const int file = static_cast<int>(image[at]);
        const auto position = Get<std::int64_t>(image, at + 1);
        const auto length = Get<std::uint32_t>(image, at + 9);
        at += kEntryHead;
        if (file >= kFiles || position < 0 || body - at < length) return std::nullopt;
        entries.push_back({file, position, image.subspan(at, length)});
        at += length;
    }
    return entries;
}

void TableJournal::Apply(const std::vector<Entry>& entries, bool flush) {
    for (const Entry& entry : entries) {
        TFileHandler& file = *files_[entry.file];
        FileLockGuard lock(file);
        file.Seek(entry.position, SeekOrigin::Begin);
        file.Write(entry.bytes);
    }
    if (!flush) return;
    // The files are flushed side by side: the system can then put them on
    // disk in one go.
    std::vector<std::thread> others;
    std::array<std::exception_ptr, kFiles> failures{};
    for (int i = 1; i < kFiles; ++i) {
        if (!(openFiles_ & (1 << i)) || !files_[i]->Opened()) continue;
        others.emplace_back([this, i, &failures] {
            try {
                files_[i]->Flush();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    }
    try {
        if (files_[0]->Opened()) files_[0]->Flush();
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& other : others) other.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

bool TableJournal::Pending() const {
    struct stat info {};
    return !path_.empty() && ::stat(path_.c_str(), &info) == 0;
}

void TableJournal::Remove(bool flush) const {
    // A failed flush only weakens durability: a journal that comes back is
    // checked against the files' counters before it is used.
    if (::unlink(path_.c_str()) == 0 && flush) SyncFolder();
}

bool TableJournal::SyncFolder() const {
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    return folderSync_ ? folderSync_(folder) : platform::SyncFolder(folder);
}

bool TableJournal::Recover() {
    platform::UniqueFd fd = platform::OpenFile(path_, O_RDONLY | O_CLOEXEC);
    if (!fd.IsOpen()) return false;
    const std::optional<std::string> text = platform::ReadToEnd(fd.Get());
    fd.Reset();
    const auto image =
        text ? std::as_bytes(std::span(text->data(), text->size())) : std::span<const std::byte>{};
    const std::optional<std::vector<Entry>> entries = Parse(image);
    if (!entries) {
        Remove(true);
        return false;
    }
    // Each file's counter must be the one it held before or the one the
    // journal gives it; anything else means the files moved on since.
    for (int i = 0; i < kFiles; ++i) {
        if (!(openFiles_ & (1 << i)) || !files_[i]->Opened()) continue;
        const std::array<std::byte, 4> now = CounterBytes(i);
        if (now == before_[i]) continue;
        bool written = false;
        for (const Entry& entry : *entries)
            if (entry.file == i && entry.position == 0 && entry.bytes.size() >= 4)
                written = written || std::memcmp(entry.bytes.data(), now.data(), 4) == 0;
        if (!written) {
            Remove(true);
            return false;
        }
    }
    Apply(*entries, true);
    Remove(true);
    return true;
}

}  // namespace lks::tablestore
