// Files written by the engine, read back by an independent reader written
// from the file layouts alone (table_file_dump.py).

#include "files_support.h"
#include "table_files_support.h"
#include "tablestore/blob_buffer.h"
#include "tablestore/blob_file.h"
#include "tablestore/data_file.h"
#include "tablestore/stored_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::FakeTableOwner;
using testing::ScratchDir;

// The status stays -1 when the reader cannot be started, so a check for 0 fails in that case as
// well. The text keeps the full output for failure messages, while values holds just its key=value
// lines.
struct Dump {
    int status = -1;
    std::string text;
    std::map<std::string, std::string> values;
};

// Runs the reader on a data file.
Dump ReadWithScript(const std::string& datPath) {
    // The quotes keep paths with spaces in one piece, and 2>&1 puts the reader's error output into
    // the same text, so a failing script shows its reason.
    const std::string command = std::string("python3 '") + LKS_TEST_SOURCE_DIR +
                                "/tests/tablestore/table_file_dump.py' '" + datPath + "' 2>&1";
    Dump dump;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return dump;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) dump.text.append(chunk, got);
    // The pipe has been read to its end by now, so the reader is not stopped halfway through its
    // output. The result is the raw wait status, which is 0 only for a normal exit with code 0.
    dump.status = ::pclose(pipe);
    std::istringstream lines(dump.text);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign, so a value may contain others. Lines without one, such
        // as error output, remain in the text alone; a repeated key keeps its last value.
        const auto at = line.find('=');
        if (at != std::string::npos) dump.values[line.substr(0, at)] = line.substr(at + 1);
    }
    return dump;
}

// Two lowercase digits for each byte, high half first, the form in which the reader prints BLOB
// values.
std::string Hex(std::span<const std::byte> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::byte b : bytes) {
        text += digits[std::to_integer<int>(b) >> 4];
        text += digits[std::to_integer<int>(b) & 15];
    }
    return text;
}

// A run of 26 values counted up from the seed and repeated, so a lost or swapped block shows in
// the comparison. The sum is taken as an int, so the ten bytes from 'z' run from 122 to 131, past
// the ASCII range; that is one reason to compare as hex.
std::vector<std::byte> Value(std::size_t length, char seed) {
    std::vector<std::byte> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::byte>(seed + static_cast<char>(i % 26));
    return bytes;
}

class TableFileLayoutTest : public ::testing::TestWithParam<bool> {
  protected:
    bool Encrypted() const { return GetParam(); }

    // The address table of the checks below, written through the engine:
    // records 1, 2 and 4 active, 3 and 5 freed; BLOB values on records 1 and
    // 4, and one on record 2 saved and freed again.
    void WriteTable() {
        TableCreateValues values;
        values.fields = testing::MakeFields(testing::AddressFields());
        values.description = "Friends";
        values.password = "Key42";
        values.encrypted = Encrypted();
        values.userMajorVersion = 2;
        values.userMinorVersion = 7;
        TDataFile data(&owner_);
        data.SetFileName(dir_.File("ADDR.DAT"));
        data.CreateTable(values);
        TBlobFile blobs(&owner_);
        blobs.SetFileName(dir_.File("ADDR.BLB"));
        // Block size and encryption are taken from the data file before the BLOB file is created,
        // so the two files agree.
        blobs.SetBlockSize(data.GetBlobBlockSize());
        blobs.SetEncrypted(data.GetEncrypted());
        blobs.CreateFile();

        const auto& f = values.fields;
        // Stores a value under the next BLOB id and puts the reference into the record's image:
        // presence byte, first block, id. The record must still be held, since its image is
        // written to.
        const auto saveNotes = [&](TRecord& record, std::span<const std::byte> value) {
            TBlobBuffer buffer(blobs, nullptr);
            buffer.SetRecordNumber(record.Number());
            buffer.SetBlobId(data.NextBlobId());
            buffer.Write(0, value);
            buffer.Save();
            const auto image = record.GetImage();
            image[f[5].RecordOffset()] = std::byte{1};
            StoreLE(image, f[5].RecordOffset() + 1u, buffer.FirstBlock());
            StoreLE(image, f[5].RecordOffset() + 5u, buffer.BlobId());
            return buffer.BlobId();
        };
        for (int i = 0; i < 5; ++i) {
            TRecord* record = data.AllocateRecord(nullptr);
            record->SetRecordId(data.NextRecordId());
            const auto image = record->GetImage();
            // Chosen by the number the engine gave the record, not by the loop counter, because
            // the expected dump is keyed by record number.
            switch (record->Number()) {
                case 1:
                    testing::PutString(image, f[1], "Ada Lovelace");
                    testing::PutString(image, f[2], "London");
                    testing::PutString(image, f[3], "NW1");
                    testing::PutInt32(image, f[4], 657000);
                    saveNotes(*record, Value(1000, 'a'));
                    break;
                case 2: {
                    testing::PutString(image, f[1], "Null City");
                    // This value uses up BLOB id 2 and is freed without a reference in the record,
                    // so NOTES stays NULL and record 4 gets id 3. Its 600 bytes need two blocks,
                    // 2048 and 2560. Once both are free, record 4's value takes 2560, and 2048 is
                    // left as the head of the free list. Record 2 must therefore be filled before
                    // record 4.
                    TBlobBuffer gone(blobs, nullptr);
                    gone.SetBlobId(data.NextBlobId());
                    gone.Write(0, Value(600, 'n'));
                    gone.Save();
                    gone.Free();
                    break;
                }
                case 4:
                    testing::PutString(image, f[1], "Zed");
                    saveNotes(*record, Value(10, 'z'));
                    break;
                default:
                    testing::PutString(image, f[1], "gone");
            }
            record->MarkModified();
            data.ReleaseRecord(record);
        }
        // The order matters: the record freed last becomes the head. Freeing 3 and then 5 gives
        // the list 5,3, where record 5 links to 3 and record 3 ends the list with 0.
        for (std::uint32_t n : {3u, 5u}) {
            TRecord* record = data.FetchRecord(nullptr, n);
            data.FreeRecord(*record);
            data.ReleaseRecord(record);
        }
        testing::WriteAll(data);
        blobs.WriteChangedBlocks(false);
        blobs.WriteHeader(false, false);
    }

    ScratchDir dir_;
    FakeTableOwner owner_;
};

TEST_P(TableFileLayoutTest, TheReaderFindsWhatTheEngineWrote) {
    WriteTable();
    const Dump dump = ReadWithScript(dir_.File("ADDR.DAT"));
    // Stops here when the reader failed, showing its output instead of a missing key.
    ASSERT_EQ(dump.status, 0) << dump.text;
    // Offsets add up from the field sizes plus a presence byte: NAME at 9 takes 1 + 41, so CITY is
    // at 51, ZIP at 83, BORN at 95 and NOTES at 100, whose nine bytes end the record at 109. A
    // block entry lists previous block, next block, bytes used, BLOB id and total length. Each
    // 512-byte block carries up to 494 bytes, so 1000 bytes split into 494, 494 and 12, with the
    // total in the first block only. The password is expected only in the encrypted table, though
    // both are given one.
    const std::map<std::string, std::string> expected = {
        // Header
        {"dat.size", std::to_string(127 + 6 * 768 + 5 * 109)},
        {"dat.well_formed", "1"},
        {"dat.layout_ok", "1"},
        {"dat.change_counter", "1"},
        {"dat.block_size_raw", "512"},
        {"dat.version", "4"},
        {"dat.free_head", "5"},
        {"dat.next_record", "6"},
        {"dat.last_record_id", "5"},
        {"dat.record_size", "109"},
        {"dat.field_count", "6"},
        {"dat.blob_fields", "1"},
        {"dat.description_length", "7"},
        {"dat.description", "Friends"},
        {"dat.encrypted", Encrypted() ? "1" : "0"},
        {"dat.password_length", Encrypted() ? "5" : "0"},
        {"dat.password", Encrypted() ? "Key42" : ""},
        {"dat.language", "0"},
        {"dat.sort", "0"},
        {"dat.user_major", "2"},
        {"dat.user_minor", "7"},
        {"dat.changed_flag", "1"},
        {"dat.last_blob_id", "3"},
        {"dat.engine_version", "21200"},
        {"dat.reserved", "000000"},
        // Descriptors
        {"field.1.name", "ID"},
        {"field.1.type", "6"},
        {"field.1.subtype", "29"},
        {"field.1.physical_size", "4"},
        {"field.1.offset", "5"},
        {"field.2.name", "NAME"},
        {"field.2.size", "40"},
        {"field.2.physical_size", "41"},
        {"field.2.offset", "9"},
        {"field.3.offset", "51"},
        {"field.4.offset", "83"},
        {"field.5.type", "2"},
        {"field.5.offset", "95"},
        {"field.6.type", "3"},
        {"field.6.subtype", "22"},
        {"field.6.physical_size", "8"},
        {"field.6.offset", "100"},
        {"field.6.number", "6"},
        {"field.6.reserved_zero", "1"},
        // Records and the free list
        {"record.1.deleted", "0"},
        {"record.1.link", "1"},
        {"record.1.id", "1"},
        {"record.1.ID", "1"},
        {"record.1.NAME", "Ada Lovelace"},
        {"record.1.CITY", "London"},
        {"record.1.ZIP", "NW1"},
        {"record.1.BORN", "657000"},
        {"record.1.NOTES", "512:1"},
        {"record.2.NAME", "Null City"},
        {"record.2.CITY", "NULL"},
        {"record.2.BORN", "NULL"},
        {"record.2.NOTES", "NULL"},
        {"record.3.deleted", "1"},
        {"record.3.link", "0"},
        {"record.4.link", "4"},
        {"record.4.NOTES", "2560:3"},
        {"record.5.deleted", "1"},
        {"record.5.link", "3"},
        {"dat.free_list", "5,3"},
        // BLOB file
        {"blb.size", "3072"},
        {"blb.version", "4"},
        {"blb.change_counter", "1"},
        {"blb.next_block", "3072"},
        {"blb.changed_flag", "1"},
        {"blb.reserved_zero", "1"},
        {"block.512", "0,1024,494,1,1000"},
        {"block.1024", "512,1536,494,1,0"},
        {"block.1536", "1024,0,12,1,0"},
        {"block.2048", "0,0,494,2,600"},
        {"block.2560", "0,0,10,3,10"},
        {"blb.free_head", "2048"},
        {"blb.free_list", "2048"},
        {"blob.1.NOTES", Hex(Value(1000, 'a'))},
        {"blob.4.NOTES", Hex(Value(10, 'z'))},
    };
    // A missing key ends the test with the whole dump, while a wrong value is noted and the loop
    // goes on, so one run lists the differing values up to there.
    for (const auto& [key, value] : expected) {
        const auto found = dump.values.find(key);
        ASSERT_NE(found, dump.values.end()) << key << "\n" << dump.text;
        EXPECT_EQ(found->second, value) << key;
    }
    // The value freed on record 2 must not turn up as a live one.
    EXPECT_EQ(dump.values.count("blob.2.NOTES"), 0u);
    if (Encrypted()) {
        // The reader gives the description both decoded and as stored; the stored form must differ
        // from the plain text here.
        EXPECT_NE(dump.values.at("dat.description_stored"), "Friends");
    }
}

// Runs the test once with false and once with true, and names the runs Plain and Encrypted instead
// of by number.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, TableFileLayoutTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

}  // namespace
}  // namespace lks::tablestore
