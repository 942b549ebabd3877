// The fax printer's link messages, the peer and spool-folder checks, and the back end's
// page images.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "fax/fax_driver_link.h"
#include "fax/fax_page_raster.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

// 257 bytes are one for the code, one for the length and 255 for the text. A single length byte
// cannot hold more than 255, so a text of 300 is cut before it is stored.
TEST(FaxLinkMessageTest, EncodesCodeLengthAndTextIn257Bytes) {
    struct Case {
        std::size_t length;
        std::size_t stored;
    };
    for (const Case c : {Case{0, 0}, Case{12, 12}, Case{255, 255}, Case{300, 255}}) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        const auto bytes = FaxLinkMessage{3, text}.Encode();
        EXPECT_EQ(bytes.size(), 257u);
        EXPECT_EQ(bytes[0], 3);
        EXPECT_EQ(bytes[1], c.stored);
        const auto back = FaxLinkMessage::Decode(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->code, 3);
        EXPECT_EQ(back->text, text.substr(0, c.stored));
    }
}

// The length byte claims 200 characters but two arrive, and decoding stops at those two. A message
// of one byte has no length byte, so nothing is returned.
TEST(FaxLinkMessageTest, DecodingKeepsToTheBytesThatArrived) {
    const std::uint8_t shortMessage[] = {1, 200, 'a', 'b'};
    const auto message = FaxLinkMessage::Decode(shortMessage);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->code, 1);
    EXPECT_EQ(message->text, "ab");
    const std::uint8_t one[] = {2};
    EXPECT_FALSE(FaxLinkMessage::Decode(one));
}

// This process creates both ends of the pair, so the peer's user is its own. A descriptor that is
// not valid gives an empty result, not a user number.
TEST(FaxLinkPeerTest, ASocketPairReportsTheOwnUser) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(PeerUid(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(PeerUid(-1));
}

// No job file is created here, so the check must also work for files that do not exist yet. The
// path through "link" looks as if it were inside the spool folder but resolves outside it, so
// comparing the path text alone would not be enough. The folder itself does not count as inside.
TEST(FaxSpoolFolderTest, OnlyNamesInsideTheFolderPass) {
    lks::testing::ScratchFolder scratch;
    const fs::path spool = scratch.path() / "spool";
    fs::create_directories(spool / "part");
    fs::create_directories(scratch.path() / "elsewhere");
    fs::create_directory_symlink(scratch.path() / "elsewhere", spool / "link");
    struct Case {
        fs::path file;
        bool inside;
    };
    const Case cases[] = {
        {spool / "job.fxf", true},
        {spool / "part" / "Current.fxf", true},
        {spool / "part" / ".." / "job.fxf", true},
        {spool, false},
        {spool / ".." / "job.fxf", false},
        {spool / "link" / "job.fxf", false},
        {scratch.path() / "elsewhere" / "job.fxf", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(IsInsideFolder(c.file, spool), c.inside);
    }
    EXPECT_FALSE(IsInsideFolder(spool / "job.fxf", scratch.path() / "missing"));
}

TEST(FaxLinkClientTest, WithoutAProgramTheJobIsRefusedWithTheReason) {
    lks::testing::ScratchFolder scratch;
    FaxLinkClient client(scratch.path());
    EXPECT_FALSE(client.JobStart("Letter"));
    EXPECT_NE(client.Error().find("not running"), std::string::npos) << client.Error();
    EXPECT_FALSE(client.JobEnd());
}

// Builds a PBM whose rows each have one black pixel. Pixels are packed with the leftmost in the
// top bit: column 100 is byte 12, mask 0x80 >> 4 = 0x08. The "# page" line makes the parser skip a
// comment.
std::string Pbm(int width, int height, int blackColumn) {
    std::string data = "P4\n# page\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        std::string row(static_cast<std::size_t>(rowBytes), '\0');
        row[static_cast<std::size_t>(blackColumn / 8)] =
            static_cast<char>(0x80 >> (blackColumn % 8));
        data += row;
    }
    return data;
}

// A column moves by half the difference to 1728, so 100 on a Letter page becomes 100 - 3 = 97.
TEST(FaxPageRasterTest, PagesAreCentredOnTheFaxLine) {
    struct Case {
        int width;
        int blackColumn;
        int faxColumn;
    };
    // Letter at 204 dpi is 1734 pixels (3 cut at each edge); A4 is 1687 (20 added left).
    for (const Case c :
         {Case{1734, 3, 0}, Case{1734, 100, 97}, Case{1687, 0, 20}, Case{1728, 1727, 1727}}) {
        SCOPED_TRACE(c.width);
        const FaxPageRaster page =
            FaxPageRaster::FromPbm(Pbm(c.width, 4, c.blackColumn), FaxResolution::Fine);
        EXPECT_EQ(page.Lines(), 4);
        for (int x = 0; x < kFaxLineWidth; ++x) EXPECT_EQ(page.Pixel(x, 2), x == c.faxColumn) << x;
    }
}

// "P4 16 3 99999" needs 2 x 3 = 6 data bytes and has five.
TEST(FaxPageRasterTest, DamagedImagesAreRefused) {
    const std::string whole = Pbm(16, 3, 0);
    for (const std::string& bad :
         {std::string("P1\n16 3\n"), std::string("P4\n16"), std::string("P4\n0 3\n"),
          std::string("P4 16 3 99999"), whole.substr(0, whole.size() - 1)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FaxPageRaster::FromPbm(bad, FaxResolution::Standard), std::runtime_error);
    }
}

}  // namespace
}  // namespace lks::fax
