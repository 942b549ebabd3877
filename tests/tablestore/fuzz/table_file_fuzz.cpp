// Opens a data file and a BLOB file made of the fuzzer's bytes, verifies
// them and reads every record and BLOB value. Anything but an engine error
// is a finding.

#include "tablestore/blob_buffer.h"
#include "tablestore/blob_file.h"
#include "tablestore/data_file.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_handler.h"
#include "tablestore/stored_bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

using namespace lks::tablestore;

// Stands in for the table that the file classes ask about their surroundings. Its answers are
// constants, so what differs between two runs is the fuzzer's bytes and nothing else.
struct ExclusiveTable : TableFileOwner {
    std::string name = "BENCH.DAT";
    const std::string& TableName() const override { return name; }
    bool ForceBufferFlush() const override { return false; }
    bool StrictChangeDetection() const override { return false; }
    bool TransactionActive() const override { return false; }
    bool Exclusive() const override { return true; }
    bool ChangesWritten() const override { return false; }
    void MarkWritten() override {}
    bool NoPrimaryIndex() const override { return false; }
};

// Closes the file again so that UseTable can open it by name. Each input reuses the same two
// names, so the run relies on CreateFile replacing what the previous input left there.
void PutMemoryFile(const std::string& name, std::span<const std::byte> bytes) {
    TFileHandler file(FileKind::Memory);
    file.SetFileName(name);
    file.CreateFile();
    if (!bytes.empty()) file.Write(bytes);
    file.Close();
}

// Turns an engine error into false, which callers may ignore. Any other exception passes through
// and ends the run.
template <typename Action>
bool Try(Action action) {
    try {
        action();
        return true;
    } catch (const ELksEngineError&) {
        return false;
    }
}

void UseTable() {
    ExclusiveTable owner;
    TDataFile data(&owner, FileKind::Memory);
    data.SetFileName("FUZZ.DAT");
    if (!Try([&] { data.Open(); })) return;
    // The result is dropped on purpose: records are read even when verification rejects the
    // header.
    Try([&] { data.VerifyHeader(); });
    TBlobFile blobs(&owner, FileKind::Memory);
    blobs.SetFileName("FUZZ.BLB");
    // The BLOB file takes its block size and encryption from the data file's header, so both are
    // set before Open. A failure at any step leaves blobsOpen false, and records are then read
    // without their BLOBs.
    const bool blobsOpen = Try([&] {
        blobs.SetBlockSize(data.GetBlobBlockSize());
        blobs.SetEncrypted(data.GetEncrypted());
        blobs.Open();
        blobs.VerifyHeader();
    });
    // The cap of 64 bounds the time one input can take, whatever count its header claims. Zero or
    // a negative count skips the loop.
    const std::int32_t count = std::min(data.GetPhysicalRecordCount(), 64);
    for (std::int32_t n = 1; n <= count; ++n) {
        Try([&] {
            TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
            const auto image = record->GetImage();
            for (const StoredFieldDescriptor& field : data.Descriptors()) {
                // A BLOB field takes nine bytes here: a flag, the first block at +1 and the ID at
                // +5. In an image of 20 bytes an offset of 11 still fits, while 12 is skipped.
                const std::size_t at = field.RecordOffset();
                if (!field.IsBlob() || !blobsOpen || at + 9 > image.size()) continue;
                if (image[at] == std::byte{0}) continue;
                TBlobBuffer buffer(blobs, nullptr);
                buffer.SetFirstBlock(LoadLE<std::int32_t>(image, at + 1));
                buffer.SetBlobId(LoadLE<std::int32_t>(image, at + 5));
                // This inner Try keeps one broken BLOB from ending the loop over the fields and
                // skipping the release of the record.
                Try([&] { buffer.Load(); });
            }
            data.ReleaseRecord(record);
        });
    }
    Try([&] { data.ReleaseRecord(data.AllocateRecord(nullptr)); });
}

}  // namespace

// The input is the data file, a 0xFF 0x00 0xFF separator, then the BLOB file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::byte> input(reinterpret_cast<const std::byte*>(bytes), size);
    std::size_t split = size;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (std::size_t i = 0; i + 2 < size; ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0x00 && bytes[i + 2] == 0xFF) {
            split = i;
            break;
        }
    }
    // With ten bytes and the separator at 4, bytes 0 to 3 become the data file and 7 to 9 the BLOB
    // file. Without a separator split stays 10, so the data file gets everything and the BLOB file
    // is empty.
    PutMemoryFile("FUZZ.DAT", input.first(split));
    PutMemoryFile("FUZZ.BLB",
                  split + 3 <= size ? input.subspan(split + 3) : std::span<const std::byte>{});
    UseTable();
    return 0;
}
