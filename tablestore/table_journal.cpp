#include "tablestore/table_journal.h"

#include "platform/posix_io.h"
#include "tablestore/engine_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace lks::tablestore {
namespace {

constexpr char kMagic[8] = {'L', 'K', 'S', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 25;
constexpr std::size_t kEntryHead = 13;
constexpr std::size_t kHashSize = 8;

std::uint64_t Fnv1a(std::span<const std::byte> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::byte b : bytes) {
        hash ^= static_cast<std::uint8_t>(b);
        hash *= 1099511628211ull;
    }
    return hash;
}

template <typename T>
void Put(std::vector<std::byte>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::byte>(static_cast<std::uint64_t>(value) >> (8 * i)));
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
    entries_.clear();
    openFiles_ = 0;
    for (int i = 0; i < kFiles; ++i) {
        if (!files_[i]->Opened()) continue;
        openFiles_ |= static_cast<std::uint8_t>(1 << i);
        before_[i] = CounterBytes(i);
        files_[i]->SetCapture(this);
    }
    collecting_ = true;
}

void TableJournal::Abandon() {
    for (TFileHandler* file : files_) file->SetCapture(nullptr);
    collecting_ = false;
    entries_.clear();
}

void TableJournal::Take(const TFileHandler& file, std::int64_t position,
                        std::span<const std::byte> bytes) {
    int index = 0;
    while (index < kFiles && files_[index] != &file) ++index;
    entries_.push_back({index, position, std::vector<std::byte>(bytes.begin(), bytes.end())});
}

std::array<std::byte, 4> TableJournal::CounterBytes(int file) const {
    std::array<std::byte, 4> bytes{};
    TFileHandler& handler = *files_[file];
    FileLockGuard lock(handler);
    handler.Seek(0, SeekOrigin::Begin);
    handler.Read(bytes, true);
    return bytes;
}

std::vector<std::byte> TableJournal::Serialize() const {
    const auto magic = std::as_bytes(std::span(kMagic));
    std::vector<std::byte> out(magic.begin(), magic.end());
    Put(out, static_cast<std::uint32_t>(entries_.size()));
    for (const auto& counter : before_) out.insert(out.end(), counter.begin(), counter.end());
    out.push_back(static_cast<std::byte>(openFiles_));
    for (const Entry& entry : entries_) {
        out.push_back(static_cast<std::byte>(entry.file));
        Put(out, entry.position);
        Put(out, static_cast<std::uint32_t>(entry.bytes.size()));
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }
    Put(out, Fnv1a(out));
    return out;
}

void TableJournal::Commit(bool flush) {
    for (TFileHandler* file : files_) file->SetCapture(nullptr);
    collecting_ = false;
    if (entries_.empty()) return;
    const std::vector<std::byte> image = Serialize();
    const std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    {
        platform::UniqueFd fd =
            platform::OpenFile(path_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (!fd.IsOpen() || !platform::WriteFully(fd.Get(), image) ||
            (flush && ::fdatasync(fd.Get()) != 0) || fd.Close() != 0) {
            Remove();
            SignalEngineError(err::WriteError, files_[0]->FileName());
        }
    }
    Apply(entries, flush);
    Remove();
}

void TableJournal::Apply(const std::vector<Entry>& entries, bool flush) {
    for (const Entry& entry : entries) {
        TFileHandler& file = *files_[entry.file];
        FileLockGuard lock(file);
        file.Seek(entry.position, SeekOrigin::Begin);
        file.Write(entry.bytes);
    }
    if (!flush) return;
    for (int i = 0; i < kFiles; ++i)
        if (openFiles_ & (1 << i) && files_[i]->Opened()) files_[i]->Flush();
}

bool TableJournal::Pending() const {
    struct stat info {};
    return !path_.empty() && ::stat(path_.c_str(), &info) == 0;
}

void TableJournal::Remove() const {
    ::unlink(path_.c_str());
}

bool TableJournal::Recover() {
    platform::UniqueFd fd = platform::OpenFile(path_, O_RDONLY | O_CLOEXEC);
    if (!fd.IsOpen()) return false;
    const std::optional<std::string> text = platform::ReadToEnd(fd.Get());
    fd.Reset();
    const auto bytes =
        text ? std::as_bytes(std::span(text->data(), text->size())) : std::span<const std::byte>{};
    // Parses the journal; nothing when it is unfinished or damaged.
    const auto parse = [&]() -> std::optional<std::vector<Entry>> {
        if (bytes.size() < kHeaderSize + kHashSize ||
            std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
            return std::nullopt;
        const std::size_t body = bytes.size() - kHashSize;
        if (Fnv1a(bytes.first(body)) != Get<std::uint64_t>(bytes, body)) return std::nullopt;
        const auto count = Get<std::uint32_t>(bytes, 8);
        for (int i = 0; i < kFiles; ++i)
            std::memcpy(before_[i].data(), bytes.data() + 12 + 4 * i, 4);
        openFiles_ = static_cast<std::uint8_t>(bytes[24]);
        std::vector<Entry> entries;
        std::size_t at = kHeaderSize;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (body - at < kEntryHead) return std::nullopt;
            const int file = static_cast<int>(bytes[at]);
            const auto position = Get<std::int64_t>(bytes, at + 1);
            const auto length = Get<std::uint32_t>(bytes, at + 9);
            at += kEntryHead;
            if (file >= kFiles || position < 0 || body - at < length) return std::nullopt;
            const auto data = bytes.subspan(at, length);
            entries.push_back({file, position, std::vector<std::byte>(data.begin(), data.end())});
            at += length;
        }
        return entries;
    };
    std::optional<std::vector<Entry>> entries = parse();
    if (!entries) {
        Remove();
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
            Remove();
            return false;
        }
    }
    Apply(*entries, true);
    Remove();
    return true;
}

}  // namespace lks::tablestore
