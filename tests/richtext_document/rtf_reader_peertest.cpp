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
#include "tests/richtext_document/libreoffice_support.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

using testing::Lines;
using testing::ModelLines;
using testing::ReadFile;

// Holds one LibreOffice helper per test and works inside the folder that helper provides.
class LibreOfficeCorpus : public ::testing::Test {
  protected:
    // A failed ASSERT leaves only this function; the calling test runs on and would then compare
    // files that were not written.
    void Convert(const std::vector<fs::path>& files, const std::string& format,
                 const fs::path& folder) {
        ASSERT_EQ(office_.Convert(files, format, folder), 0) << "soffice failed";
    }

    testing::LibreOffice office_;
    // Initialised from office_, which therefore has to be declared first: members are initialised
    // in the order of their declaration.
    const fs::path dir_ = office_.Folder();
};

TEST_F(LibreOfficeCorpus, ReadsWhatLibreOfficeWritesWithItsText) {
    const std::vector<fs::path> sources = testing::RtfFixtureDocuments();
    // Without a lower bound an empty fixture folder would let the loops below run zero times and
    // the test pass.
    ASSERT_GE(sources.size(), 4u);
    Convert(sources, "rtf", dir_ / "rtf");
    std::vector<fs::path> rtfs;
    for (const fs::path& s : sources)
        rtfs.push_back(dir_ / "rtf" / s.filename().replace_extension(".rtf"));
    // The text is exported from the RTF files just written and not from the sources, so
    // LibreOffice and the reader under test are given the same input.
    Convert(rtfs, "txt:Text (encoded):UTF8", dir_ / "txt");

    for (const fs::path& rtf : rtfs) {
        SCOPED_TRACE(rtf.filename().string());
        TRtRTFText text;
        // The model's lines are compared with the export for each document. Some documents, picked
        // by file name, are then checked for things plain text cannot show: the header, table
        // cells and a picture in "letter", merge fields in "fields", and a page break in "pages".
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
            EXPECT_EQ(testing::ToUtf8(header->FirstLine()->Text()),
                      "Larkspur Mailings Ltd · Main Street 1");
            int cells = 0;
            for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
                cells += p->IsTableCell() ? 1 : 0;
            EXPECT_EQ(cells, 11);  // the last row's first cell spans two columns
            // Its rows, the last with fewer cells, are one table as LibreOffice has it.
            const std::string groups = testing::TableGroups(text.FirstPar());
            // Only '-' and '1' may occur, which means that every table cell in the body belongs to
            // one and the same table.
            EXPECT_EQ(groups.find_first_not_of("-1"), std::string::npos) << groups;
            int pictures = 0;
            for (const TTextObj& record : text.TextObjects()) {
                const auto* image = dynamic_cast<const TRtOImage*>(record.Object.get());
                // Empty pictures are not counted, so the one expected has to have arrived with
                // data that could be used.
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
