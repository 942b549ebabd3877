#pragma once

// A file object shared by every opener of one table file in the process: its
// openers' handles with their positions, its size and its byte-range locks.
// Every operation holds the object's lock.

#include "platform/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lks::tablestore {

enum class FileKind { Disk, Memory };

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class TAbstractFile {
  public:
    explicit TAbstractFile(std::string name) : name_(std::move(name)) {}
    virtual ~TAbstractFile() = default;
    TAbstractFile(const TAbstractFile&) = delete;
    TAbstractFile& operator=(const TAbstractFile&) = delete;

    virtual FileKind Kind() const = 0;

    const std::string& Name() const { return name_; }
    int OpenCount() const;

    // How the first opener opens the object: exclusive or shared, deleted
    // when it closes (temporary), and reading only whatever the attributes.
    void SetOpenMode(bool exclusive, bool temporary, bool openReadOnly) {
        exclusive_ = exclusive;
        temporary_ = temporary;
        openReadOnly_ = openReadOnly;
    }
    bool Exclusive() const { return exclusive_; }
    bool Temporary() const { return temporary_; }
    // Open for reading only: asked for, or the file's attributes allow no more.
    bool ReadOnly() const { return readOnly_; }

    // Index of the handle's entry; -1 when unknown or nothing is open.
    int FindHandle(int handle) const;

    // Each answers a new handle, or a negated engine code.
    virtual int CreateFile();
    virtual int Open();
    // False for an unknown handle.
    virtual bool Close(int handle);
    // 0 or a negated engine code.
    virtual int Rename(const std::string& newName);
    virtual int Delete();

    // Bytes read at the handle's position, which advances by them.
    virtual std::size_t Read(int handle, std::span<std::byte> buffer);
    // Bytes written at the handle's position. An empty write sets the end of
    // the file at the position and answers 0, or -1 when that fails.
    virtual std::int64_t Write(int handle, std::span<const std::byte> bytes);
    virtual bool Flush();
    // Starts putting the bytes written in a range on disk without waiting
    // for them; a later Flush still waits for all.
    virtual void StartFlush(std::int64_t position, std::int64_t length);
    // The new position; 0 for an unknown handle.
    std::int64_t Seek(int handle, std::int64_t offset, SeekOrigin origin);

    // Fails when the range overlaps a lock held through any opener of this
    // object; unlocking needs the exact first byte and length.
    virtual bool LockRegion(std::uint32_t first, std::uint32_t length);
    virtual bool UnlockRegion(std::uint32_t first, std::uint32_t length);
    // Unlocks single bytes each locked on its own, as UnlockRegion would one
    // by one; false when one of them was not held (the others are unlocked).
    virtual bool UnlockBytes(std::span<const std::uint32_t> bytes);
    // Locks single bytes, each as LockRegion would on its own, all or none:
    // false, with nothing locked, when one of them is held anywhere. Only
    // for a caller that keeps every other user from trying these bytes
    // meanwhile: the system may see the whole span between them held for a
    // moment.
    virtual bool LockBytes(std::span<const std::uint32_t> bytes);
    int LockCount() const;

    // While open, what tells whether the file on disk changed since
    // (platform::FileStamp); nullopt for a file that has no such stamp.
    virtual std::optional<platform::FileStamp> Stamp() const { return std::nullopt; }
    // The stamp the file had when the last open opened it; nullopt when that
    // open shared a descriptor opened before, or the file has no stamp.
    virtual std::optional<platform::FileStamp> StampAtOpen() const { return std::nullopt; }

    // Lets a caller keep a seek and the following read or write together.
    std::recursive_mutex& Mutex() const { return mutex_; }

  protected:
    bool exclusive_ = false;
    bool temporary_ = false;
    bool openReadOnly_ = false;
    bool readOnlyAttribute_ = false;
    bool readOnly_ = false;

    struct HandleEntry {
        int handle;
        std::int64_t position;
    };
    struct LockEntry {
        std::int64_t first;
        std::int64_t last;
        std::int64_t length;
    };

    virtual std::int64_t CurrentSize() const { return size_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // These three are for callers that hold the mutex.
    int HandleCount() const { return static_cast<int>(handles_.size()); }
    int HandleIndex(int handle) const;
    int AddHandle();
    HandleEntry* EntryOf(int handle);
    bool Overlaps(std::int64_t first, std::int64_t length) const;
    // The held range that reaches into [first, last] and starts last; nullptr for none.
    const LockEntry* HighestLockIn(std::int64_t first, std::int64_t last) const;
    void AddLock(std::int64_t first, std::int64_t length);
    bool RemoveLock(std::int64_t first, std::int64_t length);
    void ClearLocks() { locks_.clear(); }

    mutable std::recursive_mutex mutex_;
    std::int64_t size_ = 0;

  private:
    std::string name_;
    // Held ranges by their first byte; they never overlap one another.
    std::map<std::int64_t, LockEntry> locks_;
    std::vector<HandleEntry> handles_;
    int nextHandle_ = 1;
};

}  // namespace lks::tablestore
