// The pages of documents LibreOffice wrote: our layout of each, with the installed Liberation
// fonts measured through Qt, has as many pages as LibreOffice prints of the same RTF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/qt_font_metrics.h"
#include "richtext/editor/text_paint.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_document/corpus_support.h"
#include "tests/richtext_document/libreoffice_support.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

int PdfPages(const fs::path& pdf) {
    const std::string info = testing::ProgramOutput({"pdfinfo", pdf.string()});
    std::smatch m;
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

TEST(RtfPages, OurPageCountIsLibreOfficesForWhatTheLayoutLaysOut) {
    lks::testing::TestApplication();
    testing::LibreOffice office;
    const fs::path& dir = office.Folder();
    std::vector<testing::CorpusSource> laidOut;
    for (testing::CorpusSource& s : testing::OfficeCorpus())
        if (s.NotLaidOut.empty()) laidOut.push_back(std::move(s));
    ASSERT_GE(laidOut.size(), 5u);
    const std::vector<fs::path> sources = testing::WriteCorpus(laidOut, dir / "src");
    ASSERT_EQ(office.ConvertCached(sources, "rtf", dir / "rtf"), 0);
    std::vector<fs::path> rtfs;
    for (const fs::path& s : sources)
        rtfs.push_back(dir / "rtf" / s.filename().replace_extension(".rtf"));
    ASSERT_EQ(office.ConvertCached(rtfs, "pdf", dir / "pdf"), 0);

    platform::QtFontMetrics metrics;
    int pages = 0;
    for (const fs::path& rtf : rtfs) {
        SCOPED_TRACE(rtf.filename().string());
        TRtRTFTextPaint text;
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        std::istringstream in(testing::ReadFile(rtf));
        text.LoadFromStream(in);
        text.UpdatePageMetrics(false);
        text.FormatAll();
        text.Paginate();
        const int printed = PdfPages(dir / "pdf" / rtf.filename().replace_extension(".pdf"));
        EXPECT_EQ(text.PageCount(), printed);
        pages += printed;
    }
    // The long letter and the page break make documents of several pages.
    EXPECT_GE(pages, static_cast<int>(rtfs.size()) + 2);
}

// Lines that fill a page with the note of a starred mark at its foot, and one line more:
// LibreOffice ends each paragraph of its RTF with "par", the last one too, and the page
// that the text and the note fill is the document's last.
TEST(RtfPages, APageFilledWithTextAndANoteIsTheLastOne) {
    lks::testing::TestApplication();
    testing::LibreOffice office;
    const fs::path& dir = office.Folder();
    std::vector<fs::path> sources;
    for (const int lines : {43, 44}) {
        std::string body;
        for (int i = 1; i <= lines; ++i) {
            std::string line = "Line " + std::to_string(i);
            if (i == 3)
                line +=
                    "<text:note text:id=\"n1\" text:note-class=\"footnote\">"
                    "<text:note-citation text:label=\"*\">*</text:note-citation>"
                    "<text:note-body>" +
                    testing::OfficeParagraph(
                        "A starred note that runs on for a while, over three lines at the "
                        "page's foot: it says where the figures of the letter come from, "
                        "who counted them and when, and whom to ask about them. It goes "
                        "on a little longer so that its third line is well filled.") +
                    "</text:note-body></text:note>";
            body += testing::OfficeParagraph(line);
        }
        sources.push_back(dir / ("note_" + std::to_string(lines) + ".fodt"));
        std::ofstream(sources.back(), std::ios::binary) << testing::OfficeText(body);
    }
    ASSERT_EQ(office.ConvertCached(sources, "rtf", dir / "rtf"), 0);
    std::vector<fs::path> rtfs;
    for (const fs::path& s : sources)
        rtfs.push_back(dir / "rtf" / s.filename().replace_extension(".rtf"));
    ASSERT_EQ(office.ConvertCached(rtfs, "pdf", dir / "pdf"), 0);

    platform::QtFontMetrics metrics;
    std::vector<int> printed;
    for (const fs::path& rtf : rtfs) {
        SCOPED_TRACE(rtf.filename().string());
        const std::string file = testing::ReadFile(rtf);
        ASSERT_NE(file.find("\\footnote *"), std::string::npos);  // the starred mark
        TRtRTFTextPaint text;
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        std::istringstream in(file);
        text.LoadFromStream(in);
        text.UpdatePageMetrics(false);
        text.FormatAll();
        text.Paginate();
        printed.push_back(PdfPages(dir / "pdf" / rtf.filename().replace_extension(".pdf")));
        EXPECT_EQ(text.PageCount(), printed.back());
        ASSERT_EQ(text.FootnotesOnPage(0).size(), 1u);
    }
    EXPECT_EQ(printed, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace lks::richtext
