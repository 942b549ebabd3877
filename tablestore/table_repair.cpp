// Verify and repair of a whole table: the file headers and descriptors, every
// record's record ID and BLOB chains, the free list of deleted records, and
// every index, which a repair rebuilds from the records.

#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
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

namespace lks::tablestore {
namespace {

// The local date and time in the short date and time format.
std::string NowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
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

std::span<const std::uint8_t> Bytes(std::span<const std::byte> image) {
    return {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
}

}  // namespace

void TDataCursor::CheckBlobFields(std::span<std::byte> image, std::uint32_t n, bool deleted,
                                  bool verifyOnly, bool blobCheck, bool& changed) {
    TBlobFile& blobs = table_->BlobFile();
    const std::string invalid = "Invalid BLOB offset into BLOB file for physical record # " +
                                std::to_string(n) + ", " +
                                (verifyOnly ? "error not fixed" : "error fixed");
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    for (const FieldDescriptor& field : table_->Layout().Fields()) {
        if (field.type != FieldType::Blob) continue;
        const auto at = static_cast<std::size_t>(field.offset);
        if (at + 9 > image.size()) continue;
        const bool isNull = bytes[at] == 0;
        std::int32_t reference = ReadInt32(bytes + at + 1);
        const std::int32_t blobId = ReadInt32(bytes + at + 5);
        if (reference == 0) continue;
        const auto setNull = [&] {
            if (verifyOnly) return;
            std::fill_n(bytes + at, 9, std::uint8_t{0});
            changed = true;
        };
        if (isNull) {
            LogRepair(invalid);
            setNull();
            continue;
        }
        if (reference < TBlobFile::kFirstBlock || reference > blobs.GetNextBlockOffset()) {
            LogRepair(invalid);
            setNull();
            continue;
        }
        const std::int32_t before = reference;
        if (deleted)
            blobs.FreeChain(this, verifyOnly, blobCheck, n, blobId, reference);
        else
            blobs.CheckChain(this, verifyOnly, blobCheck, n, blobId, reference);
        if (!verifyOnly && reference != before) {
            WriteInt32(bytes + at + 1, reference);
            if (reference == 0) bytes[at] = 0;
            changed = true;
        }
    }
}

void TDataCursor::RepairTable(bool verifyOnly, bool blobCheck) {
    RequireClosed();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    if (!verifyOnly && readOnly_) SignalEngineError(err::AccessDenied, tableName_);
    repairMode_ = true;
    const platform::Finally endRepair([&] {
        repairMode_ = false;
        try {
            Close();
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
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
    if (!verifyOnly) index.Empty();
    data.RepairHeader(this, verifyOnly);
    // The index definitions are checked against the mended fields.
    if (!verifyOnly) table_->ReloadLayout();
    index.RepairHeader([this](const std::string& line) { LogRepair(line); }, verifyOnly);
    const bool hasBlobs = table_->HasBlobFields() && table_->BlobFile().Opened();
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
    // New record IDs start above every ID in use, so that they repeat none.
    const std::int32_t storedLastId = data.GetLastRecordId();
    std::int32_t highestId = 0;
    if (!verifyOnly) {
        for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
            TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
            highestId = std::max(
                highestId,
                ReadInt32(reinterpret_cast<const std::uint8_t*>(record->GetImage().data()) +
                          kRecordIdOffset));
            data.ReleaseRecord(record);
        }
        if (storedLastId < highestId) data.SetLastRecordId(highestId);
    }
    std::vector<std::uint8_t> key(kMaxKeySize + kRecordIdKeySize);
    std::int32_t active = 0;
    for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
        const auto number = static_cast<std::uint32_t>(n);
        TRecord* record = data.FetchRecord(nullptr, number, true);
        const platform::Finally release([&] { data.ReleaseRecord(record); });
        const std::span<std::byte> image = record->GetImage();
        auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
        bool changed = false;
        std::int32_t id = ReadInt32(bytes + kRecordIdOffset);
        if (id == 0) {
            LogRepair("Logical record ID for physical record # " + std::to_string(n) + " is " +
                      (verifyOnly ? "invalid, error not fixed" : "invalid, error fixed"));
            if (!verifyOnly) {
                id = data.NextRecordId();
                WriteInt32(bytes + kRecordIdOffset, id);
                changed = true;
            }
        }
        highestId = std::max(highestId, id);
        if (record->GetDeleted()) {
            if (!verifyOnly) {
                data.FreeRecord(*record);
                changed = true;
            }
            if (hasBlobs) {
                try {
                    CheckBlobFields(image, number, true, verifyOnly, blobCheck, changed);
                } catch (const ELksEngineError&) {
                }
            }
            if (!verifyOnly) PutDeletedRecordsKey(Bytes(image), number, true, true);
        } else {
            bool counted = true;
            try {
                if (hasBlobs) CheckBlobFields(image, number, false, verifyOnly, blobCheck, changed);
                if (!verifyOnly) {
                    for (const auto& [slot, slotKey] : keys) {
                        if (!index.GetIndexDescriptor(slot).unique) continue;
                        slotKey.BuildKey(Bytes(image), key);
                        IndexKeyWalker walker(slot, slotKey);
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
                    if (hasBlobs) {
                        for (const FieldDescriptor& field : table_->Layout().Fields()) {
                            if (field.type != FieldType::Blob) continue;
                            const auto at = static_cast<std::size_t>(field.offset);
                            std::int32_t reference = ReadInt32(bytes + at + 1);
                            if (bytes[at] != 0 && reference != 0) {
                                try {
                                    table_->BlobFile().FreeChain(this, false, true, number,
                                                                 ReadInt32(bytes + at + 5),
                                                                 reference);
                                } catch (const ELksEngineError&) {
                                }
                            }
                            std::fill_n(bytes + at, 9, std::uint8_t{0});
                        }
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
        if (changed) record->MarkModified();
        if (repairProgress_) repairProgress_(n, ProgressPercent(n, data.GetPhysicalRecordCount()));
    }
    if (!verifyOnly) index.SetActiveCount(active);
    if (storedLastId < highestId) {
        LogRepair(verifyOnly ? "Invalid next available record ID (auto-increment), error not fixed"
                             : "Invalid next available record ID (auto-increment), error fixed");
        if (!verifyOnly) data.SetLastRecordId(highestId);
    }
    if (!verifyOnly) table_->MarkChanged(true, true, hasBlobs);
    LogRepair(what + tableName_ + " completed at " + NowText());
}

}  // namespace lks::tablestore
