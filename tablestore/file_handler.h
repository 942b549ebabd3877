#pragma once

// One opener's view of a table file: the base of the data, index and BLOB
// files. Failures are raised as engine errors named after the file.

#include "platform/file_lock.h"
#include "tablestore/abstract_file.h"
#include "tablestore/physical_file.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace lks::tablestore {

class TFileHandler;

// A changed part of a block: its offset in the block and its length.
struct BlockPiece {
    std::size_t at;
    std::size_t length;
};

// Takes the writes of files in their place, for a journal.
class WriteCapture {
  public:
    virtual ~WriteCapture() = default;
    // An empty write cuts the file at the position.
    virtual void Take(const TFileHandler& file, std::int64_t position,
                      std::span<const std::byte> bytes) = 0;
    // The changed pieces of a block at a position whose other bytes the file
    // holds already: the pieces are what must be kept, but the block may go
    // to the file whole. Each piece is taken as a write unless overridden.
    virtual void TakePieces(const TFileHandler& file, std::int64_t position,
                            std::span<const std::byte> block, std::span<const BlockPiece> pieces);
};

class TFileHandler {
  public:
    explicit TFileHandler(FileKind kind = FileKind::Disk) : kind_(kind) {}
    virtual ~TFileHandler();
    TFileHandler(const TFileHandler&) = delete;
    TFileHandler& operator=(const TFileHandler&) = delete;

    // Folder, table name and extension (in-memory files: name and extension).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    FileKind Kind() const { return kind_; }
    void SetKind(FileKind kind) { kind_ = kind; }
    bool InMemory() const { return kind_ == FileKind::Memory; }
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
    bool Temporary() const { return temporary_; }
    // The file is deleted when its last opener closes it.
    void SetTemporary(bool temporary) { temporary_ = temporary; }
    // Opened for a repair: a header shorter than its size or out of its bounds is taken as
    // far as it goes, for the repair to mend.
    bool Repairing() const { return repairing_; }
    void SetRepairing(bool repairing) { repairing_ = repairing; }
    bool ReadOnly() const { return readOnly_; }
    // Opened for reading only, whatever the file's attributes.
    void SetReadOnlyOpen(bool readOnly) { readOnlyOpen_ = readOnly; }
    bool Opened() const { return opened_; }
    TAbstractFile* FileObject() const { return file_; }
    // While open, the file's stamp (TAbstractFile::Stamp).
    std::optional<platform::FileStamp> Stamp() const {
        return file_ == nullptr ? std::nullopt : file_->Stamp();
    }
    // Right after Open, the same as Stamp, without a second look when the
    // open looked already (TAbstractFile::StampAtOpen).
    std::optional<platform::FileStamp> StampSinceOpen() const {
        if (file_ == nullptr) return std::nullopt;
        std::optional<platform::FileStamp> stamp = file_->StampAtOpen();
        return stamp ? stamp : file_->Stamp();
    }
    int Handle() const { return handle_; }

    // Nothing when already opened; err::InvalidPath when the file does not
    // exist. A shared open uses the descriptor CloseKeeping kept when the name
    // still reaches its file.
    virtual void Open();
    virtual void Close();
    // Closes the handler's open of the file; when it was the process's last
    // open of a shared, writable disk file, the descriptor stays with the
    // handler, holding no lock, for the next Open. Close or a failed Open
    // drops it.
    void CloseKeeping();
    // For a handler closed keeping its descriptor, while its name still
    // reaches the kept file: takes a lock through the descriptor at the first
    // attempt; false otherwise. UnlockKept gives back every lock taken so.
    bool TryLockKept(platform::LockKind kind, std::uint64_t first, std::uint64_t length);
    void UnlockKept();
    // Creates the file anew; it is held exclusively until it is closed.
    virtual void CreateFile();
    virtual void Delete();
    // The handler takes the new name.
    virtual void Rename(const std::string& newName);
    virtual void CopyTo(const std::string& targetName);
    // Copies the source over this open file from its first byte; the file
    // then ends where the source ends.
    virtual void CopyFrom(const std::string& sourceName);

    // Bytes read at the position; err::ReadError when fewer came and that is not allowed.
    virtual std::size_t Read(std::span<std::byte> buffer, bool allowShort = false);
    // err::WriteError when fewer bytes were written. An empty write cuts the file at the
    // position.
    virtual void Write(std::span<const std::byte> bytes);
    void Truncate() { Write({}); }
    // Writes the changed pieces of a block at a position, the rest of which
    // the file already holds; a capture may take the block whole.
    void WritePieces(std::int64_t position, std::span<const std::byte> block,
                     std::span<const BlockPiece> pieces);
    // err::WriteError when the system cannot flush.
    virtual void Flush();
    // Starts putting a written range on disk; Flush still waits for it all.
    void StartFlush(std::int64_t position, std::int64_t length);
    // Write, StartFlush and Flush of the file itself, past any capture.
    void WriteThrough(std::int64_t position, std::span<const std::byte> bytes);
    void StartFlushThrough(std::int64_t position, std::int64_t length);
    void FlushThrough();

    // An open file in memory whose writes no capture takes: its bytes are
    // read and written at a position past the handle (ReadAt, WriteAt).
    bool BytesInMemory() const {
        return kind_ == FileKind::Memory && file_ != nullptr && capture_ == nullptr;
    }
    // The bytes the file holds at the position, at most the buffer's size;
    // how many. Only where BytesInMemory.
    std::size_t ReadAt(std::int64_t position, std::span<std::byte> buffer);
    // Only where BytesInMemory.
    void WriteAt(std::int64_t position, std::span<const std::byte> bytes);

    // The new position (0 without a file object).
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    std::int64_t GetSize();
    // The file's first four bytes as a little-endian number (where every
    // table file keeps its change counter); nothing when the file is closed
    // or shorter.
    std::optional<std::uint32_t> ReadLeadingWord();

    // Locks or unlocks a byte range; false when that fails or nothing is open.
    bool LockRegion(std::uint32_t first, std::uint32_t length, bool lock);
    // Unlocks single bytes locked one by one; false when one was not held.
    bool UnlockBytes(std::span<const std::uint32_t> bytes);
    // Locks single bytes all or none (TAbstractFile::LockBytes).
    bool LockBytes(std::span<const std::uint32_t> bytes);
    bool Exists() const;

    // Keeps a seek and the following read or write together against other
    // threads using the same file object; may be entered again by one thread.
    void EnterFileLock();
    void LeaveFileLock();

    // While set, writes go to the capture and flushes do nothing; nullptr ends it.
    void SetCapture(WriteCapture* capture) { capture_ = capture; }

  private:
    [[noreturn]] void Fail(int negatedCode) const;
    void Check(int result) const;
    // Closes this handler's open; with keep, the descriptor may stay there.
    void CloseHandle(KeptDescriptor* keep);

    FileKind kind_;
    TAbstractFile* file_ = nullptr;
    std::string fileName_;
    int handle_ = 0;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool readOnlyOpen_ = false;
    bool opened_ = false;
    bool temporary_ = false;
    bool repairing_ = false;
    WriteCapture* capture_ = nullptr;
    KeptDescriptor kept_;
};

// Holds a handler's file lock for a scope (nothing while the handler is closed).
class FileLockGuard {
  public:
    explicit FileLockGuard(const TFileHandler& handler) {
        if (handler.FileObject() != nullptr)
            lock_ = std::unique_lock(handler.FileObject()->Mutex());
    }

  private:
    std::unique_lock<std::recursive_mutex> lock_;
};

}  // namespace lks::tablestore
