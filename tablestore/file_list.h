#pragma once

// The process's list of open table files. Every opener of one file (by kind
// and by name, trimmed and without regard to case) shares one file object.
// Results are a handle or 0 for success, or a negated engine code.

#include "tablestore/abstract_file.h"
#include "tablestore/physical_file.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

class TFileList {
  public:
    // Files are copied this many bytes at a time.
    static constexpr std::size_t kCopyChunk = 65535;

    static TFileList& Instance();

    // Creates the file anew (replacing it) and holds it exclusively.
    int CreateFile(std::string_view name, FileKind kind, bool temporary, TAbstractFile*& file);
    // readOnly in: the first opener asks for reading only; out: whether the
    // file is open for reading only.
    int OpenFile(std::string_view name, FileKind kind, bool temporary, bool exclusive,
                 bool& readOnly, TAbstractFile*& file);
    // A shared open of a disk file on a descriptor kept by CloseFile
    // (TPhysicalFile::OpenKept): a handle, or 0 when the kept descriptor does
    // not serve (it is then gone) and OpenFile must open the file.
    int OpenKeptFile(std::string_view name, KeptDescriptor& kept, TAbstractFile*& file);
    // The last close of a disk file drops its object; a temporary in-memory
    // file is deleted, any other in-memory file keeps its data. With kept,
    // the last close of a shared, writable disk file keeps its descriptor
    // there, holding no lock (TPhysicalFile::KeepDescriptor).
    int CloseFile(TAbstractFile* file, FileKind kind, int handle, KeptDescriptor* kept = nullptr);
    int RenameFile(std::string_view name, FileKind kind, std::string_view newName);
    int DeleteFile(std::string_view name, FileKind kind);
    bool FileExists(std::string_view name, FileKind kind);
    // Copies the open file into a target created anew.
    int CopyFileTo(TAbstractFile* file, int handle, std::string_view targetName, FileKind kind);
    // Copies a source file over the open file from its first byte; the open
    // file ends where the copy ends.
    int CopyFileFrom(TAbstractFile* file, int handle, std::string_view sourceName, FileKind kind);

    // Takes a name that nothing holds yet: an empty disk file created with
    // O_EXCL, or an in-memory entry without handles. False when the name is
    // taken; true also when the disk file cannot be made (creating the file
    // later reports why).
    bool ReserveName(std::string_view name, FileKind kind);

    // The object of that kind and name, or nullptr.
    TAbstractFile* Find(std::string_view name, FileKind kind);
    // The same; diskPath gets the name found on disk when the search looked for it.
    TAbstractFile* Find(std::string_view name, FileKind kind, std::string& diskPath);
    int Count() const;

  private:
    TFileList() = default;
    std::unique_ptr<TAbstractFile> MakeFile(std::string_view name, FileKind kind) const;
    void Remove(TAbstractFile* file);
    int IndexOf(const TAbstractFile* file) const;
    int Copy(TAbstractFile* from, int fromHandle, TAbstractFile* to, int toHandle);

    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<TAbstractFile>> files_;
};

// TFileList::FileExists.
bool EngineFileExists(std::string_view name, FileKind kind);

// The first free name directory + prefix + counter + extension, the counter
// running from 0 and the prefix the first five digits of the thread id. The
// name is taken at once (a disk file created empty and exclusively, or an
// in-memory entry) so that no other thread or process can take it too.
std::string MakeTempTableName(std::string_view directory, std::string_view extension,
                              FileKind kind);

// The first five digits of the calling thread's id, taken once per thread.
std::string ThreadIdPrefix();

}  // namespace lks::tablestore
