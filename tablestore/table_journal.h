#pragma once

// The redo journal of a table. One write of the table's changes (records,
// pages, blocks and headers of its three files) is first collected, then
// kept whole in "<table>.JNL" beside the files while they are written, and
// the journal is removed once they are. A writer killed half-way leaves the
// journal behind; the next user to take the write lock (or to open the
// table) writes it again, so the files hold either the old changes or the
// new ones, never part of them.
//
// Journal file, little-endian:
//   OFFSET  SIZE  MEANING
//        0     8  "LKSJRNL1"
//        8     4  uint32  entry count
//       12    12  3 x 4 bytes: the first four bytes (the change counter) each
//                 file held when the journal was made: data, index, BLOB
//       24     1  uint8   bit n set: file n was open then
//   then each entry:
//        0     1  uint8   file: 0 data, 1 index, 2 BLOB
//        1     8  int64   byte position
//        9     4  uint32  length n; 0 cuts the file at the position
//       13     n  bytes
//   and last, 8 bytes: uint64 hash of every byte before it (64-bit words
//   mixed by multiplication, then the bytes left over).
// With flushing asked for, the folder is flushed too once the journal is
// made and once it is gone, so that neither step is undone by a power loss.
// A journal whose hash fails was not finished: nothing of it reached the
// files, and it is dropped. One found when a file's counter is neither the
// one it held before nor the one the journal writes is older than what the
// files hold, and is dropped too.

#include "tablestore/file_handler.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& Path() const { return path_; }

    // From now on the open files' writes are collected instead of made.
    void Begin();
    // Ends collecting: keeps the writes in the journal (on disk first when
    // flush is set), makes them, flushes the files when asked and removes
    // the journal. err::WriteError when the journal or a file cannot be written.
    void Commit(bool flush);
    // Ends collecting and forgets what was collected.
    void Abandon();
    bool Collecting() const { return collecting_; }

    // A journal is on disk: a writer did not finish.
    bool Pending() const;
    // Writes a finished, current journal into the files, flushes them and
    // removes it; removes an unfinished or old one. True when it wrote one.
    bool Recover();
    // Removes a journal left on disk unread (its table's files are gone).
    void Discard() const { Remove(true); }

    // Puts a folder's entries on disk; false when that fails. The system's
    // unless a test watches it.
    using FolderSync = std::function<bool(const std::string& folder)>;
    void SetFolderSync(FolderSync sync) { folderSync_ = std::move(sync); }
    // Called once a journal is on disk, before the files are written; tests
    // stop a writer there to leave a finished journal behind.
    void SetAfterJournalWritten(std::function<void()> hook) { afterWritten_ = std::move(hook); }

    void Take(const TFileHandler& file, std::int64_t position,
              std::span<const std::byte> bytes) override;

  private:
    // One write, its bytes inside a journal image.
    struct Entry {
        int file;
        std::int64_t position;
        std::span<const std::byte> bytes;
    };
    // The entries of a whole journal image; nothing when it is unfinished or damaged.
    std::optional<std::vector<Entry>> Parse(std::span<const std::byte> image);
    void Apply(const std::vector<Entry>& entries, bool flush);
    std::array<std::byte, 4> CounterBytes(int file) const;
    void Remove(bool flush) const;
    bool SyncFolder() const;

    std::array<TFileHandler*, kFiles> files_;
    std::string path_;
    FolderSync folderSync_;
    std::function<void()> afterWritten_;
    bool collecting_ = false;
    // The journal being collected, written as it stands, and where each
    // entry's bytes lie in it.
    std::vector<std::byte> image_;
    struct Collected {
        int file;
        std::int64_t position;
        std::size_t at;
        std::size_t length;
    };
    std::vector<Collected> collected_;
    std::uint32_t count_ = 0;
    std::array<std::array<std::byte, 4>, kFiles> before_{};
    std::uint8_t openFiles_ = 0;
};

}  // namespace lks::tablestore
