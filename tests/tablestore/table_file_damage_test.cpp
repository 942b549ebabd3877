// Truncated, short and garbage table files: every fault is an engine error,
// never a crash or a read outside the file's bytes.

#include "files_support.h"
#include "table_files_support.h"
#include "tablestore/blob_buffer.h"
#include "tablestore/blob_file.h"
#include "tablestore/data_file.h"
#include "tablestore/engine_error.h"
#include "tablestore/stored_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>

namespace lks::tablestore {
namespace {

using testing::FakeTableOwner;
using testing::ScratchDir;

// A small address table with three records, the first with a 1000-byte
// value in its BLOB field.
class TableFileDamageTest : public ::testing::Test {
  protected:
    // Writes one good pair of files through the engine, closes both and keeps their bytes as
    // images. The tests damage copies of these images, so the engine that wrote the files plays no
    // part in the damage.
    void SetUp() override {
        TableCreateValues values;
        values.fields = testing::MakeFields(testing::AddressFields());
        TDataFile data(&owner_);
        data.SetFileName(DataPath());
        data.CreateTable(values);
        TBlobFile blobs(&owner_);
        blobs.SetFileName(BlobPath());
        blobs.CreateFile();
        // The vector counts from 0, so index 5 is field 6, the number UseTable asks for.
        const StoredFieldDescriptor notes = values.fields[5];
        for (int i = 0; i < 3; ++i) {
            TRecord* record = data.AllocateRecord(nullptr);
            record->SetRecordId(data.NextRecordId());
            testing::PutString(record->GetImage(), values.fields[1], "Name");
            if (i == 0) {
                TBlobBuffer buffer(blobs, nullptr);
                buffer.SetBlobId(data.NextBlobId());
                buffer.Write(0, std::vector<std::byte>(1000, std::byte{'v'}));
                buffer.Save();
                const auto image = record->GetImage();
                // The reference takes nine bytes: a presence byte, the first block's offset at +1
                // and the BLOB id at +5. It is filled in after Save, once the value has its place
                // in the BLOB file.
                image[notes.RecordOffset()] = std::byte{1};
                StoreLE(image, notes.RecordOffset() + 1u, buffer.FirstBlock());
                StoreLE(image, notes.RecordOffset() + 5u, buffer.BlobId());
            }
            record->MarkModified();
            data.ReleaseRecord(record);
        }
        testing::WriteAll(data);
        blobs.WriteChangedBlocks(false);
        blobs.WriteHeader(false, false);
        data.Close();
        blobs.Close();
        dataImage_ = testing::ReadDiskFile(DataPath());
        blobImage_ = testing::ReadDiskFile(BlobPath());
    }

    std::string DataPath() const { return dir_.File("T.DAT"); }
    std::string BlobPath() const { return dir_.File("T.BLB"); }

    // Opens the files as they now are, verifies them and reads everything a
    // cursor would read. Answers the engine error codes met, in order.
    std::vector<int> UseTable() {
        // The owner is shared by SetUp and by each later run, and MarkWritten leaves its switch
        // on, so it is reset here before the files are opened again.
        owner_.written = false;  // freshly opened
        std::vector<int> codes;
        // Records a nonzero code and answers whether the action passed. EngineCode catches engine
        // errors only, so an exception of another type leaves UseTable altogether.
        const auto step = [&](const std::function<void()>& action) {
            const int code = testing::EngineCode(action);
            if (code != 0) codes.push_back(code);
            return code == 0;
        };
        TDataFile data(&owner_);
        data.SetFileName(DataPath());
        // A table that does not open ends the run with that single code. A failed VerifyHeader
        // does not: the records are still read, so its code can be followed by one for each
        // record.
        if (!step([&] { data.Open(); })) return codes;
        step([&] { data.VerifyHeader(); });
        TBlobFile blobs(&owner_);
        blobs.SetFileName(BlobPath());
        // The block size and encryption come from the data file's header and must be set before
        // Open. The four calls are one step: the first failure skips the rest, adds one code and
        // keeps the loop below from loading BLOB values.
        const bool blobsOpen = step([&] {
            blobs.SetBlockSize(data.GetBlobBlockSize());
            blobs.SetEncrypted(data.GetEncrypted());
            blobs.Open();
            blobs.VerifyHeader();
        });
        StoredFieldDescriptor notes;
        data.GetFieldDescriptor(6, notes);
        // The cap keeps a damaged count from making the loop run for very long; a count of 0 or
        // less skips it.
        const std::int32_t count = std::min(data.GetPhysicalRecordCount(), 50);
        for (std::int32_t n = 1; n <= count; ++n) {
            step([&] {
                TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
                const auto image = record->GetImage();
                const std::size_t at = notes.RecordOffset();
                // The descriptor may itself be damaged, so its type and offset are checked before
                // the image is touched. In the intact table NOTES starts at 100 and 100 + 9 is
                // exactly the record size of 109, so the check just passes.
                const bool hasBlob =
                    notes.IsBlob() && at + 9 <= image.size() && image[at] != std::byte{0};
                std::int32_t first = 0;
                std::int32_t id = 0;
                if (hasBlob) {
                    first = LoadLE<std::int32_t>(image, at + 1);
                    id = LoadLE<std::int32_t>(image, at + 5);
                }
                // The offset and id were copied out above because the image belongs to the record
                // and is not used after its release.
                data.ReleaseRecord(record);
                if (hasBlob && blobsOpen) {
                    TBlobBuffer buffer(blobs, nullptr);
                    buffer.SetFirstBlock(first);
                    buffer.SetBlobId(id);
                    buffer.Load();
                }
            });
        }
        // Allocation runs last, so that handing out a record is also tried against the damaged
        // header.
        step([&] {
            TRecord* record = data.AllocateRecord(nullptr);
            data.ReleaseRecord(record);
        });
        return codes;
    }

    // Replaces both files in full, so no case sees what an earlier one left behind.
    void Write(const std::string& dataImage, const std::string& blobImage) {
        testing::WriteDiskFile(DataPath(), dataImage);
        testing::WriteDiskFile(BlobPath(), blobImage);
    }

    ScratchDir dir_;
    FakeTableOwner owner_;
    std::string dataImage_;
    std::string blobImage_;
};

// Takes the image by value, so the caller's copy stays whole, and stores the low byte first: 9
// becomes 09 00 00 00 and -5 becomes FB FF FF FF.
std::string WithInt32(std::string image, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return image;
}

std::string WithUInt16(std::string image, std::size_t at, std::uint16_t value) {
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>(value >> 8);
    return image;
}

TEST_F(TableFileDamageTest, EachDamageGivesItsEngineError) {
    // Records start after the 127-byte header and six descriptors of 768 bytes, at 4735. The first
    // record's NOTES reference then has its block offset at 4735 + 100 + 1 = 4836, past the
    // presence byte.
    const std::size_t records = 127 + 6 * 768;
    const std::size_t firstBlock = 512;
    struct Case {
        const char* what;
        std::string dataImage;
        std::string blobImage;
        // The codes UseTable must answer, in the order of its steps; an empty list means the
        // damage goes unnoticed.
        std::vector<int> codes;
    };
    // The code lists follow from UseTable's steps. With a next record number of 9 the table counts
    // records 1 to 8, so VerifyHeader gives one HeaderCorrupt and the eight fetches give eight
    // ReadErrors. A lone code comes from a failure that ends the run, or from one step while the
    // others pass, as with a bad BLOB reference in the first record: the other two records have no
    // BLOB value to load.
    const std::vector<Case> cases = {
        {"intact files", dataImage_, blobImage_, {}},
        {"an empty data file", "", blobImage_, {err::ReadError}},
        {"a data file shorter than its header",
         dataImage_.substr(0, 100),
         blobImage_,
         {err::ReadError}},
        {"descriptors cut short",
         dataImage_.substr(0, 127 + 768 * 2),
         blobImage_,
         {err::ReadError}},
        {"more than 1024 fields",
         WithUInt16(dataImage_, 23, 2000),
         blobImage_,
         {err::HeaderCorrupt}},
        // Each read-ahead run reaches the damaged record.
        {"a record cut short",
         dataImage_.substr(0, dataImage_.size() - 20),
         blobImage_,
         {err::HeaderCorrupt, err::ReadError, err::ReadError, err::ReadError}},
        {"more records counted than stored",
         WithInt32(dataImage_, 13, 9),
         blobImage_,
         {err::HeaderCorrupt, err::ReadError, err::ReadError, err::ReadError, err::ReadError,
          err::ReadError, err::ReadError, err::ReadError, err::ReadError}},
        {"a record size of 0", WithUInt16(dataImage_, 21, 0), blobImage_, {err::HeaderCorrupt}},
        {"a record size below the record header",
         WithUInt16(dataImage_, 21, 4),
         blobImage_,
         {err::HeaderCorrupt}},
        {"a free-list head beyond the records",
         WithInt32(dataImage_, 9, 77),
         blobImage_,
         {err::RecordBuffersCorrupt}},
        {"a negative next record number (refused at open)",
         WithInt32(dataImage_, 13, -5),
         blobImage_,
         {err::HeaderCorrupt}},
        {"a next record number of INT_MIN",
         WithInt32(dataImage_, 13, std::numeric_limits<std::int32_t>::min()),
         blobImage_,
         {err::HeaderCorrupt}},
        {"a record size of 1",
         WithUInt16(dataImage_, DataFileHeader::kRecordSize, 1),
         blobImage_,
         {err::HeaderCorrupt}},
        {"an empty BLOB file", dataImage_, "", {err::ReadError}},
        {"a BLOB file cut in the chain",
         dataImage_,
         blobImage_.substr(0, 512 + 700),
         {err::ReadError}},
        {"a BLOB block size that leaves no payload",
         WithUInt16(dataImage_, 4, 12),
         blobImage_,
         {err::HeaderCorrupt}},
        {"a BLOB reference beyond the file",
         WithInt32(dataImage_, records + 100 + 1, 1 << 30),
         blobImage_,
         {err::BlobBuffersCorrupt}},
        {"a negative BLOB reference",
         WithInt32(dataImage_, records + 100 + 1, -512),
         blobImage_,
         {err::BlobBuffersCorrupt}},
        // Blocks the chains do not reach are never read.
        {"a next-block offset beyond the file", dataImage_, WithInt32(blobImage_, 13, 1 << 24), {}},
        {"a block chain link into the header",
         dataImage_,
         WithInt32(blobImage_, firstBlock + 4, 100),
         {err::BlobBuffersCorrupt}},
        {"a block with more bytes than its payload",
         dataImage_,
         WithUInt16(blobImage_, firstBlock + 8, 60000),
         {}},
        {"a total length beyond the file",
         dataImage_,
         WithInt32(blobImage_, firstBlock + 14, 0x7FFFFFFF),
         {err::EndOfBlob}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.dataImage, c.blobImage);
        // The whole list is compared, so an extra, missing or reordered code fails too, and the
        // remaining cases still run.
        EXPECT_EQ(UseTable(), c.codes);
    }
}

TEST_F(TableFileDamageTest, RandomDamageOnlyRaisesEngineErrors) {
    // The fixed seed repeats the same sequence on each run, so a round number in a failure message
    // is enough to find its damage again.
    std::mt19937 random(20240611);
    const std::set<int> known = {
        err::ReadError,          err::HeaderCorrupt, err::RecordBuffersCorrupt,
        err::BlobBuffersCorrupt, err::WrongVersion,  err::LanguageNotAvailable,
        err::TableFull,          err::RecordChanged, err::EndOfBlob,
        err::InvalidBlobLength};
    for (int round = 0; round < 400; ++round) {
        std::string dataImage = dataImage_;
        std::string blobImage = blobImage_;
        // Even rounds damage the data file and odd ones the BLOB file; the other file stays
        // intact.
        std::string& target = round % 2 == 0 ? dataImage : blobImage;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < edits; ++i) {
            // About a third of the edits are folded into the first 140 bytes, which in the data
            // file are the 127-byte header and the start of the first descriptor. The rest write
            // 0xFF or a value from 0 to 7 at any position.
            const std::size_t at = random() % target.size();
            // Mostly small numbers and header bytes, where damage matters most.
            if (random() % 3 == 0)
                target[at % 140] = static_cast<char>(random());
            else
                target[at] = static_cast<char>(random() % 4 == 0 ? 0xFF : random() % 8);
        }
        // One round in five or so is also cut, to a length from 0 to one less than the full size.
        // This comes after the edits, whose modulo needs a target that is not empty.
        if (random() % 5 == 0) target.resize(random() % target.size());
        Write(dataImage, blobImage);
        std::vector<int> codes;
        // Engine errors raised inside a step have already become codes, so an exception that
        // arrives here is a failure of the round; the loop goes on with the next one.
        try {
            codes = UseTable();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << round << ": " << e.what();
        }
        for (int code : codes)
            EXPECT_TRUE(known.contains(code)) << "round " << round << ": " << code;
    }
}

}  // namespace
}  // namespace lks::tablestore
