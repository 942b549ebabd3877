#pragma once

// A table file on disk. All openers in the process share one descriptor.
// Share modes and byte-range locks are open-file-description locks, so they
// hold against other processes and, unlike flock, against other machines on a
// network file system: an opener holds the share-mode byte beyond the lock
// layout shared, an exclusive opener holds it exclusively. The lock table of
// the base class keeps openers in this process (another session's table)
// apart as well.

#include "platform/file_identity.h"
#include "platform/unique_fd.h"
#include "tablestore/abstract_file.h"

#include <optional>
#include <thread>

namespace lks::tablestore {

class TPhysicalFile : public TAbstractFile {
  public:
    using TAbstractFile::TAbstractFile;
    ~TPhysicalFile() override;

    FileKind Kind() const override { return FileKind::Disk; }
    // The descriptor while open, else -1.
    int Descriptor() const { return fd_.Get(); }

    int CreateFile() override;
    int Open() override;
    bool Close(int handle) override;
    int Rename(const std::string& newName) override;
    int Delete() override;
    std::size_t Read(int handle, std::span<std::byte> buffer) override;
    std::int64_t Write(int handle, std::span<const std::byte> bytes) override;
    bool Flush() override;
    void StartFlush(std::int64_t position, std::int64_t length) override;
    bool LockRegion(std::uint32_t first, std::uint32_t length) override;
    // One system call for each run of the bytes with no other lock of this
    // object between them, instead of one a byte.
    bool UnlockBytes(std::span<const std::uint32_t> bytes) override;
    // One lock over the whole span, then one unlock for each gap, highest
    // first: the system finds each gap at the head of this description's
    // locks, where locking each byte on its own would look through them all.
    // Once the span is locked the bytes are held: many gaps go back on a
    // thread of their own while the caller goes on, and every other lock
    // operation or close of this file first waits for it.
    bool LockBytes(std::span<const std::uint32_t> bytes) override;
    bool UnlockRegion(std::uint32_t first, std::uint32_t length) override;
    // The file on disk this object stands for (whatever the case of its
    // name); nullopt while no such file exists.
    std::optional<platform::FileIdentity> Identity() const;
    std::optional<platform::FileStamp> Stamp() const override;
    std::optional<platform::FileStamp> StampAtOpen() const override;
    // The name on disk the list found for the next Open, which then need
    // not look for it again.
    void SetPathForOpen(std::string path) { pathForOpen_ = std::move(path); }

  protected:
    std::int64_t CurrentSize() const override;

  private:
    // The name as it stands on disk (found without regard to case).
    std::string DiskPath() const;
    void CloseDescriptor();
    // Waits until the gaps of the last LockBytes are given back.
    void FinishGaps();

    platform::UniqueFd fd_;
    // The open descriptor's file.
    platform::FileIdentity identity_;
    bool deleteOnClose_ = false;
    std::string openPath_;
    std::string pathForOpen_;
    std::optional<platform::FileStamp> stampAtOpen_;
    // While this process alone may change the file (its share mode held
    // exclusively), the size it last gave or found the file; a cut to that
    // size then needs no look at the file.
    bool sizeKnowable_ = false;
    std::optional<std::int64_t> knownSize_;
    // Giving back the gaps of the last LockBytes, while joinable.
    std::thread gaps_;
};

// Moves a disk file, refusing to replace an existing one; across file systems
// it copies and removes. 0 or a negated engine code.
int MoveDiskFile(const std::string& from, const std::string& to);

}  // namespace lks::tablestore
