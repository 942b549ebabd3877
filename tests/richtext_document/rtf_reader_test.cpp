#include <gtest/gtest.h>

#include "richtext/document/rtf_reader.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

using testing::AttrAt;
using testing::Paragraphs;
using testing::ReadRtf;

TEST(RtfReader, Smoke) {
    TRtRTFText text;
    const ReadStatus s = ReadRtf(text, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hello {\\b bold}\\par World}");
    EXPECT_FALSE(s.Partial) << s.Reason;
    EXPECT_EQ(Paragraphs(text), "Hello bold|World");
    EXPECT_TRUE(AttrAt(text, 7).Style.Contains(TOneWrtStyle::afsBold));
    EXPECT_EQ(AttrAt(text, 0).Size, 12);
}

}  // namespace
}  // namespace lks::richtext
