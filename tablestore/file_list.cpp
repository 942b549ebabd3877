/*
 * Keeps the process's table files in one list of owned objects and runs creating, opening,
 * closing, renaming, deleting and copying against it under one recursive mutex. An open looks for
 * a listed object first and adds one only when the search finds none; the last close of a disk
 * file takes its object out again, while a lasting in-memory file stays listed with its data. The
 * list owns the objects, so a pointer handed out to a caller dangles once its entry is removed.
 * Names for temporary tables are claimed through the same list.
 */
#include "tablestore/file_list.h"

#include "platform/owner_only_file.h"
#include "platform/posix_io.h"
#include "tablestore/engine_heap.h"
#include "tablestore/file_names.h"
#include "tablestore/memory_file.h"
#include "tablestore/os_error.h"
#include "tablestore/physical_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace lks::tablestore {
namespace {

constexpr int Negated(EngineErrorCode code) {
    return -static_cast<int>(code);
}

}  // namespace

TFileList& TFileList::Instance() {
    // Built on the first call; the language guarantees that threads racing to make that call still
    // get one list.
    static TFileList list;
    return list;
}

std::unique_ptr<TAbstractFile> TFileList::MakeFile(std::string_view name, FileKind kind) const {
    if (kind == FileKind::Memory) return std::make_unique<TMemoryFile>(TrimName(name));
    return std::make_unique<TPhysicalFile>(TrimName(name));
}

TAbstractFile* TFileList::Find(std::string_view name, FileKind kind) {
    std::string diskPath;
    return Find(name, kind, diskPath);
}

// diskPath is left untouched for an in-memory file and when no disk file is listed, so a caller
// must read an empty path as "not looked up", not as "not on disk".
TAbstractFile* TFileList::Find(std::string_view name, FileKind kind, std::string& diskPath) {
    std::lock_guard lock(mutex_);
    if (kind == FileKind::Memory) {
        for (const auto& file : files_)
            if (file->Kind() == kind && SameFileName(file->Name(), name)) return file.get();
        return nullptr;
    }
    // A disk file is the file the name finds (letter case aside): names that
    // reach one file share its object, and two files never share one, even
    // when their names differ only in case.
    if (std::none_of(files_.begin(), files_.end(),
                     [](const auto& file) { return file->Kind() == FileKind::Disk; }))
        return nullptr;
    // path is another name for the caller's diskPath, not a copy; OpenFile passes the resolved
    // name on to a new object.
    const std::string& path = diskPath = DiskFileName(name);
    const std::optional<platform::FileIdentity> identity = platform::IdentityOf(path);
    for (const auto& file : files_) {
        if (file->Kind() != FileKind::Disk) continue;
        const auto& physical = static_cast<const TPhysicalFile&>(*file);
        // With a file at the path, identity alone decides, so a link and its target reach one
        // object although their names differ. Without an identity there is only text to go by, and
        // the resolved names are compared.
        if (identity) {
            if (physical.Identity() == identity) return file.get();
        } else if (DiskFileName(file->Name()) == path) {
            return file.get();
        }
    }
    return nullptr;
}

// Compares addresses and never looks into the object, so CloseFile can ask about a pointer before
// it relies on it.
int TFileList::IndexOf(const TAbstractFile* file) const {
    const auto it = std::find_if(files_.begin(), files_.end(),
                                 [file](const auto& owned) { return owned.get() == file; });
    return it == files_.end() ? -1 : static_cast<int>(it - files_.begin());
}

// Erasing the entry destroys the object, so file must not be used afterwards. A pointer that is
// not listed is ignored. The callers already hold the mutex.
void TFileList::Remove(TAbstractFile* file) {
    const int index = IndexOf(file);
    if (index >= 0) files_.erase(files_.begin() + index);
}

int TFileList::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(files_.size());
}

int TFileList::CreateFile(std::string_view name, FileKind kind, bool temporary,
                          TAbstractFile*& file) {
    std::lock_guard lock(mutex_);
    file = nullptr;
    // The path is trimmed first, then the bare name again, since cutting the folder and extension
    // can expose blanks: "dir/ .dat" leaves " ", which trims to nothing and is refused, as is
    // "dir/".
    if (TrimName(ExtractBareFileName(TrimName(name))).empty()) return Negated(err::InvalidPath);
    TAbstractFile* entry = Find(name, kind);
    // An entry without openers, such as an in-memory name taken by ReserveName, is reused rather
    // than refused.
    if (entry != nullptr && entry->OpenCount() > 0) return Negated(err::AccessDenied);
    const bool added = entry == nullptr;
    if (added) {
        files_.push_back(MakeFile(name, kind));
        entry = files_.back().get();
    }
    // The arguments are exclusive, temporary and read-only, so a created file is held exclusively
    // and is writable.
    entry->SetOpenMode(true, temporary, false);
    const int result = entry->CreateFile();
    if (result < 0) {
        // Only an entry added by this call is undone; one that was listed before stays.
        if (added) Remove(entry);
        return result;
    }
    file = entry;
    return result;
}

// There are three cases: an object with openers is shared in the mode it already has, an idle one
// takes this caller's mode, and an unlisted disk file gets a new object.
int TFileList::OpenFile(std::string_view name, FileKind kind, bool temporary, bool exclusive,
                        bool& readOnly, TAbstractFile*& file) {
    std::lock_guard lock(mutex_);
    file = nullptr;
    std::string diskPath;
    TAbstractFile* entry = Find(name, kind, diskPath);
    bool added = false;
    if (entry != nullptr && entry->OpenCount() > 0) {
        // Sharing needs both sides to agree: an exclusive holder shuts out later openers, and a
        // request for exclusive use fails while anyone has the file open. The temporary and
        // readOnly wishes of a later opener have no effect.
        if (entry->Exclusive() || exclusive) return Negated(err::AccessDenied);
    } else if (entry != nullptr) {
        entry->SetOpenMode(exclusive, temporary, readOnly);
    } else {
        // In-memory files exist only as list entries, so an unlisted one has nothing to open.
        if (kind == FileKind::Memory) return Negated(err::InvalidPath);
        files_.push_back(MakeFile(name, kind));
        entry = files_.back().get();
        entry->SetOpenMode(exclusive, temporary, readOnly);
        // Saves a second search of the folder when Find has already resolved the name. The cast
        // holds because the Memory kind returned above.
        if (!diskPath.empty()) static_cast<TPhysicalFile&>(*entry).SetPathForOpen(diskPath);
        added = true;
    }
    const int result = entry->Open();
    // An in-memory entry that was already listed survives a failed open, as removing it would lose
    // its data.
    if (result < 0) {
        // A disk file's object lives only while it has openers.
        if (added || (kind == FileKind::Disk && entry->OpenCount() == 0)) Remove(entry);
        return result;
    }
    // Reports the shared object's mode, which can differ from what this caller asked for.
    readOnly = entry->ReadOnly();
    file = entry;
    return result;
}

int TFileList::OpenKeptFile(std::string_view name, KeptDescriptor& kept, TAbstractFile*& file) {
    std::lock_guard lock(mutex_);
    file = nullptr;
    auto entry = std::make_unique<TPhysicalFile>(TrimName(name));
    const int handle = entry->OpenKept(kept);
    // Zero here tells the caller to go on to OpenFile, not that something succeeded. The new
    // object is still owned locally and dies on return.
    if (handle <= 0) return 0;
    // Another open in this process shares its object instead; the kept
    // descriptor goes, and its share byte with it (the other open holds its own).
    for (const auto& other : files_) {
        if (other->Kind() == FileKind::Disk &&
            static_cast<const TPhysicalFile&>(*other).Identity() == entry->Identity()) {
            entry->Close(handle);
            return 0;
        }
    }
    // The pointer must be taken before the move, which leaves entry null.
    file = entry.get();
    files_.push_back(std::move(entry));
    return handle;
}

int TFileList::CloseFile(TAbstractFile* file, FileKind kind, int handle, KeptDescriptor* kept) {
    std::lock_guard lock(mutex_);
    // Membership is tested before OpenCount, so the object is looked into only when the list still
    // owns it.
    if (file == nullptr || IndexOf(file) < 0 || file->OpenCount() == 0)
        return Negated(err::InvalidPath);
    if (kept != nullptr && kind == FileKind::Disk) {
        *kept = static_cast<TPhysicalFile&>(*file).KeepDescriptor(handle);
        // An open descriptor has left the object, which can then go without a Close call.
        // Otherwise the normal close below runs with the handle still in place.
        if (kept->fd.IsOpen()) {
            Remove(file);
            return 0;
        }
    }
    if (!file->Close(handle)) return Negated(err::InvalidFileHandle);
    if (file->OpenCount() > 0) return 0;
    if (kind == FileKind::Memory) {
        // DeleteFile locks the mutex again, which the recursive type allows, and its own check for
        // openers passes because the count has just reached zero.
        if (file->Temporary()) return DeleteFile(file->Name(), kind);
        return 0;
    }
    Remove(file);
    return 0;
}

int TFileList::RenameFile(std::string_view name, FileKind kind, std::string_view newName) {
    std::lock_guard lock(mutex_);
    TAbstractFile* entry = Find(name, kind);
    if (entry != nullptr) {
        if (entry->OpenCount() > 0) return Negated(err::AccessDenied);
        if (kind == FileKind::Memory) {
            // Finding the entry itself is no clash: renaming "orders" to "ORDERS" matches the same
            // object, because in-memory names compare without case.
            TAbstractFile* other = Find(newName, kind);
            // Like a disk file, an in-memory file does not replace another.
            if (other != nullptr && other != entry) return Negated(err::UnknownOsError);
        }
        return entry->Rename(TrimName(newName));
    }
    if (kind == FileKind::Memory) return Negated(err::InvalidPath);
    // A disk file nobody has open needs no list entry, so a local object does the rename and is
    // dropped.
    TPhysicalFile passing{TrimName(name)};
    return passing.Rename(TrimName(newName));
}

int TFileList::DeleteFile(std::string_view name, FileKind kind) {
    std::lock_guard lock(mutex_);
    TAbstractFile* entry = Find(name, kind);
    if (entry != nullptr) {
        if (entry->OpenCount() > 0) return Negated(err::AccessDenied);
        // The entry goes only after the delete succeeds; on failure the object stays listed.
        const int result = entry->Delete();
        if (result < 0) return result;
        Remove(entry);
        return 0;
    }
    if (kind == FileKind::Memory) return Negated(err::InvalidPath);
    TPhysicalFile passing{TrimName(name)};
    return passing.Delete();
}

bool TFileList::FileExists(std::string_view name, FileKind kind) {
    std::lock_guard lock(mutex_);
    // A listed object is enough, so a reserved in-memory name counts as existing before anyone
    // opens it.
    if (Find(name, kind) != nullptr) return true;
    if (kind == FileKind::Memory) return false;
    const std::string trimmed = TrimName(name);
    if (trimmed.empty()) return false;
    struct stat status {};
    // A folder of that name does not count as a file.
    return ::stat(DiskFileName(trimmed).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// Rewinds the source only; the target is written from its current position, so the caller must
// place it first. A read shorter than a chunk marks the end: 65536 bytes take reads of 65535 and
// 1, while 131070 bytes take two full reads and a third that returns 0.
int TFileList::Copy(TAbstractFile* from, int fromHandle, TAbstractFile* to, int toHandle) {
    EngineBuffer buffer;
    buffer.Reserve(kCopyChunk, 1);
    const std::span<std::byte> chunk = buffer.bytes().first(kCopyChunk);
    from->Seek(fromHandle, 0, SeekOrigin::Begin);
    for (;;) {
        const std::size_t count = from->Read(fromHandle, chunk);
        if (count > 0 &&
            to->Write(toHandle, chunk.first(count)) != static_cast<std::int64_t>(count))
            return Negated(err::WriteError);
        if (count < kCopyChunk) return 0;
    }
}

int TFileList::CopyFileTo(TAbstractFile* file, int handle, std::string_view targetName,
                          FileKind kind) {
    std::lock_guard lock(mutex_);
    TAbstractFile* target = nullptr;
    const int targetHandle = CreateFile(targetName, kind, false, target);
    if (targetHandle < 0) return targetHandle;
    const int copied = Copy(file, handle, target, targetHandle);
    // The target is closed even when copying failed, and the copy's error is then the one
    // reported.
    const int closed = CloseFile(target, kind, targetHandle);
    return copied < 0 ? copied : closed;
}

int TFileList::CopyFileFrom(TAbstractFile* file, int handle, std::string_view sourceName,
                            FileKind kind) {
    std::lock_guard lock(mutex_);
    bool readOnly = false;
    TAbstractFile* source = nullptr;
    // Asks for exclusive use, so a source with openers in this process is refused, which also
    // stops a file from being copied over itself.
    const int sourceHandle = OpenFile(sourceName, kind, false, true, readOnly, source);
    if (sourceHandle < 0) return sourceHandle;
    file->Seek(handle, 0, SeekOrigin::Begin);
    int result = Copy(source, sourceHandle, file, handle);
    // A shorter source must not leave the old tail behind.
    if (result == 0 && file->Write(handle, {}) < 0) result = Negated(err::WriteError);
    const int closed = CloseFile(source, kind, sourceHandle);
    return result < 0 ? result : closed;
}

bool TFileList::ReserveName(std::string_view name, FileKind kind) {
    std::lock_guard lock(mutex_);
    if (FileExists(name, kind)) return false;
    if (kind == FileKind::Memory) {
        files_.push_back(MakeFile(name, kind));
        return true;
    }
    // O_EXCL makes the check and the creation one step, so a process that makes the file after the
    // FileExists test above still wins the name.
    const platform::UniqueFd fd =
        platform::OpenPrivateFile(TrimName(name), O_WRONLY | O_EXCL | O_CLOEXEC);
    // Only EEXIST means taken. Other errors, such as a missing folder, count as success; otherwise
    // MakeTempTableName would try counter after counter without end.
    return fd.IsOpen() || errno != EEXIST;
}

bool EngineFileExists(std::string_view name, FileKind kind) {
    return TFileList::Instance().FileExists(name, kind);
}

// Long ids lose their tail: 1234567 and 1234568 both give "12345". The prefix therefore only makes
// clashes rarer, and uniqueness rests on ReserveName.
std::string ThreadIdPrefix() {
    // Asked once per thread: a query makes a name each time it runs. The
    // names are reserved, so a child process that keeps its parent's prefix
    // only takes the next free counter.
    thread_local const std::string prefix = std::to_string(::gettid()).substr(0, 5);
    return prefix;
}

// With folder "/tmp", prefix "4321" and extension ".dat" the tries are "/tmp/43210.dat",
// "/tmp/43211.dat" and so on, each claimed before it is returned. The caller must delete the file
// or entry if it ends up unused.
std::string MakeTempTableName(std::string_view directory, std::string_view extension,
                              FileKind kind) {
    const std::string stem = AddTrailingBackslash(directory) + ThreadIdPrefix();
    for (unsigned counter = 0;; ++counter) {
        std::string name = stem + std::to_string(counter) + std::string(extension);
        if (TFileList::Instance().ReserveName(name, kind)) return name;
    }
}

}  // namespace lks::tablestore
