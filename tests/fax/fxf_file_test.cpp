/*
 * Checks the byte layout of FXF headers, the walk from page to page, image reading and the writer.
 * Test files come from testing::WriteFxfBytes, some with bytes patched afterwards. The readers
 * report trouble as fax_code values, while FxfWriter raises EFaxError. A reader is opened, moved
 * to a page with SeekPage and drained with ReadImage; a writer puts its image writes between
 * BeginPage and EndPage and needs Finish to put the file in place.
 */
#include "fax/fxf_file.h"

#include "fax/fax_error.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace lks::fax {
namespace {

using testing::FxfPageData;

class FxfFileTest : public ::testing::Test {
  protected:
    std::string Path(std::string_view name) const { return (folder_ / name).string(); }
    // A file with two pages of 3 and 5 image bytes.
    std::string TwoPages(std::uint32_t firstPage = 64) {
        std::string path = Path("two.fxf");
        testing::WriteFxfBytes(path, {{kFxfFine, {1, 2, 3}}, {kFxfWide, {4, 5, 6, 7, 8}}},
                               firstPage);
        return path;
    }

    lks::testing::ScratchFolder folder_;
};

TEST_F(FxfFileTest, HeaderFieldsSitAtTheirOffsets) {
    FxfFileHeader header;
    header.dosDateTime = 0x5D8C8A45;
    header.stationId = "+49 30 123";
    header.pageCount = 0x0102;
    header.firstPageOffset = 0x01020304;
    const auto bytes = header.Encode();
    // Numbers are stored low byte first: 0x5D8C8A45 becomes 45 8A 8C 5D at bytes 6 to 9. Byte 10
    // holds the station id's length, 10 for "+49 30 123", and the text starts at byte 11.
    const std::array<std::uint8_t, 16> start = {'F',  'X',  'F', '1', '0', 0x1A, 0x45, 0x8A,
                                                0x8C, 0x5D, 10,  '+', '4', '9',  ' ',  '3'};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
    // A station id of twenty characters fills bytes 11 to 30, so byte 31 stays zero before the
    // page count at 32 and the first page offset at 34.
    EXPECT_EQ(bytes[31], 0);
    EXPECT_EQ(bytes[32], 0x02);
    EXPECT_EQ(bytes[33], 0x01);
    EXPECT_EQ(bytes[34], 0x04);
    EXPECT_EQ(bytes[37], 0x01);
    EXPECT_TRUE(std::all_of(bytes.begin() + 38, bytes.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(FxfFileHeader::Decode(bytes), header);

    const auto page = FxfPageHeader{0x00012345, kFxfFine | kFxfLineRecords}.Encode();
    EXPECT_EQ((std::array<std::uint8_t, 6>{page[0], page[1], page[2], page[3], page[4], page[5]}),
              (std::array<std::uint8_t, 6>{0x45, 0x23, 0x01, 0x00, 0x05, 0x00}));
}

TEST_F(FxfFileTest, StationIdLengthIsCappedAtTwentyCharacters) {
    auto bytes = FxfFileHeader{}.Encode();
    // Byte 10 is the id's length; taken at its word, 200 would run on over the page count and the
    // first page offset.
    bytes[10] = 200;
    EXPECT_EQ(FxfFileHeader::Decode(bytes).stationId.size(), 20u);
}

TEST_F(FxfFileTest, DosTimePacksLocalTimeAndZeroOutsideItsYears) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 12;
    time.tm_hour = 17;
    time.tm_min = 8;
    time.tm_sec = 59;
    // tm_year counts from 1900 and tm_mon from 0, while the packed year counts from 1980 and the
    // month from 1: 2026 gives 46 and tm_mon 11 gives 12. Seconds are kept in steps of two, so 59
    // becomes 29.
    EXPECT_EQ(PackDosDateTime(time),
              ((46u << 9 | 12u << 5 | 12u) << 16) | (17u << 11 | 8u << 5 | 29u));
    time.tm_year = 1979 - 1900;
    EXPECT_EQ(PackDosDateTime(time), 0u);
    // Seven year bits would reach 2107, so the zero for 2100 is a limit of PackDosDateTime itself
    // and not an overflow.
    time.tm_year = 2100 - 1900;
    EXPECT_EQ(PackDosDateTime(time), 0u);
}

TEST_F(FxfFileTest, EverySignatureByteIsChecked) {
    const std::string good = TwoPages();
    const auto bytes = testing::ReadBytes(good);
    for (std::size_t i = 0; i < 6; ++i) {
        auto bad = bytes;
        bad[i] ^= 0x01;
        const std::string path = Path("bad" + std::to_string(i) + ".fxf");
        testing::WriteBytes(path, bad);
        FxfFileHeader header;
        FxfPageHeader page;
        EXPECT_FALSE(IsFxfFile(path)) << i;
        EXPECT_EQ(ReadFxfHeader(path, header), fax_code::kNotFxfFile) << i;
        EXPECT_EQ(ReadFxfPageHeader(path, 1, page), fax_code::kNotFxfFile) << i;
    }
    EXPECT_TRUE(IsFxfFile(good));
}

TEST_F(FxfFileTest, ReadersReportMissingEmptyAndShortFiles) {
    FxfFileHeader header;
    FxfPageHeader page;
    EXPECT_EQ(ReadFxfHeader("", header), fax_code::kFileNotFound);
    EXPECT_EQ(ReadFxfPageHeader("", 1, page), fax_code::kFileNotFound);
    EXPECT_EQ(ReadFxfHeader(Path("missing.fxf"), header), fax_code::kFileNotFound);
    EXPECT_FALSE(IsFxfFile(Path("missing.fxf")));
    // Eight bytes hold the six signature bytes but not the whole header: IsFxfFile needs just the
    // signature, ReadFxfHeader the full length.
    testing::WriteBytes(Path("short.fxf"), {'F', 'X', 'F', '1', '0', 0x1A, 0, 0});
    EXPECT_TRUE(IsFxfFile(Path("short.fxf")));
    EXPECT_EQ(ReadFxfHeader(Path("short.fxf"), header), fax_code::kReadBeyondEnd);
    EXPECT_FALSE(IsFxfFile(folder_.path().string())) << "a folder";
}

TEST_F(FxfFileTest, PageWalkFollowsTheStoredFirstPageOffset) {
    // With 100 there is a gap between the file header and page 1, so a walk that assumed 64 would
    // read the wrong bytes.
    for (const std::uint32_t first : {64u, 100u}) {
        const std::string path = TwoPages(first);
        FxfPageHeader page;
        ASSERT_EQ(ReadFxfPageHeader(path, 2, page), 0);
        EXPECT_EQ(page, (FxfPageHeader{5, kFxfWide}));
        ASSERT_EQ(ReadFxfPageHeader(path, 1, page), 0);
        EXPECT_EQ(page, (FxfPageHeader{3, kFxfFine}));
    }
}

TEST_F(FxfFileTest, PageBeyondTheCountIsNotAnFxfFileAndPageZeroReadsNothing) {
    const std::string path = TwoPages();
    // Odd starting values show whether a call wrote to page; the last check covers both the
    // refused page 3 and page 0.
    FxfPageHeader page{77, 7};
    EXPECT_EQ(ReadFxfPageHeader(path, 3, page), fax_code::kNotFxfFile);
    EXPECT_EQ(ReadFxfPageHeader(path, 0, page), 0);
    EXPECT_EQ(page, (FxfPageHeader{77, 7}));
}

// Damaged and hostile files: every count, length and offset is checked against the file's
// real size before anything is read there.
TEST_F(FxfFileTest, DamagedLengthsAndOffsetsAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t firstPage;
        int pageCount;
        std::vector<FxfPageData> pages;
        int page;
    };
    // 0xFFFFFF00 lies 256 below 2^32, so a careless 32-bit sum on it could wrap round to a small
    // offset inside the file.
    const std::vector<Case> cases = {
        {"page count beyond the pages", 64, 3000, {{0, {1, 2}}}, 2},
        {"page count of 65535", 64, 65535, {{0, {1, 2}}}, 65535},
        {"first page beyond the end", 0xFFFFFF00u, 1, {{0, {1}}}, 1},
        {"first page inside the header", 8, 1, {}, 1},
    };
    for (const Case& c : cases) {
        const std::string path = Path("damaged.fxf");
        testing::WriteFxfBytes(path, c.pages, 64, c.pageCount);
        // The file is laid out with its pages at 64 and just the stored offset is patched, bytes
        // 34 to 37, low byte first: 0xFFFFFF00 becomes 00 FF FF FF.
        if (c.firstPage != 64) {
            auto bytes = testing::ReadBytes(path);
            for (int i = 0; i < 4; ++i)
                bytes[34 + i] = static_cast<std::uint8_t>(c.firstPage >> (8 * i));
            testing::WriteBytes(path, bytes);
        }
        FxfPageHeader page;
        const int result = ReadFxfPageHeader(path, c.page, page);
        if (std::string(c.name) == "first page inside the header") {
            // Offset 8 lands inside the header: whatever it reads, it stays within the file.
            EXPECT_TRUE(result == 0 || result == fax_code::kNotFxfFile) << c.name;
        } else {
            EXPECT_EQ(result, fax_code::kNotFxfFile) << c.name;
        }
    }
    // An image length beyond the end of the file.
    const std::string path = Path("long.fxf");
    testing::WriteFxfBytes(path, {{0, {1, 2, 3}}, {0, {4}}});
    auto bytes = testing::ReadBytes(path);
    // Byte 64 begins page 1's header, so this turns its length into 0x7FFFFFFF. Page 2 is refused
    // as well, because the way to it leads over page 1's image.
    bytes[64] = 0xFF;
    bytes[65] = 0xFF;
    bytes[66] = 0xFF;
    bytes[67] = 0x7F;
    testing::WriteBytes(path, bytes);
    FxfPageHeader page;
    EXPECT_EQ(ReadFxfPageHeader(path, 1, page), fax_code::kNotFxfFile);
    EXPECT_EQ(ReadFxfPageHeader(path, 2, page), fax_code::kNotFxfFile);
}

TEST_F(FxfFileTest, RecordsLongerThan4096BytesAreCutAndSkipped) {
    std::vector<std::uint8_t> image;
    // Appends one line record: a two-byte length, low byte first, then n fill bytes. 5000 is
    // 0x1388 and is stored as 88 13.
    auto record = [&](std::size_t n, std::uint8_t fill) {
        image.push_back(static_cast<std::uint8_t>(n));
        image.push_back(static_cast<std::uint8_t>(n >> 8));
        image.insert(image.end(), n, fill);
    };
    record(5000, 0xAA);
    record(3, 0xBB);
    record(0, 0);
    testing::WriteFxfBytes(Path("records.fxf"), {{kFxfLineRecords, image}});
    FxfReader reader;
    ASSERT_EQ(reader.Open(Path("records.fxf")), 0);
    ASSERT_EQ(reader.SeekPage(1), 0);
    // Twice the 4096 limit, so the cut comes from the reader and not from the buffer's size. The
    // remaining 904 bytes of the first record must be skipped, or the next read would take 0xAA
    // bytes for a length.
    std::vector<std::uint8_t> buffer(8192);
    EXPECT_EQ(reader.ReadImage(buffer), 4096);
    EXPECT_EQ(reader.ReadImage(buffer), 3);
    EXPECT_EQ(buffer[0], 0xBB);
    EXPECT_EQ(reader.ReadImage(buffer), 0) << "an empty record";
    EXPECT_EQ(reader.ReadImage(buffer), 0) << "the image is used up";
}

TEST_F(FxfFileTest, RecordCountBeyondTheImageIsRefused) {
    // The record claims 16 bytes where its image has 2 left. The second page puts enough bytes
    // behind it in the file, so a check against the file's end alone would miss this.
    testing::WriteFxfBytes(Path("records.fxf"),
                           {{kFxfLineRecords, {0x10, 0x00, 1, 2}},
                            {0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}});
    FxfReader reader;
    ASSERT_EQ(reader.Open(Path("records.fxf")), 0);
    ASSERT_EQ(reader.SeekPage(1), 0);
    std::vector<std::uint8_t> buffer(4096);
    EXPECT_EQ(reader.ReadImage(buffer), fax_code::kNotFxfFile);
}

// The writer's bytes against a golden file, and the golden file read back field by field.
TEST_F(FxfFileTest, WriterMatchesTheGoldenFileByteForByte) {
    const std::string path = Path("written.fxf");
    {
        // The station id and time given here are replaced by those passed to Finish, as the header
        // checks below show.
        FxfWriter writer(path, "LARKSPUR TEST", 0x5D8C8A45);
        writer.BeginPage(kFxfFine);
        writer.WriteImage(std::vector<std::uint8_t>{0x00, 0x80, 0xB2, 0x59, 0x01, 0x00});
        writer.WriteImage(std::vector<std::uint8_t>{0x00, 0x80, 0xB2, 0x59, 0x01, 0x00});
        writer.EndPage();
        writer.BeginPage(kFxfLineRecords);
        writer.WriteImage(std::vector<std::uint8_t>{0x00, 0x80, 0xB2, 0x59, 0x01, 0x00});
        writer.WriteImage(std::vector<std::uint8_t>{0x00, 0x80, 0x00, 0x08});
        writer.Finish("+1 555 0100", 0x5D8C8A46);
    }
    const std::string golden =
        std::string(LKS_TEST_SOURCE_DIR) + "/tests/fixtures/fax/two_pages.fxf";
    // With LKS_UPDATE_GOLDEN set the golden file is first replaced by the new output, so the
    // comparison after it proves nothing on that run.
    if (std::getenv("LKS_UPDATE_GOLDEN")) testing::WriteBytes(golden, testing::ReadBytes(path));
    EXPECT_EQ(testing::ReadBytes(path), testing::ReadBytes(golden));

    FxfFileHeader header;
    ASSERT_EQ(ReadFxfHeader(golden, header), 0);
    EXPECT_EQ(header.stationId, "+1 555 0100");
    EXPECT_EQ(header.dosDateTime, 0x5D8C8A46u);
    EXPECT_EQ(header.pageCount, 2);
    EXPECT_EQ(header.firstPageOffset, 64u);
    FxfPageHeader page;
    ASSERT_EQ(ReadFxfPageHeader(golden, 2, page), 0);
    EXPECT_EQ(page, (FxfPageHeader{2 + 6 + 2 + 4, kFxfLineRecords}));

    // Read back and written again, the file is the same.
    FxfReader reader;
    ASSERT_EQ(reader.Open(golden), 0);
    const std::string copy = Path("copy.fxf");
    FxfWriter writer(copy, reader.Header().stationId, reader.Header().dosDateTime);
    for (int n = 1; n <= reader.Header().pageCount; ++n) {
        ASSERT_EQ(reader.SeekPage(n), 0);
        writer.BeginPage(reader.PageHeader().flags);
        std::vector<std::uint8_t> buffer(4096);
        // Each pass copies one ReadImage result into one WriteImage call, which keeps the record
        // boundaries on page 2. A negative code ends the loop as well as 0, leaving the comparison
        // below to fail.
        for (long size; (size = reader.ReadImage(buffer)) > 0;)
            writer.WriteImage(std::span(buffer.data(), static_cast<std::size_t>(size)));
        writer.EndPage();
    }
    writer.Finish();
    EXPECT_EQ(testing::ReadBytes(copy), testing::ReadBytes(golden));
}

TEST_F(FxfFileTest, UnfinishedWriterLeavesNoFileAndKeepsTheOldOne) {
    const std::string path = Path("kept.fxf");
    testing::WriteBytes(path, {1, 2, 3});
    {
        // Leaving the block destroys the writer without Finish: the old three bytes stay, and the
        // count of one folder entry shows that no temporary file is left beside them.
        FxfWriter writer(path, "X", 0);
        writer.BeginPage(0);
        writer.WriteImage(std::vector<std::uint8_t>{0, 0x80});
    }
    EXPECT_EQ(testing::ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

// A file-size limit cuts a page's write short, in a child process of its own.
TEST_F(FxfFileTest, ShortWriteRaisesDeviceWriteError) {
    const std::string path = Path("limited.fxf");
    // The size limit and the ignored signal end with the child, so later tests are untouched.
    // SIGXFSZ has to be ignored because its default action kills the process; ignored, the write
    // fails with an error the writer can report.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit code 0 means the expected error, 2 another EFaxError code and 1 no error at all.
        // The writer is destroyed before either _exit, so the parent can check that no file
        // remains.
        try {
            FxfWriter writer(path, "", 0);
            writer.BeginPage(0);
            writer.WriteImage(std::vector<std::uint8_t>(200, 0));
        } catch (const EFaxError& error) {
            ::_exit(error.Code() == fax_code::kDeviceWriteError ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FxfFileTest, WriterInAFolderThatCannotBeWrittenRaises) {
    // Root passes permission checks, so mode 0500 would not stop it.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    ::chmod(folder_.path().c_str(), 0500);
    EXPECT_THROW(FxfWriter(Path("x.fxf"), "", 0), EFaxError);
}

TEST_F(FxfFileTest, ErrorTextsAreTheFixedOnes) {
    EXPECT_EQ(FaxErrorText(-2), "File not found");
    EXPECT_EQ(FaxErrorText(-8001), "File is not an FXF file");
    EXPECT_EQ(FaxErrorText(-100), "Attempt to read beyond end of file");
    EXPECT_EQ(FaxErrorText(-101), "Disk is full");
    EXPECT_EQ(FaxErrorText(-160), "Device write error");
    EXPECT_EQ(EFaxError(-1002).what(), std::string("Bad argument passed to function"));
    EXPECT_EQ(EFaxError(-8052).Code(), -8052);
}

}  // namespace
}  // namespace lks::fax
