/*
 * Gives one opener access to a table file through the process-wide TFileList, which hands out a
 * shared file object and a handle for each open. Reads, writes and seeks go to that object under
 * the handle, and negative results from the list become engine errors carrying the file name.
 * While a capture is set, ordinary writes go to it and flushes do nothing; the Through methods
 * still reach the file. A seek and the transfer after it must stay together under the file
 * object's mutex when threads share the object.
 */
#include "tablestore/file_handler.h"

#include "platform/file_identity.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_list.h"
#include "tablestore/file_names.h"
#include "tablestore/memory_file.h"

#include <array>
#include <cassert>

namespace lks::tablestore {

TFileHandler::~TFileHandler() {
    // A failed close is not raised here, as an exception must not leave a destructor.
    if (handle_ != 0) TFileList::Instance().CloseFile(file_, kind_, handle_);
}

void TFileHandler::Fail(int negatedCode) const {
    // The list returns error codes negated, so -5 is raised as code 5.
    SignalEngineError(static_cast<EngineErrorCode>(-negatedCode), fileName_);
}

void TFileHandler::Check(int result) const {
    if (result < 0) Fail(result);
}

void TFileHandler::Open() {
    if (opened_) return;
    TFileList& list = TFileList::Instance();
    TAbstractFile* file = nullptr;
    if (kept_.fd.IsOpen()) {
        // The settings may have changed since CloseKeeping; a kept descriptor serves only a
        // shared, writable open of a disk file.
        const bool shared = kind_ == FileKind::Disk && !exclusive_ && !temporary_ && !readOnlyOpen_;
        const int handle = shared ? list.OpenKeptFile(fileName_, kept_, file) : 0;
        // Dropped whether or not it was used. Without a positive handle the normal open below
        // takes over.
        kept_ = {};
        if (handle > 0) {
            file_ = file;
            handle_ = handle;
            readOnly_ = false;
            opened_ = true;
            return;
        }
    }
    bool readOnly = readOnlyOpen_;
    const int handle = list.OpenFile(fileName_, kind_, temporary_, exclusive_, readOnly, file);
    // A file that is not there (or is a folder) is an invalid path, whatever the open said.
    if (handle < 0 && !list.FileExists(fileName_, kind_))
        SignalEngineError(err::InvalidPath, fileName_);
    Check(handle);
    file_ = file;
    handle_ = handle;
    readOnly_ = readOnly;
    opened_ = true;
}

void TFileHandler::Close() {
    CloseHandle(nullptr);
}

void TFileHandler::CloseKeeping() {
    CloseHandle(&kept_);
}

bool TFileHandler::TryLockKept(platform::LockKind kind, std::uint64_t first, std::uint64_t length) {
    // The name may reach another file by now, and a lock taken through the old descriptor would
    // then guard the wrong one.
    if (opened_ || !kept_.fd.IsOpen() ||
        platform::IdentityOf(TrimName(fileName_)) != kept_.identity)
        return false;
    return platform::TryLockRange(kept_.fd.Get(), kind, first, length);
}

void TFileHandler::UnlockKept() {
    if (kept_.fd.IsOpen()) platform::UnlockRange(kept_.fd.Get(), 0, 0);
}

void TFileHandler::CloseHandle(KeptDescriptor* keep) {
    kept_ = {};
    const int result =
        handle_ == 0 ? 0 : TFileList::Instance().CloseFile(file_, kind_, handle_, keep);
    // The state is cleared before the result is checked, so a failed close still leaves the
    // handler closed and the destructor does not close the handle a second time.
    file_ = nullptr;
    handle_ = 0;
    opened_ = false;
    Check(result);
}

void TFileHandler::CreateFile() {
    TAbstractFile* file = nullptr;
    const int handle = TFileList::Instance().CreateFile(fileName_, kind_, temporary_, file);
    Check(handle);
    file_ = file;
    handle_ = handle;
    readOnly_ = false;
    opened_ = true;
}

void TFileHandler::Delete() {
    kept_ = {};
    Check(TFileList::Instance().DeleteFile(fileName_, kind_));
}

void TFileHandler::Rename(const std::string& newName) {
    kept_ = {};
    // Raises on failure, so the handler keeps its old name unless the file was really renamed.
    Check(TFileList::Instance().RenameFile(fileName_, kind_, newName));
    fileName_ = newName;
}

void TFileHandler::CopyTo(const std::string& targetName) {
    if (!opened_) return;
    Check(TFileList::Instance().CopyFileTo(file_, handle_, targetName, kind_));
}

void TFileHandler::CopyFrom(const std::string& sourceName) {
    if (!opened_) return;
    Check(TFileList::Instance().CopyFileFrom(file_, handle_, sourceName, kind_));
}

void WriteCapture::TakePieces(const TFileHandler& file, std::int64_t position,
                              std::span<const std::byte> block,
                              std::span<const BlockPiece> pieces) {
    // For a block at 4096, a piece at 16 of length 4 is taken as a write of 4 bytes at 4112.
    for (const BlockPiece& piece : pieces)
        Take(file, position + static_cast<std::int64_t>(piece.at),
             block.subspan(piece.at, piece.length));
}

std::size_t TFileHandler::Read(std::span<std::byte> buffer, bool allowShort) {
    if (file_ == nullptr) SignalEngineError(err::ReadError, fileName_);
    const std::size_t count = file_->Read(handle_, buffer);
    if (count < buffer.size() && !allowShort) SignalEngineError(err::ReadError, fileName_);
    return count;
}

void TFileHandler::Write(std::span<const std::byte> bytes) {
    if (file_ == nullptr) SignalEngineError(err::WriteError, fileName_);
    if (capture_ != nullptr) {
        const std::int64_t position = Seek(0, SeekOrigin::Current);
        capture_->Take(*this, position, bytes);
        // Moves the position on as a real write would, so that the next sequential write is
        // captured right behind this one. An empty write leaves it where it was.
        Seek(position + static_cast<std::int64_t>(bytes.size()), SeekOrigin::Begin);
        return;
    }
    const std::int64_t count = file_->Write(handle_, bytes);
    if (count != static_cast<std::int64_t>(bytes.size()))
        SignalEngineError(err::WriteError, fileName_);
}

std::size_t TFileHandler::ReadAt(std::int64_t position, std::span<std::byte> buffer) {
    assert(BytesInMemory());
    // The cast holds only for the Memory kind, which is why callers must ask BytesInMemory first.
    auto& memory = static_cast<TMemoryFile&>(*file_);
    // The object's Exclusive stays as it is while this opener holds it.
    if (memory.Exclusive()) return memory.ReadAtAsSoleOpener(position, buffer);
    return memory.ReadAt(position, buffer);
}

void TFileHandler::WriteAt(std::int64_t position, std::span<const std::byte> bytes) {
    assert(BytesInMemory() && !readOnly_);
    static_cast<TMemoryFile&>(*file_).WriteAt(position, bytes);
}

void TFileHandler::WritePieces(std::int64_t position, std::span<const std::byte> block,
                               std::span<const BlockPiece> pieces) {
    if (capture_ != nullptr) {
        capture_->TakePieces(*this, position, block, pieces);
        return;
    }
    // Only the changed bytes are written, each after its own seek. No lock is taken here, so a
    // caller sharing the file object holds it around the call; the position ends behind the last
    // piece.
    for (const BlockPiece& piece : pieces) {
        Seek(position + static_cast<std::int64_t>(piece.at), SeekOrigin::Begin);
        Write(block.subspan(piece.at, piece.length));
    }
}

void TFileHandler::StartFlush(std::int64_t position, std::int64_t length) {
    // Captured bytes are not in the file yet, so there is nothing to start flushing.
    if (capture_ == nullptr && file_ != nullptr) file_->StartFlush(position, length);
}

void TFileHandler::WriteThrough(std::int64_t position, std::span<const std::byte> bytes) {
    if (file_ == nullptr) SignalEngineError(err::WriteError, fileName_);
    std::lock_guard lock(file_->Mutex());
    Seek(position, SeekOrigin::Begin);
    // Calls the file object directly, since the handler's own Write would hand the bytes to the
    // capture. The lock keeps another thread from coming between the seek and this write.
    if (file_->Write(handle_, bytes) != static_cast<std::int64_t>(bytes.size()))
        SignalEngineError(err::WriteError, fileName_);
}

void TFileHandler::StartFlushThrough(std::int64_t position, std::int64_t length) {
    if (file_ != nullptr) file_->StartFlush(position, length);
}

void TFileHandler::FlushThrough() {
    if (file_ == nullptr || !file_->Flush()) SignalEngineError(err::WriteError, fileName_);
}

void TFileHandler::Flush() {
    if (capture_ != nullptr) return;
    if (file_ == nullptr || !file_->Flush()) SignalEngineError(err::WriteError, fileName_);
}

std::int64_t TFileHandler::Seek(std::int64_t offset, SeekOrigin origin) {
    return file_ == nullptr ? 0 : file_->Seek(handle_, offset, origin);
}

std::int64_t TFileHandler::GetSize() {
    if (file_ == nullptr) return 0;
    std::lock_guard lock(file_->Mutex());
    // The size is found by seeking to the end, so the position is remembered and put back, all
    // under one lock.
    const std::int64_t position = Seek(0, SeekOrigin::Current);
    const std::int64_t size = Seek(0, SeekOrigin::End);
    Seek(position, SeekOrigin::Begin);
    return size;
}

std::optional<std::uint32_t> TFileHandler::ReadLeadingWord() {
    if (file_ == nullptr) return std::nullopt;
    std::array<std::byte, 4> bytes{};
    {
        std::lock_guard lock(file_->Mutex());
        // Unlike GetSize, this does not restore the position: after a full read it stands at 4.
        Seek(0, SeekOrigin::Begin);
        if (Read(bytes, true) != bytes.size()) return std::nullopt;
    }
    std::uint32_t word = 0;
    // The first byte is the lowest: 01 02 00 00 gives 513.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        word |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return word;
}

bool TFileHandler::LockRegion(std::uint32_t first, std::uint32_t length, bool lock) {
    if (file_ == nullptr) return false;
    return lock ? file_->LockRegion(first, length) : file_->UnlockRegion(first, length);
}

bool TFileHandler::LockBytes(std::span<const std::uint32_t> bytes) {
    if (file_ == nullptr) return false;
    return file_->LockBytes(bytes);
}

bool TFileHandler::UnlockBytes(std::span<const std::uint32_t> bytes) {
    if (file_ == nullptr) return false;
    return file_->UnlockBytes(bytes);
}

bool TFileHandler::Exists() const {
    return TFileList::Instance().FileExists(fileName_, kind_);
}

void TFileHandler::EnterFileLock() {
    // Enter and leave each look at the file object afresh, so the handler must not be opened or
    // closed between them, or the lock and unlock would no longer pair up.
    if (file_ != nullptr) file_->Mutex().lock();
}

void TFileHandler::LeaveFileLock() {
    if (file_ != nullptr) file_->Mutex().unlock();
}

}  // namespace lks::tablestore
