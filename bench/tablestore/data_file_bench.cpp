// Appending address records to a data file and reading them back, and
// storing and loading memo values in a BLOB file.
//
// Durability: real files in /tmp on an exclusive table outside any
// transaction, written through the operating system's cache with no forced
// flush and no fsync. No peer runs beside these.

#include "tablestore/blob_buffer.h"
#include "tablestore/blob_file.h"
#include "tablestore/data_file.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/stored_bytes.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

// Measures the storage classes directly, with no session or cursor above them. AddressTable lays
// out the record, Append fills and writes a data file of them, and ExclusiveTable stands in as the
// owner that answers the file's questions about sharing, flushing and transactions. The append and
// memo benchmarks make a new owner and file object on each pass; the read benchmark builds its
// file once, untimed, and then reopens it on each pass. Each benchmark has its own scratch path
// and unlinks it after its loop.
constexpr int kRecords = 100'000;

// A table opened exclusively, outside any transaction.
struct ExclusiveTable : TableFileOwner {
    // Only the answer to TableName; the path on disk comes from SetFileName.
    std::string name = "BENCH.DAT";
    const std::string& TableName() const override { return name; }
    // Starts false and is only ever turned on, so a benchmark pass needs a new owner to start from
    // an unwritten state.
    bool written = false;
    // These fixed answers set the conditions stated at the top; changing one changes what the
    // timings mean.
    bool ForceBufferFlush() const override { return false; }
    bool StrictChangeDetection() const override { return false; }
    bool TransactionActive() const override { return false; }
    bool Exclusive() const override { return true; }
    bool ChangesWritten() const override { return written; }
    void MarkWritten() override { written = true; }
    bool NoPrimaryIndex() const override { return false; }
};

// The process id keeps two runs at the same time apart: in process 4321, READ.DAT becomes
// /tmp/lks-bench-4321-READ.DAT.
std::string Scratch(const std::string& name) {
    return "/tmp/lks-bench-" + std::to_string(::getpid()) + "-" + name;
}

// The fields of an address table, about 470 bytes a record.
TableCreateValues AddressTable() {
    std::vector<FieldDescriptor> fields;
    const auto add = [&](const char* name, FieldType type, int size = 0,
                         FieldSubtype subtype = FieldSubtype::None) {
        FieldDescriptor field;
        field.name = name;
        field.type = type;
        field.size = size;
        field.subtype = subtype;
        fields.push_back(field);
    };
    // The order of these calls matters, because Append picks fields by position. The string sizes
    // add up to 411; the other three fields and what the layout adds make up the rest of the
    // record.
    add("ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement);
    add("TITLE", FieldType::String, 10);
    add("FIRST", FieldType::String, 30);
    add("LAST", FieldType::String, 40);
    add("COMPANY", FieldType::String, 60);
    add("STREET", FieldType::String, 60);
    add("CITY", FieldType::String, 40);
    add("STATE", FieldType::String, 20);
    add("ZIP", FieldType::String, 10);
    add("COUNTRY", FieldType::String, 30);
    add("PHONE", FieldType::String, 25);
    add("FAX", FieldType::String, 25);
    add("EMAIL", FieldType::String, 60);
    add("TAG", FieldType::String, 1);
    add("LASTUSED", FieldType::Date);
    add("NOTES", FieldType::Blob, 0, FieldSubtype::Memo);
    TableCreateValues values;
    // The move gives the list away, so the stored descriptors are made from the layout's fields
    // and not from the local vector.
    const RecordLayout layout = RecordLayout::FromFields(std::move(fields));
    for (const FieldDescriptor& field : layout.Fields())
        values.fields.push_back(StoredFieldDescriptor::FromFieldDescriptor(field));
    return values;
}

// Sets the field's leading byte to 1 and copies the text behind it without a terminator. Text
// longer than the physical size less that one byte is cut. The field must have a physical size of
// at least 1, or the subtraction wraps to a huge length.
void PutText(std::span<std::byte> image, const StoredFieldDescriptor& field, const char* text) {
    image[field.RecordOffset()] = std::byte{1};
    std::memcpy(image.data() + field.RecordOffset() + 1, text,
                std::min<std::size_t>(std::strlen(text), field.PhysicalSize() - 1));
}

void Append(TDataFile& file, const TableCreateValues& values, int count) {
    for (int i = 0; i < count; ++i) {
        TRecord* record = file.AllocateRecord(nullptr);
        record->SetRecordId(file.NextRecordId());
        const auto image = record->GetImage();
        // Positions count from 0 in the order of AddressTable: 2 is FIRST, 8 is ZIP, 12 is EMAIL.
        // Fields not named here stay as AllocateRecord left them.
        PutText(image, values.fields[2], "Margaret");
        PutText(image, values.fields[3], "Hamilton-Oakes");
        PutText(image, values.fields[4], "Larkspur Mailing Supplies Ltd");
        PutText(image, values.fields[5], "1234 Meadowbrook Lane, Suite 500");
        PutText(image, values.fields[6], "Springfield");
        PutText(image, values.fields[8], "62704");
        PutText(image, values.fields[12], "margaret@example.org");
        // Marked after the last field is filled and before the record is given back, since the
        // pointer is not to be used after ReleaseRecord.
        record->MarkModified();
        file.ReleaseRecord(record);
    }
    file.WriteChangedRecords(false);
    file.WriteHeader(false, false);
    file.WriteDescriptors();
}

void BM_AppendAddressRecords(benchmark::State& state) {
    const TableCreateValues values = AddressTable();
    const std::string path = Scratch("APPEND.DAT");
    std::uint64_t written = 0;
    for (auto _ : state) {
        ExclusiveTable owner;
        TDataFile file(&owner);
        file.SetFileName(path);
        file.CreateTable(values);
        Append(file, values, kRecords);
        // Overwritten on each pass, so the counter below is the last pass's total over 100,000
        // records: 47,000,000 bytes would show as 470.
        written = file.Counts().bytesWritten;
        state.counters["record_bytes"] = file.GetRecordSize();
        file.Close();
    }
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["bytes_written_per_record"] = static_cast<double>(written) / kRecords;
}
BENCHMARK(BM_AppendAddressRecords)->Unit(benchmark::kMillisecond);

void BM_ReadBackAddressRecords(benchmark::State& state) {
    const TableCreateValues values = AddressTable();
    const std::string path = Scratch("READ.DAT");
    {
        // The scope ends the file before the loop opens the same path again. The owner is declared
        // first so that it outlives the file that points to it.
        ExclusiveTable owner;
        TDataFile file(&owner);
        file.SetFileName(path);
        file.CreateTable(values);
        Append(file, values, kRecords);
    }
    std::uint64_t reads = 0;
    for (auto _ : state) {
        ExclusiveTable owner;
        TDataFile file(&owner);
        file.SetFileName(path);
        file.Open();
        std::int64_t sum = 0;
        // Record numbers run from 1 to kRecords inclusive. Summing the IDs gives each fetch a
        // result that is used.
        for (std::uint32_t n = 1; n <= kRecords; ++n) {
            TRecord* record = file.FetchRecord(nullptr, n, true);
            sum += record->GetRecordId();
            file.ReleaseRecord(record);
        }
        benchmark::DoNotOptimize(sum);
        reads = file.Counts().reads;
    }
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["file_reads"] = static_cast<double>(reads);
}
BENCHMARK(BM_ReadBackAddressRecords)->Unit(benchmark::kMillisecond);

// Saving 2000 memo values of 1500 bytes, then loading them all.
void BM_MemoSaveAndLoad(benchmark::State& state) {
    const std::string path = Scratch("MEMO.BLB");
    const std::vector<std::byte> value(1500, std::byte{'m'});
    for (auto _ : state) {
        ExclusiveTable owner;
        TBlobFile file(&owner);
        file.SetFileName(path);
        file.CreateFile();
        // The buffers are gone after each save, so the first block is kept here: value i is at
        // index i - 1.
        std::vector<std::int32_t> firsts;
        for (int i = 1; i <= 2000; ++i) {
            TBlobBuffer buffer(file, nullptr);
            buffer.SetBlobId(i);
            buffer.Write(0, value);
            buffer.Save();
            firsts.push_back(buffer.FirstBlock());
        }
        // Written out before DropBlocks, so that the values are in the file when the second loop
        // loads them.
        file.WriteChangedBlocks(false);
        file.WriteHeader(false, false);
        file.DropBlocks();
        for (int i = 1; i <= 2000; ++i) {
            TBlobBuffer buffer(file, nullptr);
            buffer.SetFirstBlock(firsts[static_cast<std::size_t>(i - 1)]);
            buffer.SetBlobId(i);
            buffer.Load();
            // One byte is enough to use the loaded value without adding a 1500-byte copy to the
            // time.
            std::byte first{};
            benchmark::DoNotOptimize(buffer.Read(0, std::span(&first, 1)));
        }
        file.Close();
    }
    ::unlink(path.c_str());
    // One item is a save and a load together.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_MemoSaveAndLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::tablestore
