#pragma once

// The structural work of a cursor on whole tables: create, delete, rename,
// back up and empty a table; add and delete its indexes; sort, copy,
// optimize and restructure it; check and repair it. TDataCursor keeps these
// calls as its public seam (documented there) and hands each to a
// CursorMaintenance made for the call, which works through the cursor.

#include "tablestore/data_cursor.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lks::tablestore {

class BlobSpaceCheck;
struct SortRequest;

class CursorMaintenance {
  public:
    explicit CursorMaintenance(TDataCursor& cursor) : cursor_(cursor) {}
    CursorMaintenance(const CursorMaintenance&) = delete;
    CursorMaintenance& operator=(const CursorMaintenance&) = delete;

    // With open, a table in memory stays open on the cursor.
    void CreateTable(TableDefinition definition, bool overwrite, bool allowNoPrimary,
                     bool open = false);
    void DeleteTable();
    void RenameTable(std::string_view newName);
    void BackupTableFiles();
    void BackupIndexFile();
    void RestoreIndexFile(bool keep, bool deleteBackup);
    void EmptyTable();
    void AddPrimaryIndex(const IndexDescriptor& definition);
    void AddSecondaryIndex(const IndexDescriptor& definition);
    void DeleteIndex(std::string_view name, bool compact);
    void SortRecords(const SortRequest& request);
    void CopyTable(std::string_view newName, bool copyIndexes);
    void OptimizeTable(std::string_view indexName, bool noBackup);
    void AlterTable(TableDefinition definition, bool noBackup, bool allowNoPrimary);
    void RepairTable(bool verifyOnly, bool blobCheck);

  private:
    // Structural steps.
    FileKind FilesKind() const;
    void RequireStructureChange() const;
    std::string IndexBackupName() const;
    // Adds an index under an index-file backup: any failure restores the file.
    void AddIndex(const IndexDescriptor& definition, bool primary);
    // Inserts every active record's key into the slot; err::DuplicateKey for
    // a unique key that two records share.
    void BuildIndexKeys(int slot);
    // Restructure steps.
    TableDefinition DefinitionOfTable() const;
    void Step(TDataCursor::RebuildStep step) const;
    // Asks about a loss; false when the work must stop.
    bool DataLost(int reason, std::string_view name, bool& dontAskAgain, bool& continueWork);
    void ChangeIndexes(const TableDefinition& definition, bool noBackup, bool& stopped);
    void StoreDefinitions(const TableDefinition& definition);
    // Copies the records of the images, BLOBs included, into a new table beside this one
    // (the table's name and "_SetAside"); answers its name.
    std::string SetAsideRecords(const std::vector<std::vector<std::uint8_t>>& images);
    // Removes an active record whose key a new unique index already holds.
    void RemoveDuplicateRecord(std::uint32_t n, const std::vector<int>& keyedSlots);
    // Repair steps.
    // A BLOB field of a record: its physical record number and field number.
    using BlobFieldOf = std::pair<std::uint32_t, int>;
    void ClaimReadableBlobs(BlobSpaceCheck& space, std::set<BlobFieldOf>& readable,
                            const std::set<std::uint32_t>& freeChain);
    // Moves the records a repair deleted for repeated keys to a table of their own and
    // gives their chains back.
    void SetAside(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& records,
                  BlobSpaceCheck* space);
    void CheckBlobFields(std::span<std::byte> image, std::uint32_t n, bool deleted, bool verifyOnly,
                         bool blobCheck, bool& changed, BlobSpaceCheck& space,
                         const std::set<BlobFieldOf>& readable);
    // One pass of a repair over the records, record by record.
    struct RepairPass;
    // Finds the highest record ID and the records that repeat an earlier
    // one's; answers the highest.
    std::int32_t ScanRecordIds(RepairPass& pass);
    void RepairRecord(RepairPass& pass, std::uint32_t number);
    // Checks an active record's BLOBs and puts its keys in the indexes
    // rebuilt; false when a unique index refuses it and it was set aside.
    bool KeepActiveRecord(RepairPass& pass, TRecord& record, std::uint32_t number, bool& changed);
    // Order, range and record set start afresh on the slot, before the first record.
    void ResetOrder(int slot);

    TDataCursor& cursor_;
};

}  // namespace lks::tablestore
