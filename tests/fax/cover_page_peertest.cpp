// The built-in default cover page, plain and filled, as LibreOffice reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fax/cover_page.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

// The text LibreOffice writes for an RTF file: one line per paragraph, without the BOM,
// carriage returns or trailing empty lines.
std::vector<std::string> LibreOfficeLines(const fs::path& rtf, const fs::path& folder) {
    const std::vector<std::string> args = {
        "soffice",      "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--headless",   "--norestore",
        "--convert-to", "txt:Text (encoded):UTF8",
        "--outdir",     (folder / "txt").string(),
        rtf.string()};
    // A first start on a new profile can end early; one more run then converts.
    if (testing::RunProgram(args, folder / "soffice.log") != 0) {
        // EXPECT_ rather than ASSERT_, because ASSERT_ needs a function returning void. After a
        // second failed run the code goes on and usually returns an empty list, which then fails
        // the caller's comparison too.
        EXPECT_EQ(testing::RunProgram(args, folder / "soffice.log"), 0);
    }
    // LibreOffice names its output after the input's stem, so Filled.rtf is read back from
    // txt/Filled.txt. filename() yields a new path, which leaves rtf itself unchanged.
    std::ifstream in(folder / "txt" / rtf.filename().replace_extension(".txt"), std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    // Left in place, these three bytes would stick to the first line, and "[Title]" would not
    // compare equal.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::vector<std::string> lines;
    std::istringstream split(text);
    // The stream is binary and getline removes just the "\n", so "[Title]\r" still has to lose its
    // last character. The empty() check guards back() on blank lines.
    for (std::string line; std::getline(split, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(CoverPagePeerTest, LibreOfficeOpensTheDefaultCoverPage) {
    lks::testing::ScratchFolder scratch;
    const fs::path cover = EnsureDefaultCoverPage(scratch.path() / "FaxBooks");
    const fs::path rtf = scratch.path() / "Default.rtf";
    // The stored page is called Default.cvr; the copy has the same bytes under an .rtf name.
    fs::copy_file(cover, rtf);
    // The page's last three paragraphs are empty and trimmed by LibreOfficeLines, so eleven of its
    // fourteen remain. The three blank ones after the heading are in the middle and stay.
    const std::vector<std::string> expected = {"[Title]",
                                               "Fax Cover Sheet",
                                               "",
                                               "",
                                               "",
                                               "From:\t\t[Sender]",
                                               "Our Phone:\t[Sender Phone]",
                                               "To:\t\t\t[Recipient]",
                                               "Your Phone:\t[Recipient Phone]",
                                               "Date:\t\t\t[Date]",
                                               "Time:\t\t[Time]"};
    EXPECT_EQ(LibreOfficeLines(rtf, scratch.path()), expected);
}

TEST(CoverPagePeerTest, LibreOfficeReadsAFilledCoverPage) {
    lks::testing::ScratchFolder scratch;
    richtext::TRtRTFTextIo text;
    std::istringstream in(DefaultCoverPageRtf());
    text.LoadFromStream(in);
    CoverPageData data;
    data.sender = "Zoë Post";
    // Braces delimit groups in RTF, so saving has to escape them or LibreOffice would drop them
    // from the title. The "ë" in the sender likewise tests how characters outside ASCII are
    // written.
    data.title = "Post & Partners {Ltd}";
    // A value spelled like a placeholder must reach the page as typed, not turn into "Zoë Post".
    data.recipient = "[Sender]";
    data.recipientPhone = "+1 (212) 555-0100";
    data.date = "13 December 2026";
    data.time = "21:30:00";
    data.senderPhone = "555 1234";
    FillCoverPage(text, CoverPagePlaceholders(data));
    const fs::path rtf = scratch.path() / "Filled.rtf";
    text.SaveToFile(rtf);
    const std::vector<std::string> expected = {"Post & Partners {Ltd}",
                                               "Fax Cover Sheet",
                                               "",
                                               "",
                                               "",
                                               "From:\t\tZoë Post",
                                               "Our Phone:\t555 1234",
                                               "To:\t\t\t[Sender]",
                                               "Your Phone:\t+1 (212) 555-0100",
                                               "Date:\t\t\t13 December 2026",
                                               "Time:\t\t21:30:00"};
    EXPECT_EQ(LibreOfficeLines(rtf, scratch.path()), expected);
}

}  // namespace
}  // namespace lks::fax
