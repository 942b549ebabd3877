#pragma once

// Shared helpers of the table-file tests: a stand-in for the open table and
// for the cursor, field descriptors laid out as a table creator lays them
// out, and record values written into record images.

#include "tablestore/data_file.h"
#include "tablestore/field_type.h"
#include "tablestore/stored_field_descriptor.h"
#include "tablestore/table_file_owner.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore::testing {

// The open table, with each switch a plain field.
struct FakeTableOwner : TableFileOwner {
    std::string tableName = "TEST.DAT";
    bool forceFlush = false;
    bool strict = false;
    bool transaction = false;
    bool exclusive = true;
    bool written = false;
    bool noPrimaryIndex = false;

    const std::string& TableName() const override { return tableName; }
    bool ForceBufferFlush() const override { return forceFlush; }
    bool StrictChangeDetection() const override { return strict; }
    bool TransactionActive() const override { return transaction; }
    bool Exclusive() const override { return exclusive; }
    bool ChangesWritten() const override { return written; }
    void MarkWritten() override { written = true; }
    bool NoPrimaryIndex() const override { return noPrimaryIndex; }
};

// The cursor: it reports the table changed for the next changedFetches
// operation locks, counts contiguous records as told, and keeps the repair log.
struct FakeFileCursor : TableFileCursor {
    int changedFetches = 0;
    int lockCalls = 0;
    int contiguous = 1;
    bool repair = false;
    std::vector<std::string> log;

    bool LockOperationForFetch() override {
        ++lockCalls;
        if (changedFetches == 0) return false;
        --changedFetches;
        return true;
    }
    int CountContiguous(std::uint32_t, int, int limit) override {
        return contiguous < limit ? contiguous : limit;
    }
    bool RepairMode() const override { return repair; }
    void LogRepair(std::string_view line) override { log.emplace_back(line); }
};

struct FieldSpec {
    std::string name;
    FieldType type = FieldType::None;
    int size = 0;
    FieldSubtype subtype = FieldSubtype::None;
    int scale = 0;
    bool required = false;
    std::string minValue = {};
    std::string maxValue = {};
    std::string defaultValue = {};
};

// Descriptors numbered from 1, with physical sizes and record offsets laid
// out from 9 (the auto-increment field at 5).
std::vector<StoredFieldDescriptor> MakeFields(const std::vector<FieldSpec>& definitions);

// A typical address table: ID (auto-increment), NAME, CITY, ZIP, BORN, NOTES.
std::vector<FieldSpec> AddressFields();

// Writes a field's presence byte and value into a record image.
void PutString(std::span<std::byte> image, const StoredFieldDescriptor& field,
               std::string_view text);
void PutInt32(std::span<std::byte> image, const StoredFieldDescriptor& field, std::int32_t value);
std::string GetString(std::span<const std::byte> image, const StoredFieldDescriptor& field);

// What the open table writes at the end of an operation: changed records,
// the header and the descriptors.
void WriteAll(TDataFile& file);

// Runs an engine operation and answers the code it raised, 0 for none.
int EngineCode(const std::function<void()>& action);

// Bytes of a text, and a text of bytes.
std::vector<std::byte> BytesOf(std::string_view text);
std::string TextOf(std::span<const std::byte> bytes);

}  // namespace lks::tablestore::testing
