// Documents written by LibreOffice read into the model with the text LibreOffice itself
// gives for them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/special_text.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/shell/child_process.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The body's text as LibreOffice writes a text file: one line per paragraph and line break,
// pictures left out.
std::vector<std::string> ModelLines(const TRtRTFText& text) {
    std::string all;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next.get()) {
        std::u16string chars;
        for (const TLine* l = p->FirstLine.get(); l != nullptr; l = l->Next.get())
            chars += l->Text();
        std::erase(chars, kObjectChar);
        all += testing::ToUtf8(chars);
        all += '\n';
    }
    return Lines(all);
}

class LibreOfficeCorpus : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lks-rtfread-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Converts every file to format into folder, in one LibreOffice run.
    void Convert(const std::vector<fs::path>& files, const std::string& format,
                 const fs::path& folder) {
        std::vector<std::string> args{
            "soffice",      "-env:UserInstallation=file://" + (dir_ / "profile").string(),
            "--headless",   "--norestore",
            "--convert-to", format,
            "--outdir",     folder.string()};
        for (const fs::path& f : files) args.push_back(f.string());
        ASSERT_EQ(lks::testing::RunProgram(args), 0) << "soffice failed";
    }

    fs::path dir_;
};

TEST_F(LibreOfficeCorpus, ReadsWhatLibreOfficeWritesWithItsText) {
    const fs::path fixtures = fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/rtf";
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().extension() == ".fodt") sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    ASSERT_GE(sources.size(), 4u);
    Convert(sources, "rtf", dir_ / "rtf");
    std::vector<fs::path> rtfs;
    for (const fs::path& s : sources)
        rtfs.push_back(dir_ / "rtf" / s.filename().replace_extension(".rtf"));
    Convert(rtfs, "txt:Text (encoded):UTF8", dir_ / "txt");

    for (const fs::path& rtf : rtfs) {
        SCOPED_TRACE(rtf.filename().string());
        TRtRTFText text;
        const ReadStatus status = testing::ReadRtf(text, ReadFile(rtf));
        EXPECT_FALSE(status.Partial) << status.Reason << " at " << status.Offset;
        const std::vector<std::string> expected =
            Lines(ReadFile(dir_ / "txt" / rtf.filename().replace_extension(".txt")));
        EXPECT_EQ(ModelLines(text), expected);

        const std::string name = rtf.stem().string();
        if (name == "letter") {
            ASSERT_NE(text.FindHeaderFooter(hfAllPages, true), nullptr);
            ASSERT_NE(text.FindHeaderFooter(hfAllPages, false), nullptr);
            const TParagraph* header = text.FindHeaderFooter(hfAllPages, true)->FirstPar();
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(testing::ToUtf8(header->FirstLine->Text()),
                      "Larkspur Mailings Ltd · Main Street 1");
            int cells = 0;
            for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next.get())
                cells += p->IsTableCell() ? 1 : 0;
            EXPECT_EQ(cells, 11);  // the last row's first cell spans two columns
            int pictures = 0;
            for (const TTextObj& record : text.TextObjects()) {
                const auto* image = dynamic_cast<const TRtOImage*>(record.Object.get());
                if (image != nullptr && image->Kind() != PictureKind::Empty) ++pictures;
            }
            EXPECT_EQ(pictures, 1);
        } else if (name == "fields") {
            EXPECT_EQ(text.MergeFieldList().Count(), 2);
        } else if (name == "pages") {
            EXPECT_TRUE(text.ParagraphAt(1)->HasFlag(kParPageBreak));
        }
    }
}

}  // namespace
}  // namespace lks::richtext
