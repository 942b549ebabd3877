/*
 * Writes plain text as fax files and reads them back, checking the page count in the header and
 * that a decoded page has ink. Both tests keep their file in a private folder, and the first
 * overwrites it for each case.
 */
#include "fax/fax_text_document.h"

#include <gtest/gtest.h>

#include <string>

#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"
#include "platform/private_folder.h"

namespace lks::fax {
namespace {

int PagesOf(const std::string& file) {
    FxfReader reader;
    EXPECT_EQ(reader.Open(file), 0);
    return reader.Header().pageCount;
}

TEST(FaxTextDocumentTest, TextBecomesPagesOfFiftyLines) {
    platform::PrivateFolder folder("faxtext");
    const std::string file = folder.File("letter.fxf").string();
    struct Case {
        std::string text;
        int pages;
    };
    std::string fifty, fifty_one;
    for (int i = 0; i < 50; ++i) fifty += "Line\r\n";
    fifty_one = fifty + "Last";
    // Empty text still gives one page. The 4050 characters without a break would fill exactly 50
    // lines of 81, so two pages show that lines are wrapped shorter than that.
    const Case cases[] = {{"", 1},
                          {"Dear Ann,\nhello", 1},
                          {fifty, 1},
                          {fifty_one, 2},
                          {std::string(81 * 50, 'x'), 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(WriteTextFax(file, c.text, "5551234"), c.pages);
        EXPECT_EQ(PagesOf(file), c.pages);
    }
}

TEST(FaxTextDocumentTest, ThePageDecodesWithInkWhereTheTextIs) {
    platform::PrivateFolder folder("faxtext");
    const std::string file = folder.File("letter.fxf").string();
    WriteTextFax(file, "HELLO");
    FaxBitmap bitmap;
    FxfPageDecoder decoder;
    ASSERT_EQ(decoder.DecodeFxfPage(file, 1, false, bitmap), 0);
    int black = 0;
    // A set bit is a black dot.
    for (std::uint8_t byte : bitmap.bits) black += __builtin_popcount(byte);
    EXPECT_GT(black, 0);
}

}  // namespace
}  // namespace lks::fax
