// RTF we write opens in LibreOffice with the text of the model it was written from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/document/rtf_writer.h"
#include "tests/richtext_document/libreoffice_support.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

using testing::Lines;
using testing::ModelLines;
using testing::ReadFile;

// LibreOffice's text export of a run of blanks read from RTF puts a six-per-em space (U+2006)
// before each blank; the blanks themselves are kept.
std::vector<std::string> WithoutSixPerEmSpaces(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        for (std::size_t at = line.find("\u2006"); at != std::string::npos;
             at = line.find("\u2006", at))
            line.erase(at, 3);
    }
    return lines;
}

void WriteRtfFile(const TRtRTFText& text, const fs::path& path) {
    TRtRtfWriter writer;
    writer.Source = &text;
    std::ofstream out(path, std::ios::binary);
    ASSERT_EQ(writer.Execute(out), kWriteOk);
}

TEST(RtfWriterLibreOffice, OurRtfConvertsToTheSameText) {
    const testing::LibreOffice office;
    const std::vector<fs::path> sources = testing::RtfFixtureDocuments();
    ASSERT_GE(sources.size(), 4u);
    ASSERT_EQ(office.Convert(sources, "rtf", office.Folder() / "theirs"), 0);

    // Their documents read into the model, then written by us.
    std::vector<fs::path> ours;
    std::vector<std::vector<std::string>> expected;
    for (const fs::path& s : sources) {
        TRtRTFText text;
        testing::ReadRtf(
            text, ReadFile(office.Folder() / "theirs" / s.filename().replace_extension(".rtf")));
        fs::create_directories(office.Folder() / "ours");
        ours.push_back(office.Folder() / "ours" / s.filename().replace_extension(".rtf"));
        WriteRtfFile(text, ours.back());
        expected.push_back(ModelLines(text));
    }
    ASSERT_EQ(office.Convert(ours, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(ours[i].filename().string());
        const fs::path txt = office.Folder() / "txt" / ours[i].filename().replace_extension(".txt");
        EXPECT_EQ(WithoutSixPerEmSpaces(Lines(ReadFile(txt))), expected[i]);
    }
}

}  // namespace
}  // namespace lks::richtext
