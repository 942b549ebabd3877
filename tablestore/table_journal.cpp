#include "tablestore/table_journal.h"

#include "platform/owner_only_file.h"
#include "platform/posix_io.h"
#include "tablestore/engine_error.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace lks::tablestore {
namespace {

constexpr char kMagic[8] = {'L', 'K', 'S', 'J', 'R', 'N', 'L', '3'};
// A journal of the earlier kind, hashed word by word.
constexpr char kWordHashedMagic[8] = {'L', 'K', 'S', 'J', 'R', 'N', 'L', '2'};
constexpr std::size_t kLengthAt = 8;
constexpr std::size_t kCountAt = 16;
constexpr std::size_t kCountersAt = 20;
constexpr std::size_t kOpenFilesAt = 32;
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kEntryHead = 13;
constexpr std::size_t kHashSize = 8;
// A collection buffer larger than this is given back after a write; one up
// to this size (the image a write holds in memory by default) is kept for the
// next, so that a run of writes of this size neither regrows nor faults in a
// fresh buffer each time. Closing gives it back to the engine's kept large
// buffers, where the next table's write finds it.
constexpr std::size_t kBufferKept = 8u << 20;
// A journal file longer than this is emptied once its write is done.
constexpr std::uint64_t kFileKept = 32u << 20;
// A flushed journal that would lengthen a file an earlier flushed write of
// this open used brings it to the next power of two, at least this, with
// zeros after the journal, so that the writes after it mostly go over bytes
// the file has: flushing those then has no new file size to put on disk. The
// first write into a file leaves it as long as its journal: the table may be
// closed after it, which removes the file.
constexpr std::uint64_t kFileLeast = 64u << 10;
// Journals in the file are read back in parts of this size.
constexpr std::size_t kReadChunk = 1u << 20;
// While a write is collected, its bytes go into the journal file ahead of
// the commit in runs of this many; for a commit that flushes they are
// started on their way to disk there, all but the header page, which the
// commit writes again.
constexpr std::size_t kWriteAheadBytes = 256u << 10;
// A buffer growing past this takes the size kept between writes at once. Up to
// it, a buffer is ordinary memory that grows by powers of two: a large buffer
// is faulted in a large page at a time, two megabytes zeroed and held for the
// few pages of a small write.
constexpr std::size_t kGrowWhole = 1u << 20;
// A journal's writes go into the files in its order; those that follow each
// other in one file with fewer than this many bytes between them (a page of
// the system's cache, so that no page they leave alone is written) are
// joined into one write of at most kJoinedRun bytes, the bytes between them
// read from the file: one read and one write in place of a write each.
constexpr std::int64_t kJoinGap = 4u << 10;
constexpr std::size_t kJoinedRun = 256u << 10;
// Images to go into the files at once wait until they are this many bytes,
// then go in file order, neighbours in one write.
constexpr std::size_t kDirectBytes = 1u << 20;

// Room for need bytes in a buffer. Past kGrowWhole it takes the size kept
// between writes in one step, instead of faulting in and copying each size
// on the way there (only the pages it comes to use are faulted in), and
// beyond that it grows by powers of two.
template <typename Bytes>
void Reserve(Bytes& buffer, std::size_t need) {
    if (need <= buffer.capacity()) return;
    buffer.reserve(need > kGrowWhole && need <= kBufferKept ? kBufferKept : std::bit_ceil(need));
}

using Header = std::array<std::byte, kHeaderSize>;

template <typename T>
void PutAt(std::span<std::byte> out, std::size_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[at + i] = static_cast<std::byte>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T, typename Bytes>
void Put(Bytes& out, T value) {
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

// The entries of a journal file between two offsets, read one after another.
class EntryReader {
  public:
    struct Item {
        int file = 0;
        std::int64_t position = 0;
        std::span<const std::byte> bytes;
        std::span<const std::byte> whole;  // head and bytes
    };

    EntryReader(int fd, std::uint64_t begin, std::uint64_t end)
        : fd_(fd), next_(begin), end_(end) {}

    // The next entry, valid until the next call; false at the end, or when
    // the entries do not fill the range exactly (Damaged then tells).
    bool Next(Item& item) {
        if (Offset() == end_) return false;
        if (!Fill(kEntryHead)) return Fail();
        const std::span<const std::byte> head(buffer_.data() + at_, kEntryHead);
        item.file = static_cast<int>(head[0]);
        item.position = Get<std::int64_t>(head, 1);
        const auto length = Get<std::uint32_t>(head, 9);
        if (item.file >= TableJournal::kFiles || item.position < 0 || !Fill(kEntryHead + length))
            return Fail();
        item.whole = std::span<const std::byte>(buffer_.data() + at_, kEntryHead + length);
        item.bytes = item.whole.subspan(kEntryHead);
        at_ += kEntryHead + length;
        return true;
    }
    bool Damaged() const { return damaged_; }

  private:
    std::uint64_t Offset() const { return next_ - (size_ - at_); }
    bool Fail() {
        damaged_ = true;
        return false;
    }
    // At least need bytes from at_ on in the buffer.
    bool Fill(std::size_t need) {
        if (size_ - at_ >= need) return true;
        if (end_ - Offset() < need) return false;
        if (size_ > at_) std::memmove(buffer_.data(), buffer_.data() + at_, size_ - at_);
        size_ -= at_;
        at_ = 0;
        if (buffer_.size() < std::max(need, kReadChunk)) buffer_.resize(std::max(need, kReadChunk));
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - size_, end_ - next_));
        const std::size_t got = platform::ReadFullyAt(fd_, std::span(buffer_.data() + size_, want),
                                                      static_cast<std::int64_t>(next_));
        size_ += got;
        next_ += got;
        return got == want && size_ >= need;
    }

    int fd_;
    std::uint64_t next_;  // file offset of the buffer's end
    std::uint64_t end_;
    std::vector<std::byte> buffer_;
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    bool damaged_ = false;
};

}  // namespace

TableJournal::~TableJournal() {
    Abandon();
}

void TableJournal::SetPath(std::string path) {
    if (path != path_) Close();
    path_ = std::move(path);
}

int TableJournal::FileIndex(const TFileHandler& file) const {
    int index = 0;
    while (index < kFiles && files_[index] != &file) ++index;
    return index;
}

bool TableJournal::OpenFile(bool create) {
    if (path_.empty()) return false;
    if (fd_.IsOpen()) {
        if (platform::NamesOpenFile(path_, fd_.Get())) return true;
        Close();
    }
    fd_ = create ? platform::OpenPrivateFile(path_, O_RDWR | O_CLOEXEC)
                 : platform::OpenFile(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (!fd_.IsOpen() && !create && errno == EACCES)
        fd_ = platform::OpenFile(path_.c_str(), O_RDONLY | O_CLOEXEC);
    folderSynced_ = false;
    return fd_.IsOpen();
}

void TableJournal::Close() {
    fd_.Reset();
    folderSynced_ = false;
    // A file opened anew lacks what was written ahead into this one.
    writtenAhead_ = 0;
    if (!started_) {
        buffer_ = {};
        entries_ = {};
        blocks_ = {};
    }
}

void TableJournal::Discard(bool syncFolder) {
    Close();
    if (!path_.empty() && platform::RemoveFile(path_) && syncFolder) SyncFolder();
}

void TableJournal::Reset() {
    for (TFileHandler* file : files_) file->SetCapture(nullptr);
    collecting_ = false;
    started_ = false;
    writeBack_ = false;
    journalWriteBack_.Rest();
    for (WriteBackStretch& stretch : fileWriteBack_) stretch.Rest();
    settledWaiting_.fill({});
    if (buffer_.capacity() > kBufferKept)
        buffer_ = {};
    else
        buffer_.clear();
    bufferAt_ = 0;
    movedOutHash_ = JournalHash();
    movedOutHashed_ = true;
    writtenAhead_ = 0;
    if (entries_.capacity() > kBufferKept / sizeof(Entry))
        entries_ = {};
    else
        entries_.clear();
    if (blocks_.capacity() > kBufferKept)
        blocks_ = {};
    else
        blocks_.clear();
    count_ = 0;
    spilled_.Clear();
    if (directBytes_.capacity() > kBufferKept)
        directBytes_ = {};
    else
        directBytes_.clear();
    directPieces_.clear();
    directPlaces_.Clear();
    directWritten_ = {};
    joined_.clear();
    if (joinedBytes_.capacity() > kBufferKept)
        joinedBytes_ = {};
    else
        joinedBytes_.clear();
}

void TableJournal::StartImage() {
    Reset();
    buffer_.assign(kHeaderSize, std::byte{0});
    openFiles_ = 0;
    for (int i = 0; i < kFiles; ++i) {
        if (!files_[i]->Opened()) continue;
        openFiles_ |= static_cast<std::uint8_t>(1 << i);
        before_[i] = CounterBytes(i);
    }
    started_ = true;
}

void TableJournal::Begin(bool flush) {
    if (!started_) StartImage();
    writeBack_ = flush;
    // The write's own images never overlap each other; those spilled before may.
    WriteDirectPieces();
    for (int i = 0; i < kFiles; ++i)
        if (openFiles_ & (1 << i)) files_[i]->SetCapture(this);
    collecting_ = true;
}

void TableJournal::Abandon() {
    Reset();
    lost_ = false;
}

std::uint64_t TableJournal::Append(int file, std::int64_t position,
                                   std::span<const std::byte> bytes, bool written) {
    assert(ImageConsistent() && started_);
    Reserve(buffer_, buffer_.size() + kEntryHead + bytes.size());
    buffer_.push_back(static_cast<std::byte>(file));
    Put(buffer_, position);
    Put(buffer_, static_cast<std::uint32_t>(bytes.size()));
    const std::uint64_t offset = End();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (bufferAt_ == 0 && written)
        entries_.push_back({file, position, offset, static_cast<std::uint32_t>(bytes.size())});
    ++count_;
    // Once the image went to the journal file, the rest of a flushed one
    // follows it there a run at a time as the commit collects it.
    if (buffer_.size() + blocks_.size() >= memoryLimit_ ||
        (writeBack_ && collecting_ && bufferAt_ != 0 && buffer_.size() >= kWriteAheadBytes))
        WriteOut();
    else if (collecting_ && bufferAt_ == 0 && spilled_.Empty() &&
             buffer_.size() - writtenAhead_ >= kWriteAheadBytes)
        WriteAhead();
    return offset;
}

void TableJournal::WriteAhead() {
    assert(ImageConsistent() && collecting_ && bufferAt_ == 0);
    // The file is checked once a write (the commit checks it again); opening
    // it anew starts the bytes written ahead from the first.
    if ((writtenAhead_ == 0 || !fd_.IsOpen()) && !OpenFile(true)) FailWrite();
    const std::span<const std::byte> bytes = std::span(buffer_).subspan(writtenAhead_);
    if (platform::WriteFullyAt(fd_.Get(), bytes, static_cast<std::int64_t>(writtenAhead_)) !=
        bytes.size())
        FailWrite();
    WrittenToJournal(static_cast<std::int64_t>(writtenAhead_),
                     static_cast<std::int64_t>(buffer_.size()));
    writtenAhead_ = buffer_.size();
}

void TableJournal::WrittenToJournal(std::int64_t from, std::int64_t end) {
    if (!writeBack_) return;
    // The header page is written again at the commit.
    from = std::max(from, WriteBackStretch::kPageBytes);
    if (end <= from) return;
    const ByteRange due = journalWriteBack_.Written(from, end);
    if (!due.Empty()) platform::StartWriteBack(fd_.Get(), due.from, due.Length());
}

void TableJournal::WrittenToFile(int file, std::int64_t from, std::int64_t end) {
    if (!writeBack_) return;
    const ByteRange due = fileWriteBack_[static_cast<std::size_t>(file)].Written(from, end);
    if (!due.Empty()) files_[static_cast<std::size_t>(file)]->StartFlush(due.from, due.Length());
}

void TableJournal::SetDirectFrom(const TFileHandler& file, std::int64_t position) {
    assert(OwnsFile(file));
    directFrom_[static_cast<std::size_t>(FileIndex(file))] = position;
}

void TableJournal::ClearDirect() {
    directFrom_.fill(kNoDirect);
}

void TableJournal::Take(const TFileHandler& file, std::int64_t position,
                        std::span<const std::byte> bytes) {
    assert(collecting_ && OwnsFile(file));
    const int index = FileIndex(file);
    std::int64_t& from = directFrom_[static_cast<std::size_t>(index)];
    // A cut is made when the journal's writes are: nothing past it may be
    // in the file before then.
    if (bytes.empty()) from = kNoDirect;
    const std::int64_t end = position + static_cast<std::int64_t>(bytes.size());
    if (end <= from) {
        Append(index, position, bytes);
        return;
    }
    const std::size_t journaled = position >= from ? 0 : static_cast<std::size_t>(from - position);
    if (journaled > 0) Append(index, position, bytes.first(journaled));
    WriteDirect(index, position + static_cast<std::int64_t>(journaled), bytes.subspan(journaled));
}

void TableJournal::TakePieces(const TFileHandler& file, std::int64_t position,
                              std::span<const std::byte> block,
                              std::span<const BlockPiece> pieces) {
    assert(collecting_ && OwnsFile(file));
    const int index = FileIndex(file);
    const std::int64_t from = directFrom_[static_cast<std::size_t>(index)];
    if (position + static_cast<std::int64_t>(block.size()) > from) {
        // The part past the end goes into the file whole; the pieces before
        // it are journaled.
        const std::size_t split = position >= from ? 0 : static_cast<std::size_t>(from - position);
        WriteDirect(index, position + static_cast<std::int64_t>(split), block.subspan(split));
        if (split == 0) return;
        std::vector<BlockPiece> before;
        for (const BlockPiece& piece : pieces)
            if (piece.at < split)
                before.push_back({piece.at, std::min(piece.length, split - piece.at)});
        TakePieces(file, position, block.first(split), before);
        return;
    }
    // A block changed whole is written from its entry.
    const bool whole = pieces.size() == 1 && pieces[0].length == block.size();
    for (const BlockPiece& piece : pieces)
        Append(index, position + static_cast<std::int64_t>(piece.at),
               block.subspan(piece.at, piece.length), whole);
    // Once entries went to the journal file they are written from there.
    if (whole || pieces.empty() || bufferAt_ != 0) return;
    entries_.push_back(
        {index, position, blocks_.size(), static_cast<std::uint32_t>(block.size()), true});
    Reserve(blocks_, blocks_.size() + block.size());
    blocks_.insert(blocks_.end(), block.begin(), block.end());
}

void TableJournal::WriteOut() {
    assert(ImageConsistent() && started_);
    // The header room goes out as zeros: the journal holds no write until
    // the commit puts its header there.
    if (!OpenFile(true)) FailWrite();
    const std::span<const std::byte> bytes = std::span(buffer_).subspan(writtenAhead_);
    const auto at = static_cast<std::int64_t>(bufferAt_ + writtenAhead_);
    if (platform::WriteFullyAt(fd_.Get(), bytes, at) != bytes.size()) FailWrite();
    if (collecting_) WrittenToJournal(at, at + static_cast<std::int64_t>(bytes.size()));
    movedOutHash_.Add(std::span(buffer_).subspan(bufferAt_ == 0 ? kHeaderSize : 0));
    bufferAt_ += buffer_.size();
    buffer_.clear();
    writtenAhead_ = 0;
    entries_.clear();
    blocks_.clear();
}

void TableJournal::Spill(const TFileHandler& file, std::int64_t position,
                         std::span<const std::byte> image, bool settled) {
    assert(ImageConsistent() && OwnsFile(file));
    if (!started_) StartImage();
    const int index = FileIndex(file);
    if (position >= directFrom_[static_cast<std::size_t>(index)]) {
        WriteDirect(index, position, image, settled);
        return;
    }
    const std::uint64_t key =
        (static_cast<std::uint64_t>(index) << 56) | static_cast<std::uint64_t>(position);
    const SpilledUnits::Place* place = spilled_.Find(key);
    if (place != nullptr && place->length == image.size()) {
        const std::uint64_t offset = place->offset;
        if (offset >= bufferAt_)
            std::copy(image.begin(), image.end(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(offset - bufferAt_));
        if (offset < bufferAt_) movedOutHashed_ = false;
        // Bytes in the journal file, written out or ahead, are written there again.
        if (offset < bufferAt_ + writtenAhead_ &&
            platform::WriteFullyAt(fd_.Get(), image, static_cast<std::int64_t>(offset)) !=
                image.size())
            FailWrite();
        return;
    }
    const std::uint64_t offset = Append(index, position, image);
    if (!image.empty()) spilled_.Put(key, {offset, static_cast<std::uint32_t>(image.size())});
}

bool TableJournal::ReadSpilled(const TFileHandler& file, std::int64_t position,
                               std::span<std::byte> image) {
    assert(ImageConsistent() && OwnsFile(file));
    const int index = FileIndex(file);
    // An image waiting to go into the file at once is read from there.
    if (!directPlaces_.Empty()) {
        const SpilledUnits::Place* waiting = directPlaces_.Find(UnitKey(index, position));
        if (waiting != nullptr && waiting->length == image.size()) {
            std::copy_n(directBytes_.begin() + static_cast<std::ptrdiff_t>(waiting->offset),
                        image.size(), image.begin());
            return true;
        }
    }
    if (spilled_.Empty()) return false;
    const std::uint64_t key =
        (static_cast<std::uint64_t>(index) << 56) | static_cast<std::uint64_t>(position);
    const SpilledUnits::Place* place = spilled_.Find(key);
    if (place == nullptr || place->length != image.size()) return false;
    const std::uint64_t offset = place->offset;
    if (offset >= bufferAt_) {
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(offset - bufferAt_), image.size(),
                    image.begin());
        return true;
    }
    if (platform::ReadFullyAt(fd_.Get(), image, static_cast<std::int64_t>(offset)) != image.size())
        SignalEngineError(err::ReadError, files_[0]->FileName());
    return true;
}

void TableJournal::WriteDirect(int file, std::int64_t position, std::span<const std::byte> bytes,
                               bool settled) {
    if (bytes.empty()) return;
    const std::uint64_t key = UnitKey(file, position);
    const SpilledUnits::Place* place = directPlaces_.Find(key);
    if (place != nullptr && place->length == bytes.size()) {
        std::copy(bytes.begin(), bytes.end(),
                  directBytes_.begin() + static_cast<std::ptrdiff_t>(place->offset));
        // The piece is found by its bytes' offset; the newest image says whether it is settled.
        for (DirectPiece& piece : directPieces_)
            if (piece.offset == place->offset) piece.settled = settled;
        return;
    }
    // Another image at that place: the waiting ones go first.
    if (place != nullptr) WriteDirectPieces();
    const std::size_t offset = directBytes_.size();
    Reserve(directBytes_, offset + bytes.size());
    directBytes_.insert(directBytes_.end(), bytes.begin(), bytes.end());
    directPieces_.push_back(
        {file, position, offset, static_cast<std::uint32_t>(bytes.size()), settled});
    directPlaces_.Put(key, {offset, static_cast<std::uint32_t>(bytes.size())});
    directWritten_[static_cast<std::size_t>(file)] = true;
    if (directBytes_.size() >= std::min(kDirectBytes, memoryLimit_)) WriteDirectPieces();
}

void TableJournal::WriteDirectPieces() {
    if (directPieces_.empty()) return;
    std::sort(directPieces_.begin(), directPieces_.end(),
              [](const DirectPiece& a, const DirectPiece& b) {
                  return a.file != b.file ? a.file < b.file : a.position < b.position;
              });
    try {
        std::vector<std::byte>& run = directRun_;
        run.clear();
        std::size_t i = 0;
        while (i < directPieces_.size()) {
            const int file = directPieces_[i].file;
            TFileHandler& handler = *files_[static_cast<std::size_t>(file)];
            std::int64_t end = directPieces_[i].position;
            settledDue_.clear();
            // Neighbours of one file in one write; an image that may change
            // again goes alone, so that the system's cache keeps it in a block
            // of its own, which its next image dirties again alone.
            for (; i < directPieces_.size() && directPieces_[i].file == file; ++i) {
                const DirectPiece& piece = directPieces_[i];
                if (!run.empty() &&
                    (!piece.settled || piece.position != end || run.size() >= kDirectBytes)) {
                    handler.WriteThrough(end - static_cast<std::int64_t>(run.size()), run);
                    run.clear();
                }
                const auto bytes = std::span(directBytes_).subspan(piece.offset, piece.length);
                end = piece.position + piece.length;
                if (piece.settled) {
                    run.insert(run.end(), bytes.begin(), bytes.end());
                    SettledWritten(file, piece.position, end);
                } else {
                    handler.WriteThrough(piece.position, bytes);
                    settledWaiting_[static_cast<std::size_t>(file)] = {};
                }
            }
            if (!run.empty())
                handler.WriteThrough(end - static_cast<std::int64_t>(run.size()), run);
            run.clear();
            // Settled images are started on their way to disk now, so that
            // the commit's flush finds them there; the others wait for it.
            for (const ByteRange& due : settledDue_)
                handler.StartFlushThrough(due.from, due.Length());
        }
    } catch (const ELksEngineError&) {
        // Units that left the caches went with them: the transaction cannot
        // be committed.
        lost_ = true;
        FailWrite();
    }
    directPieces_.clear();
    directBytes_.clear();
    directPlaces_.Clear();
}

void TableJournal::SettledWritten(int file, std::int64_t from, std::int64_t end) {
    ByteRange& waiting = settledWaiting_[static_cast<std::size_t>(file)];
    if (waiting.Empty() || waiting.end != from)
        waiting = {from, end};
    else
        waiting.end = end;
    const std::int64_t to = waiting.end / kFolioBytes * kFolioBytes;
    if (to - waiting.from < WriteBackStretch::kStretchBytes) return;
    settledDue_.push_back({waiting.from, to});
    waiting.from = to;
}

void TableJournal::FailWrite() {
    // Whatever reached the journal file must never be taken for a write.
    if (fd_.IsOpen()) {
        const std::array<std::byte, 8> zeros{};
        platform::WriteFullyAt(fd_.Get(), zeros, 0);
    }
    Close();
    platform::RemoveFile(path_);
    // Units spilled into it, or waiting to go into the files, are gone: the
    // transaction cannot be committed.
    if (!spilled_.Empty() || !directPieces_.empty()) lost_ = true;
    Reset();
    SignalEngineError(err::WriteError, files_[0]->FileName());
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
    assert(ImageConsistent());
    for (TFileHandler* file : files_) file->SetCapture(nullptr);
    collecting_ = false;
    if (lost_) {
        lost_ = false;
        Reset();
        SignalEngineError(err::WriteError, files_[0]->FileName());
    }
    // What went into the files at once is on disk before the journal that
    // names it is.
    WriteDirectPieces();
    if (flush) {
        for (int i = 0; i < kFiles; ++i) {
            if (!directWritten_[static_cast<std::size_t>(i)]) continue;
            try {
                files_[static_cast<std::size_t>(i)]->FlushThrough();
            } catch (const ELksEngineError&) {
                Reset();
                throw;
            }
        }
    }
    if (count_ == 0) {
        Reset();
        return;
    }
    const std::uint64_t length = End() + kHashSize;
    Header header{};
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    PutAt(header, kLengthAt, length);
    PutAt(header, kCountAt, count_);
    for (int i = 0; i < kFiles; ++i)
        std::copy(before_[i].begin(), before_[i].end(), header.begin() + kCountersAt + 4 * i);
    header[kOpenFilesAt] = static_cast<std::byte>(openFiles_);

    JournalHash hasher;
    const bool inMemory = bufferAt_ == 0;
    if (inMemory) {
        hasher.Add(std::span(buffer_).subspan(kHeaderSize));
    } else {
        WriteOut();
        if (movedOutHashed_) {
            hasher = movedOutHash_;
        } else {
            EntryReader reader(fd_.Get(), kHeaderSize, End());
            EntryReader::Item item;
            while (reader.Next(item)) hasher.Add(item.whole);
            if (reader.Damaged()) FailWrite();
        }
    }
    hasher.Add(std::span(header).subspan(kLengthAt));
    std::array<std::byte, kHashSize> hash{};
    PutAt(hash, 0, hasher.Value());

    if (!OpenFile(true)) FailWrite();
    bool written = false;
    if (inMemory) {
        std::copy(header.begin(), header.end(), buffer_.begin());
        buffer_.insert(buffer_.end(), hash.begin(), hash.end());
        const std::optional<std::int64_t> size =
            flush && folderSynced_ ? platform::FileSize(fd_.Get()) : std::nullopt;
        if (size && buffer_.size() > static_cast<std::uint64_t>(*size))
            buffer_.resize(std::bit_ceil(std::max<std::uint64_t>(buffer_.size(), kFileLeast)));
        // The bytes written ahead are in the file; the header goes last.
        const std::span<const std::byte> rest = std::span(buffer_).subspan(writtenAhead_);
        written = platform::WriteFullyAt(fd_.Get(), rest,
                                         static_cast<std::int64_t>(writtenAhead_)) == rest.size();
        if (written && writtenAhead_ != 0)
            written = platform::WriteFullyAt(fd_.Get(), header, 0) == header.size();
    } else {
        written = platform::WriteFullyAt(fd_.Get(), hash, static_cast<std::int64_t>(End())) ==
                      hash.size() &&
                  platform::WriteFullyAt(fd_.Get(), header, 0) == header.size();
    }
    if (!written || (flush && !platform::SyncData(fd_.Get())) ||
        (flush && !folderSynced_ && !SyncFolder()))
        FailWrite();
    if (flush) folderSynced_ = true;
    if (afterWritten_) afterWritten_();

    if (inMemory) {
        for (const Entry& entry : entries_)
            WriteJoined(
                entry.file, entry.position,
                std::span(entry.inBlocks ? blocks_ : buffer_).subspan(entry.offset, entry.length));
        FinishJoined();
    } else {
        ApplyFromFile(length);
    }
    if (flush) FlushFiles();
    MarkDone();
    if (length > kFileKept && !platform::ResizeFile(fd_.Get(), 0)) Discard();
    Reset();
}

void TableJournal::WriteJoined(int file, std::int64_t position, std::span<const std::byte> bytes) {
    const std::int64_t end = position + static_cast<std::int64_t>(bytes.size());
    if (!joined_.empty() &&
        (file != joinedFile_ || bytes.empty() || position < joinedEnd_ ||
         position - joinedEnd_ >= kJoinGap ||
         end - joined_.front().position > static_cast<std::int64_t>(kJoinedRun)))
        FinishJoined();
    if (bytes.empty()) {
        // A cut.
        TFileHandler& handler = *files_[static_cast<std::size_t>(file)];
        FileLockGuard lock(handler);
        handler.Seek(position, SeekOrigin::Begin);
        handler.Write(bytes);
        return;
    }
    joinedFile_ = file;
    joinedEnd_ = end;
    joined_.push_back({position, joinedBytes_.size(), static_cast<std::uint32_t>(bytes.size())});
    joinedBytes_.insert(joinedBytes_.end(), bytes.begin(), bytes.end());
}

void TableJournal::FinishJoined() {
    if (joined_.empty()) return;
    TFileHandler& handler = *files_[static_cast<std::size_t>(joinedFile_)];
    FileLockGuard lock(handler);
    const std::int64_t from = joined_.front().position;
    handler.Seek(from, SeekOrigin::Begin);
    if (joinedBytes_.size() == static_cast<std::size_t>(joinedEnd_ - from)) {
        // The writes follow each other without a gap: their bytes are the run.
        handler.Write(joinedBytes_);
    } else {
        // What lies between them is read from the file (zeros past its end).
        std::vector<std::byte>& run = directRun_;
        run.assign(static_cast<std::size_t>(joinedEnd_ - from), std::byte{0});
        handler.Read(run, true);
        for (const JoinedPiece& piece : joined_)
            std::copy_n(joinedBytes_.begin() + static_cast<std::ptrdiff_t>(piece.offset),
                        piece.length,
                        run.begin() + static_cast<std::ptrdiff_t>(piece.position - from));
        handler.Seek(from, SeekOrigin::Begin);
        handler.Write(run);
    }
    WrittenToFile(joinedFile_, from, joinedEnd_);
    joined_.clear();
    joinedBytes_.clear();
}

void TableJournal::ApplyFromFile(std::uint64_t length) {
    EntryReader reader(fd_.Get(), kHeaderSize, length - kHashSize);
    EntryReader::Item item;
    while (reader.Next(item)) WriteJoined(item.file, item.position, item.bytes);
    FinishJoined();
    if (reader.Damaged()) SignalEngineError(err::ReadError, files_[0]->FileName());
}

void TableJournal::FlushFiles() {
    const auto flushed = [this](int i) {
        return (i == 0 || (openFiles_ & (1 << i))) && files_[i]->Opened();
    };
    // Every file's last bytes go on their way before the first flush waits.
    for (int i = 0; i < kFiles; ++i) {
        const ByteRange rest = fileWriteBack_[static_cast<std::size_t>(i)].Rest();
        if (writeBack_ && flushed(i) && !rest.Empty())
            files_[i]->StartFlush(rest.from, rest.Length());
    }
    for (int i = 0; i < kFiles; ++i)
        if (flushed(i)) files_[i]->Flush();
}

void TableJournal::MarkDone() {
    const std::array<std::byte, sizeof kMagic> zeros{};
    if (!fd_.IsOpen() || platform::WriteFullyAt(fd_.Get(), zeros, 0) != zeros.size()) Discard();
}

bool TableJournal::Pending() {
    if (!OpenFile(false)) return false;
    std::array<std::byte, sizeof kMagic> magic{};
    return platform::ReadFullyAt(fd_.Get(), magic, 0) == magic.size() &&
           (std::memcmp(magic.data(), kMagic, sizeof kMagic) == 0 ||
            std::memcmp(magic.data(), kWordHashedMagic, sizeof kMagic) == 0);
}

bool TableJournal::SyncFolder() const {
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    return folderSync_ ? folderSync_(folder) : platform::SyncFolder(folder);
}

bool TableJournal::Recover() {
    if (!Pending()) return false;
    Header header{};
    const std::optional<std::int64_t> size = platform::FileSize(fd_.Get());
    if (platform::ReadFullyAt(fd_.Get(), header, 0) != header.size() || !size) {
        MarkDone();
        return false;
    }
    const auto length = Get<std::uint64_t>(header, kLengthAt);
    if (length < kHeaderSize + kHashSize || length > static_cast<std::uint64_t>(*size)) {
        MarkDone();
        return false;
    }
    // Every entry is read and the hash checked before anything is written.
    JournalHash hasher(std::memcmp(header.data(), kWordHashedMagic, sizeof kMagic) != 0);
    std::uint32_t count = 0;
    std::array<std::vector<std::array<std::byte, 4>>, kFiles> written;
    {
        EntryReader reader(fd_.Get(), kHeaderSize, length - kHashSize);
        EntryReader::Item item;
        while (reader.Next(item)) {
            hasher.Add(item.whole);
            ++count;
            if (item.position == 0 && item.bytes.size() >= 4) {
                std::array<std::byte, 4> counter{};
                std::copy_n(item.bytes.begin(), 4, counter.begin());
                written[item.file].push_back(counter);
            }
        }
        hasher.Add(std::span(header).subspan(kLengthAt));
        std::array<std::byte, kHashSize> hash{};
        if (reader.Damaged() || count != Get<std::uint32_t>(header, kCountAt) ||
            platform::ReadFullyAt(fd_.Get(), hash, static_cast<std::int64_t>(length - kHashSize)) !=
                hash.size() ||
            Get<std::uint64_t>(hash, 0) != hasher.Value()) {
            MarkDone();
            return false;
        }
    }
    for (int i = 0; i < kFiles; ++i)
        std::copy_n(header.begin() + kCountersAt + 4 * i, 4, before_[i].begin());
    openFiles_ = static_cast<std::uint8_t>(header[kOpenFilesAt]);
    // Each file's counter must be the one it held before or the one the
    // journal gives it; anything else means the files moved on since.
    for (int i = 0; i < kFiles; ++i) {
        if (!(openFiles_ & (1 << i)) || !files_[i]->Opened()) continue;
        const std::array<std::byte, 4> now = CounterBytes(i);
        if (now != before_[i] && std::ranges::find(written[i], now) == written[i].end()) {
            MarkDone();
            return false;
        }
    }
    writeBack_ = true;
    ApplyFromFile(length);
    FlushFiles();
    writeBack_ = false;
    MarkDone();
    return true;
}

}  // namespace lks::tablestore
