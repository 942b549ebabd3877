#pragma once

// The redo journal of a table. One write of the table's changes (records,
// pages, blocks and headers of its three files) is first collected, then
// kept whole in "<table>.JNL" beside the files while they are written, and
// marked done once they are. A writer killed half-way leaves a journal that
// is not marked done; the next user to take the write lock (or to open the
// table) writes it again, so the files hold either the old changes or the
// new ones, never part of them.
//
// The journal file stays in place between writes and is written over from
// its start, so that a write needs no folder flush: the file's name is put on
// disk once, by the first write of each opener. A long transaction keeps the
// images of changed units that leave the caches in the journal ("spilled"),
// each in one entry that a later spill of the same unit writes over; the
// commit then adds the rest. A write that spilled nothing goes into the file
// as it is collected, its header (still zeros) first and its real header
// last, at the commit.
//
// Journal file, little-endian:
//   OFFSET  SIZE  MEANING
//        0     8  "LKSJRNL3" while the journal holds a write; zeros once the
//                 files hold it, or while one is being collected
//        8     8  uint64  length of the journal, this header and the hash included
//       16     4  uint32  entry count
//       20    12  3 x 4 bytes: the first four bytes (the change counter) each
//                 file held when the journal was made: data, index, BLOB
//       32     1  uint8   bit n set: file n was open then
//       33     7  zeros
//   then each entry:
//        0     1  uint8   file: 0 data, 1 index, 2 BLOB
//        1     8  int64   byte position
//        9     4  uint32  length n; 0 cuts the file at the position
//       13     n  bytes
//   and last, at length - 8: uint64 hash of the entries followed by bytes 8
//   to 39: each 32 bytes as four 64-bit words, each xored with a key, the
//   two 128-bit products of their pairs folded to 64 bits, summed and mixed
//   into the hash by multiplication; the bytes left over as one more such
//   step with zeros after them.
// A journal of the earlier kind, "LKSJRNL2" at 0, is read too: its hash
// mixes in one 64-bit word at a time.
// Bytes past the length are left from earlier, longer journals, or are zeros
// a flushed journal added to bring the file to a power of two (64 KB at least).
// Changed pieces of a block whose other bytes the file holds (the parts of
// an index page) are kept in the journal as entries of their own; the file
// is given the block whole, one write instead of one a piece.
// Writes past the end a file had when its writer's transaction began (the
// end its other users and a recovery know: nothing in the files refers to
// the bytes past it before the journal's writes are made) need no journal:
// they go into the file instead, neighbours in one write, and a
// transaction's new records and pages reach the disk once, as they leave
// the caches or at the commit. They are flushed before the journal is, so that
// a journal on disk never names pages that are not. A writer that stops early leaves them past the
// end, where the next one writes over them or cuts them off. With flushing asked for, the journal
// is flushed before the files are written and each file once they are (each page the system's
// cache holds is dirtied once by a write and then written once); the mark that they hold
// it is not flushed, since writing a journal again that the files already hold changes nothing. A
// journal whose length or hash fails was not finished: nothing of it reached the files, and it is
// dropped. One found when a file's counter is neither the one it held before nor the one the
// journal writes is older than what the files hold, and is dropped too.

#include "platform/large_pages.h"
#include "platform/unique_fd.h"
#include "tablestore/file_handler.h"
#include "tablestore/journal_hash.h"
#include "tablestore/spilled_units.h"
#include "tablestore/write_back_stretch.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lks::tablestore {

class TableJournal final : public WriteCapture {
  public:
    static constexpr int kFiles = 3;  // data, index, BLOB

    explicit TableJournal(std::array<TFileHandler*, kFiles> files) : files_(files) {}
    ~TableJournal() override;
    TableJournal(const TableJournal&) = delete;
    TableJournal& operator=(const TableJournal&) = delete;

    void SetPath(std::string path);
    const std::string& Path() const { return path_; }

    // From now on the open files' writes are collected instead of made,
    // after any units spilled since the last write. With flush (the commit
    // will flush), the journal's bytes and then the files' are started on
    // their way to disk as they are written.
    void Begin(bool flush = false);
    // Ends collecting: keeps the writes in the journal (on disk first when
    // flush is set), makes them, flushes the files when asked and marks the
    // journal done. err::WriteError when the journal or a file cannot be written.
    void Commit(bool flush);
    // Ends collecting and forgets what was collected and spilled.
    void Abandon();
    bool Collecting() const { return collecting_; }
    // Collected bytes beyond this go to the journal file as they come (8 MB
    // unless set).
    void SetMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }

    // Writes at or past the position of the file go into the file at once
    // (the file's end when the transaction began); until set, and after
    // ClearDirect, every write is journaled. A cut of the file ends it.
    void SetDirectFrom(const TFileHandler& file, std::int64_t position);
    void ClearDirect();
    // Where writes to the file start going into it at once.
    std::int64_t DirectFrom(int file) const { return directFrom_[static_cast<std::size_t>(file)]; }
    bool WritesAtOnce(const TFileHandler& file, std::int64_t position) const {
        return OwnsFile(file) && position >= DirectFrom(FileIndex(file));
    }

    // Keeps the image of a changed unit at a byte position of a file in the
    // journal, in place of one spilled there before, until the next write
    // (or past the file's end, in the file); err::WriteError when the
    // journal or the file cannot be written. An image written into the file
    // is started on its way to disk at once when settled (not expected to
    // change again); one that may be spilled again is left to the commit's
    // flush, so that the system's cache takes each new image of it in place.
    void Spill(const TFileHandler& file, std::int64_t position, std::span<const std::byte> image,
               bool settled = true);
    bool HasSpills() const { return !spilled_.Empty(); }
    // Reads the image last spilled into the journal at that position into
    // image (which has its size); false when none was (an image spilled into
    // the file is read from there).
    bool ReadSpilled(const TFileHandler& file, std::int64_t position, std::span<std::byte> image);

    // A journal not marked done is on disk: a writer did not finish.
    bool Pending();
    // Whether the journal file was there at the last look (Pending or a write).
    bool FileOpen() const { return fd_.IsOpen(); }
    // Writes a finished, current journal into the files, flushes them and
    // marks it done; marks an unfinished or old one done unread. True when
    // it wrote one.
    bool Recover();
    // Removes the journal file (its table's files are gone or renamed, or
    // the caller holds the write lock and nothing is pending); with
    // syncFolder the removal is put on disk.
    void Discard(bool syncFolder = true);
    // Gives up the open journal file (its table is closed).
    void Close();

    // Puts a folder's entries on disk; false when that fails. The system's
    // unless a test watches it.
    using FolderSync = std::function<bool(const std::string& folder)>;
    void SetFolderSync(FolderSync sync) { folderSync_ = std::move(sync); }
    // Called once a journal is on disk, before the files are written; tests
    // stop a writer there to leave a finished journal behind.
    void SetAfterJournalWritten(std::function<void()> hook) { afterWritten_ = std::move(hook); }

    void Take(const TFileHandler& file, std::int64_t position,
              std::span<const std::byte> bytes) override;
    // Keeps the pieces; while the image is in memory the file is later
    // given the block whole, in one write.
    void TakePieces(const TFileHandler& file, std::int64_t position,
                    std::span<const std::byte> block, std::span<const BlockPiece> pieces) override;

  private:
    // One write; its bytes lie in the journal at offset, or in blocks_ when
    // inBlocks.
    struct Entry {
        int file;
        std::int64_t position;
        std::uint64_t offset;
        std::uint32_t length;
        bool inBlocks = false;
    };

    // Checkers that exist to be asserted. Writes are collected only into an
    // image being made; the bytes written ahead lie within the buffer; once
    // the image went to the journal file its writes are made from there.
    bool ImageConsistent() const {
        return (!collecting_ || started_) && writtenAhead_ <= buffer_.size() &&
               (bufferAt_ == 0 || (entries_.empty() && blocks_.empty())) &&
               (spilled_.Empty() || started_);
    }
    // The file is one of the table's three.
    bool OwnsFile(const TFileHandler& file) const { return FileIndex(file) < kFiles; }

    int FileIndex(const TFileHandler& file) const;
    // The image starts: header room, counters of the open files.
    void StartImage();
    // Adds an entry, to be written to the file as it is unless written
    // says otherwise; its bytes' offset in the journal.
    std::uint64_t Append(int file, std::int64_t position, std::span<const std::byte> bytes,
                         bool written = true);
    // Moves the collected bytes into the journal file; err::WriteError on failure.
    void WriteOut();
    // Writes the collected bytes not yet there into the journal file, keeping
    // them in buffer_; err::WriteError on failure.
    void WriteAhead();
    std::uint64_t End() const { return bufferAt_ + buffer_.size(); }
    // Opens the journal file, creating it when asked; false when it cannot be.
    // A descriptor kept open is first checked to name the file still (another
    // opener may have removed it).
    bool OpenFile(bool create);
    [[noreturn]] void FailWrite();
    void Reset();
    // Writes the entries of the finished journal of that length into the files.
    void ApplyFromFile(std::uint64_t length);
    // Makes one of the journal's writes, joined with the writes before it
    // when they follow each other closely in one file; FinishJoined makes
    // those still waiting.
    void WriteJoined(int file, std::int64_t position, std::span<const std::byte> bytes);
    void FinishJoined();
    void FlushFiles();
    // Marks the journal done (removing it when that cannot be written).
    void MarkDone();
    std::array<std::byte, 4> CounterBytes(int file) const;
    bool SyncFolder() const;

    std::array<TFileHandler*, kFiles> files_;
    std::string path_;
    platform::UniqueFd fd_;
    bool folderSynced_ = false;  // the journal's name is on disk since fd_ was opened
    FolderSync folderSync_;
    std::function<void()> afterWritten_;
    bool collecting_ = false;
    bool started_ = false;  // an image is being made (collecting or spilled units)
    bool lost_ = false;     // spilled units were lost with a failed write
    std::size_t memoryLimit_ = 8u << 20;

    // The image being made: its bytes from bufferAt_ on are in buffer_,
    // those before it in the journal file.
    // A write's image and blocks grow to megabytes: their memory is the
    // engine's kept large buffers, so that the next write finds it in place.
    using KeptBytes = std::vector<std::byte, platform::KeptBufferAllocator<std::byte>>;
    KeptBytes buffer_;
    std::uint64_t bufferAt_ = 0;
    // The hash of the entries moved into the journal file, taken as they
    // went; a spill that writes over some of them there makes the commit
    // read them back instead.
    JournalHash movedOutHash_;
    bool movedOutHashed_ = true;
    // The bytes of buffer_ before this are in the journal file too.
    std::size_t writtenAhead_ = 0;
    // The writes the files get, in order, while every entry is still in
    // buffer_: the entries, or for pieces of a block the block whole.
    std::vector<Entry> entries_;
    // The blocks those writes give whole.
    KeptBytes blocks_;
    std::uint32_t count_ = 0;
    // Spilled units by file and position: the offset of their image.
    SpilledUnits spilled_;
    std::array<std::array<std::byte, 4>, kFiles> before_{};
    std::uint8_t openFiles_ = 0;

    // Writes into the files at once: from where, the images waiting to be
    // written (in file order, neighbours in one write), and which files were
    // written since the image began.
    struct DirectPiece {
        int file;
        std::int64_t position;
        std::size_t offset;  // in directBytes_
        std::uint32_t length;
        bool settled = true;  // started on its way to disk once written
    };
    // Keeps the bytes to be written into the file at once, in place of those
    // waiting at the same position; err::WriteError when a file cannot be written.
    void WriteDirect(int file, std::int64_t position, std::span<const std::byte> bytes,
                     bool settled = true);
    // Writes the waiting images, in file order; err::WriteError on failure.
    void WriteDirectPieces();
    static std::uint64_t UnitKey(int file, std::int64_t position) {
        return (static_cast<std::uint64_t>(file) << 56) | static_cast<std::uint64_t>(position);
    }
    std::vector<std::byte> directBytes_;
    std::vector<DirectPiece> directPieces_;
    // A settled image was written into the file at once: it is started on
    // its way to disk with the settled images before it that it follows, up
    // to a boundary that no block of the system's cache crosses (kFolioBytes),
    // so that no block the next images still fill is written early and
    // dirtied again. An image that may change again ends the stretch.
    void SettledWritten(int file, std::int64_t from, std::int64_t end);
    static constexpr std::int64_t kFolioBytes = std::int64_t{2} << 20;
    std::array<ByteRange, kFiles> settledWaiting_{};
    std::vector<ByteRange> settledDue_;
    SpilledUnits directPlaces_;         // the waiting images by file and position
    std::vector<std::byte> directRun_;  // neighbours being joined into one write
    // The journal's writes waiting to be joined: their places in one file
    // in file order, their bytes in joinedBytes_.
    struct JoinedPiece {
        std::int64_t position;
        std::size_t offset;
        std::uint32_t length;
    };
    std::vector<JoinedPiece> joined_;
    std::vector<std::byte> joinedBytes_;
    int joinedFile_ = 0;
    std::int64_t joinedEnd_ = 0;
    // With writeBack_, what the journal file and the files are given is
    // started on its way to disk a stretch at a time.
    void WrittenToJournal(std::int64_t from, std::int64_t end);
    void WrittenToFile(int file, std::int64_t from, std::int64_t end);
    bool writeBack_ = false;
    WriteBackStretch journalWriteBack_;
    std::array<WriteBackStretch, kFiles> fileWriteBack_{};
    std::array<std::int64_t, kFiles> directFrom_{kNoDirect, kNoDirect, kNoDirect};
    std::array<bool, kFiles> directWritten_{};
    static constexpr std::int64_t kNoDirect = INT64_MAX;
};

}  // namespace lks::tablestore
