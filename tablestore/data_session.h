#pragma once

// One user of the engine: its directories, the table passwords it knows, its
// lock retry settings, its change-detection and flushing switches and its
// default language. A session and everything under it is used by one thread
// at a time.

#include "platform/file_identity.h"
#include "tablestore/data_directory.h"
#include "tablestore/directory_table.h"
#include "tablestore/spare_tables.h"
#include "tablestore/table_shelf.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

class TDataSession {
  public:
    // Makes a session whose directories make their table objects with the
    // factory; without one, opening or creating a table raises err::EngineNotInitialized.
    explicit TDataSession(TableFactory tableFactory = {});
    ~TDataSession();
    TDataSession(const TDataSession&) = delete;
    TDataSession& operator=(const TDataSession&) = delete;

    // Every write of changed records, pages, blocks and headers, and every cut
    // of a table file, is followed by a flush to disk.
    bool ForceBufferFlush = false;
    bool StrictChangeDetection = false;
    std::uint8_t LockRetryCount = 15;
    std::uint16_t LockWaitTime = 100;  // milliseconds
    std::uint16_t LanguageID;          // the language of the user's locale
    std::uint16_t SortID = 0;

    // The current folder when the session was made, with a trailing separator.
    const std::string& DefaultDirectory() const { return defaultDirectory_; }
    // The private folder when set, else the default folder.
    std::string GetPrivateDirectory() const;
    void SetPrivateDirectory(std::string_view directory);

    // Passwords compare exactly, letter case included.
    void AddPassword(std::string_view password);
    void RemovePassword(std::string_view password);
    void RemoveAllPasswords() { passwords_.clear(); }
    bool HasPassword(std::string_view password) const;
    int PasswordCount() const { return static_cast<int>(passwords_.size()); }

    // The session's directory for the folder, with one more reference. The
    // name "MEMORY" (any case) is the in-memory directory; an empty path is
    // the default folder; two names of one folder share one directory.
    TDataDirectory* OpenDirectory(std::string_view databaseName, std::string_view path);
    // Drops a reference; the last one frees the directory and its tables.
    // -err::AccessDenied for a directory not open in this session.
    int CloseDirectory(TDataDirectory* directory);
    int DirectoryCount() const { return static_cast<int>(directories_.size()); }

    const TableFactory& MakeTable() const { return tableFactory_; }
    // Tables closed by their last user that kept what they read for their
    // next open.
    TableShelf& Shelf() { return shelf_; }
    // Emptied temporary tables in memory kept for the next of their kind.
    SpareTables& Spares() { return spares_; }

  private:
    // The folder's universal (canonical) path.
    std::string UniversalPathOf(const std::string& folder);

    struct KnownFolder {
        std::string folder;
        std::string universal;
        platform::FileIdentity identity;
    };
    std::optional<KnownFolder> lastUniversal_;
    std::string defaultDirectory_;
    std::string privateDirectory_;
    std::vector<std::string> passwords_;
    // Before the directories: it outlives them, and their tables shelve into it.
    TableShelf shelf_;
    std::vector<std::unique_ptr<TDataDirectory>> directories_;
    TableFactory tableFactory_;
    // After the directories: its tables are open in the memory directory.
    SpareTables spares_{*this};
};

}  // namespace lks::tablestore
