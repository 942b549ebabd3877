// Verify and repair of a whole table: the file headers and descriptors, every
// record's record ID and BLOB chains, the free list of deleted records, and
// every index, which a repair rebuilds from the records.

#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
#include "tablestore/blob_space_check.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/progress_percent.h"
#include "tablestore/table_language.h"
#include "tablestore/value_text.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <set>

namespace lks::tablestore {
namespace {

// The local date and time in the short date and time format.
std::string NowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 become January 2024.
    // A date or time the helpers refuse counts as 0.
    const std::int32_t day =
        DateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0);
    const std::int32_t ms = TimeFromParts(local.tm_hour, local.tm_min, local.tm_sec, 0).value_or(0);
    return TimestampToText(MakeTimestamp(day, ms), TableLanguage::Ansi().Settings());
}

// The log line of a table whose files a repair cannot open for damage; none for other
// refusals (a table in use, a password not given).
std::optional<std::string> UnrepairableText(EngineErrorCode code) {
    switch (code) {
        case err::HeaderCorrupt:
        case err::ReadError:
            return "Table header or field descriptors unreadable, error cannot be fixed";
        case err::LanguageNotAvailable:
            return "Language driver of table header not available, error cannot be fixed";
        default:
            return std::nullopt;
    }
}

// A record counts as deleted only when its flag says so and its link is not its own
// number: a freed slot links to the next free one, a live record to itself.
bool IsDeleted(const TRecord& record) {
    // Record 7 with the flag set and link 12 counts as deleted; with link 7 it is live, and a
    // repair clears its flag.
    if (!record.GetDeleted()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.GetImage().data());
    return ReadInt32(bytes + kRecordNumberOffset) != static_cast<std::int32_t>(record.Number());
}

std::span<const std::uint8_t> Bytes(std::span<const std::byte> image) {
    return {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
}

}  // namespace

void TDataCursor::CheckBlobFields(std::span<std::byte> image, std::uint32_t n, bool deleted,
                                  bool verifyOnly, bool blobCheck, bool& changed,
                                  BlobSpaceCheck& space, const std::set<BlobFieldOf>& readable) {
    // A BLOB field takes 9 bytes: a flag that is 0 for null, then the chain's offset and the
    // BLOB's ID at 4 bytes each. A reference that cannot be kept is set to null by zeroing all 9.
    TBlobFile& blobs = table_->BlobFile();
    const std::string invalid = "Invalid BLOB offset into BLOB file for physical record # " +
                                std::to_string(n) + ", " +
                                (verifyOnly ? "error not fixed" : "error fixed");
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    for (const FieldDescriptor& field : table_->Layout().Fields()) {
        if (field.type != FieldType::Blob) continue;
        const auto at = static_cast<std::size_t>(field.offset);
        if (at + 9 > image.size()) continue;
        // A deleted record's chains went to the free list: its references lead nowhere.
        if (deleted) {
            // Cleared only when some byte is not zero, so that a record with nothing to clear is
            // not marked as changed.
            if (!verifyOnly &&
                std::any_of(bytes + at, bytes + at + 9, [](auto b) { return b != 0; })) {
                std::fill_n(bytes + at, 9, std::uint8_t{0});
                changed = true;
            }
            continue;
        }
        const bool isNull = bytes[at] == 0;
        std::int32_t reference = ReadInt32(bytes + at + 1);
        const std::int32_t blobId = ReadInt32(bytes + at + 5);
        // No chain to check, whatever the flag says.
        if (reference == 0) continue;
        const auto setNull = [&] {
            if (verifyOnly) return;
            std::fill_n(bytes + at, 9, std::uint8_t{0});
            changed = true;
        };
        // A null flag with a chain offset contradicts itself, and an offset below the first block
        // or beyond the next block offset leads outside the chains.
        if (isNull || reference < TBlobFile::kFirstBlock ||
            reference > blobs.GetNextBlockOffset()) {
            LogRepair(invalid);
            setNull();
            continue;
        }
        // ClaimReadableBlobs has already read this value whole and given it its blocks.
        if (readable.contains({n, field.number})) continue;
        // The chain's offset is passed for MendChain to change; 0 afterwards means nothing of the
        // value is left, so the field becomes null.
        space.MendChain(n, blobId, blobCheck, reference);
        if (!verifyOnly && reference == 0) setNull();
    }
}

// Runs before any mending so that blocks go first to values that are intact. Otherwise a damaged
// chain in record 2 that strays into blocks of record 9 could claim them just because record 2 is
// visited earlier.
void TDataCursor::ClaimReadableBlobs(BlobSpaceCheck& space, std::set<BlobFieldOf>& readable) {
    TDataFile& data = table_->DataFile();
    for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
        const auto number = static_cast<std::uint32_t>(n);
        TRecord* record = data.FetchRecord(nullptr, number, true);
        const platform::Finally release([&] { data.ReleaseRecord(record); });
        // Deleted records own no chains, so their leftover references may not claim a block.
        if (IsDeleted(*record)) continue;
        const std::span<std::byte> image = record->GetImage();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        for (const FieldDescriptor& field : table_->Layout().Fields()) {
            if (field.type != FieldType::Blob) continue;
            const auto at = static_cast<std::size_t>(field.offset);
            if (at + 9 > image.size() || bytes[at] == 0) continue;
            const std::int32_t reference = ReadInt32(bytes + at + 1);
            if (reference == 0) continue;
            if (space.ClaimReadable(number, ReadInt32(bytes + at + 5), reference))
                readable.insert({number, field.number});
        }
    }
}

void TDataCursor::SetAside(
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& records,
    BlobSpaceCheck* space) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const auto& [n, image] : records) images.push_back(image);
    // A failed copy is logged and not thrown, since the records are already deleted and the rest
    // of the repair must still run.
    try {
        const std::string name = SetAsideRecords(images);
        for (const auto& [n, image] : records)
            LogRepair("Physical record # " + std::to_string(n) + " set aside in table " + name);
    } catch (const std::exception&) {
        LogRepair("Records deleted for repeated keys could not be set aside");
    }
    // Chains are released only after the copy attempt, which may still have to read them. Without
    // a space check there are none to release.
    if (space == nullptr) return;
    for (const auto& [n, image] : records) {
        for (const FieldDescriptor& field : table_->Layout().Fields()) {
            if (field.type != FieldType::Blob) continue;
            const auto at = static_cast<std::size_t>(field.offset);
            const std::int32_t reference = ReadInt32(image.data() + at + 1);
            if (image[at] != 0 && reference != 0) space->Release(reference);
        }
    }
}

// Opens the table in repair mode and mends the headers first, because reading records depends on
// them. Passes over the records then gather repeated IDs and readable BLOB values, and a last pass
// mends each record and enters its keys. Set-aside records, the free list and the counters come at
// the end. A verification follows the same steps without rebuilding or writing.
void TDataCursor::RepairTable(bool verifyOnly, bool blobCheck) {
    RequireClosed();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    if (!verifyOnly && readOnly_) SignalEngineError(err::AccessDenied, tableName_);
    repairMode_ = true;
    // A verification opens the files for reading only: it changes no byte of them.
    const bool wasReadOnly = readOnly_;
    if (verifyOnly) readOnly_ = true;
    // Runs on each way out, so the cursor ends closed even after success. The read-only setting is
    // put back only after Close, so the files are closed in the mode they were opened in.
    const platform::Finally endRepair([&] {
        repairMode_ = false;
        try {
            Close();
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        readOnly_ = wasReadOnly;
    });
    const std::string what = verifyOnly ? "Verification of table " : "Repair of table ";
    // A failed open lets the cursor's handlers go; the log keeps its own.
    const LogHandler log = repairLog_;
    try {
        Open();
    } catch (const ELksEngineError& e) {
        // What the files say of themselves could not be read far enough to be mended.
        const std::optional<std::string> line = UnrepairableText(e.Code());
        if (line && log) {
            log(what + tableName_ + " started at " + NowText());
            log(*line);
        }
        throw;
    }
    LogRepair(what + tableName_ + " started at " + NowText());

    TDataFile& data = table_->DataFile();
    TIndexFile& index = table_->IndexFile();
    // Old keys are dropped at once, since the record loop enters the keys of live records again
    // and a unique index would refuse them as duplicates of the old ones.
    if (!verifyOnly) index.Empty();
    data.RepairHeader(this, verifyOnly);
    // The index definitions are checked against the mended fields.
    if (!verifyOnly) table_->ReloadLayout();
    index.RepairHeader([this](const std::string& line) { LogRepair(line); }, verifyOnly);
    const bool hasBlobs = table_->HasBlobFields() && table_->BlobFile().Opened();
    // Read before RepairHeader may change it; the space check below is given the head as it was
    // stored.
    const std::int32_t oldFreeListHead = hasBlobs ? table_->BlobFile().GetFreeListHead() : 0;
    if (hasBlobs && !verifyOnly) table_->BlobFile().RepairHeader(this);
    if (!verifyOnly) table_->CheckLayout();

    // The indexes to rebuild, with their keys; one whose key cannot be made is left empty.
    std::vector<std::pair<int, IndexKey>> keys;
    if (!verifyOnly) {
        for (int slot : KeyedSlots()) {
            try {
                keys.emplace_back(slot, KeyOfSlot(slot));
            } catch (const ELksEngineError&) {
            }
        }
    }
    // New record IDs start above every ID in use, so that they repeat none; a
    // record whose ID an earlier record has takes a new one.
    const std::int32_t storedLastId = data.GetLastRecordId();
    std::int32_t highestId = 0;
    std::set<std::uint32_t> repeatedIds;
    {
        // With IDs 5, 8 and 5 in records 1 to 3, only record 3 is marked and record 1 keeps its
        // ID. An ID of 0 is left to the main loop, which treats it as invalid. Deleted records
        // count as well.
        std::set<std::int32_t> ids;
        for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
            TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
            const std::int32_t id = ReadInt32(
                reinterpret_cast<const std::uint8_t*>(record->GetImage().data()) + kRecordIdOffset);
            data.ReleaseRecord(record);
            highestId = std::max(highestId, id);
            if (id != 0 && !ids.insert(id).second)
                repeatedIds.insert(static_cast<std::uint32_t>(n));
        }
        // With a stored last ID of 40 and a highest ID of 57, the counter goes to 57 here, before
        // the first call of NextRecordId in the loop below.
        if (!verifyOnly && storedLastId < highestId) data.SetLastRecordId(highestId);
    }
    // Kept apart because highestId goes on growing with the IDs given out below, while the final
    // log line is about the IDs found in the file.
    const std::int32_t highestStoredId = highestId;
    // The values that read whole keep their blocks before any chain is mended.
    std::optional<BlobSpaceCheck> space;
    std::set<BlobFieldOf> readable;
    if (hasBlobs) {
        space.emplace(table_->BlobFile(), *this, verifyOnly, oldFreeListHead);
        ClaimReadableBlobs(*space, readable);
    }
    std::vector<std::uint8_t> key(kMaxKeySize + kRecordIdKeySize);
    std::int32_t active = 0;
    // Records a unique index refuses: physical number and image.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> setAside;
    for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
        const auto number = static_cast<std::uint32_t>(n);
        TRecord* record = data.FetchRecord(nullptr, number, true);
        // Released when the iteration ends, after MarkModified, and also when an exception leaves
        // the loop.
        const platform::Finally release([&] { data.ReleaseRecord(record); });
        const std::span<std::byte> image = record->GetImage();
        auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
        bool changed = false;
        std::int32_t id = ReadInt32(bytes + kRecordIdOffset);
        const bool repeated = repeatedIds.contains(number);
        if (id == 0 || repeated) {
            LogRepair("Logical record ID for physical record # " + std::to_string(n) + " is " +
                      (repeated ? "repeated, " : "invalid, ") +
                      (verifyOnly ? "error not fixed" : "error fixed"));
            if (!verifyOnly) {
                id = data.NextRecordId();
                WriteInt32(bytes + kRecordIdOffset, id);
                changed = true;
            }
        }
        highestId = std::max(highestId, id);
        // The flag says deleted but the link is the record's own number. The record is treated as
        // live below, in a verification too, where the flag stays.
        if (record->GetDeleted() && !IsDeleted(*record)) {
            LogRepair("Deleted flag for physical record # " + std::to_string(n) + " is " +
                      (verifyOnly ? "invalid, error not fixed" : "invalid, error fixed"));
            if (!verifyOnly) {
                record->SetDeleted(false);
                changed = true;
            }
        }
        if (IsDeleted(*record)) {
            if (!verifyOnly) {
                // Freeing the slot again links it into the free list afresh, instead of relying on
                // the link it held.
                data.FreeRecord(*record);
                changed = true;
            }
            if (hasBlobs)
                CheckBlobFields(image, number, true, verifyOnly, blobCheck, changed, *space,
                                readable);
            if (!verifyOnly) PutDeletedRecordsKey(Bytes(image), number, true, true);
        } else {
            bool counted = true;
            try {
                if (hasBlobs)
                    CheckBlobFields(image, number, false, verifyOnly, blobCheck, changed, *space,
                                    readable);
                if (!verifyOnly) {
                    // The unique indexes are all searched before a key is inserted. If searching
                    // and inserting were one loop, a record refused by a second index would leave
                    // its key in the first, pointing at a deleted record.
                    for (const auto& [slot, slotKey] : keys) {
                        if (!index.GetIndexDescriptor(slot).unique) continue;
                        slotKey.BuildKey(Bytes(image), key);
                        IndexKeyWalker walker(slot, slotKey);
                        // Records are entered in physical order, so of records 3 and 9 with the
                        // same unique key, 3 stays and 9 is set aside.
                        if (IndexTree(index, walker).FindKey(key.data()))
                            SignalEngineError(err::DuplicateKey, tableName_);
                    }
                    for (const auto& [slot, slotKey] : keys) {
                        slotKey.BuildKey(Bytes(image), key);
                        IndexKeyWalker walker(slot, slotKey);
                        IndexTree(index, walker).InsertKey(key.data(), n);
                    }
                    PutDeletedRecordsKey(Bytes(image), number, false, true);
                }
            } catch (const ELksEngineError& e) {
                if (!verifyOnly && e.Code() == err::DuplicateKey) {
                    LogRepair("Error rebuilding index keys for physical record # " +
                              std::to_string(n) + ", error fixed but physical record deleted");
                    // Its values go to a table of their own; its chains stay claimed
                    // until they are copied there.
                    setAside.emplace_back(number,
                                          std::vector<std::uint8_t>(bytes, bytes + image.size()));
                    // Zeroed so that the freed slot no longer refers to chains which the set-aside
                    // copy needs.
                    if (hasBlobs) {
                        for (const FieldDescriptor& field : table_->Layout().Fields())
                            if (field.type == FieldType::Blob)
                                std::fill_n(bytes + field.offset, 9, std::uint8_t{0});
                    }
                    data.FreeRecord(*record);
                    changed = true;
                    PutDeletedRecordsKey(Bytes(image), number, true, true);
                    counted = false;
                }
            } catch (const std::exception&) {
                // Any other fault of this record is passed over.
            }
            if (counted) ++active;
        }
        // In a verification changed stays false throughout, so no record is marked for writing.
        if (changed) record->MarkModified();
        if (repairProgress_) repairProgress_(n, ProgressPercent(n, data.GetPhysicalRecordCount()));
    }
    // SetAside releases the chains of the removed records, so it has to precede the free list
    // check.
    if (!setAside.empty()) SetAside(setAside, hasBlobs ? &*space : nullptr);
    if (hasBlobs) space->CheckFreeList();
    // Counts the live records that were kept, without those set aside for repeated keys.
    if (!verifyOnly) index.SetActiveCount(active);
    // Compared with the value stored in the file, because the counter itself may have been raised
    // before the record loop.
    if (storedLastId < highestStoredId)
        LogRepair(verifyOnly ? "Invalid next available record ID (auto-increment), error not fixed"
                             : "Invalid next available record ID (auto-increment), error fixed");
    // By now highestId includes the IDs given out in the loop, so the counter ends no lower than
    // the highest ID in use.
    if (!verifyOnly && data.GetLastRecordId() < highestId) data.SetLastRecordId(highestId);
    if (!verifyOnly) table_->MarkChanged(true, true, hasBlobs);
    LogRepair(what + tableName_ + " completed at " + NowText());
}

}  // namespace lks::tablestore
