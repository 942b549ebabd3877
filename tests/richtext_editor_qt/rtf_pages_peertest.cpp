// The pages of documents LibreOffice wrote: our layout of each, with the installed Liberation
// fonts measured through Qt, has as many pages as LibreOffice prints of the same RTF.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace lks::richtext
