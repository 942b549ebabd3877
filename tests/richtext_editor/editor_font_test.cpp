/*
 * Checks a font object in its two roles: standing alone, where it just keeps what it is given, and
 * attached to an editor, where its setters change the attribute used for the next typed
 * characters. A standing font reaches the editor through ApplyFontToAttr. Attributes hold a font
 * number and a colour index, so the checks look names up in the header's font table and colours in
 * the palette.
 */
#include "richtext/editor/editor_font.h"

#include <gtest/gtest.h>

#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using platform::Color;
using testing::InputEngine;

// The colour of the character at index of the first paragraph's first line.
Color ColorAt(InputEngine& engine, int index) {
    // The index has to lie within the first line, since the array is read without a bounds check.
    const TAttr& attr = engine.Par(0)->FirstLine()->Attrs()[static_cast<std::size_t>(index)];
    return engine.text.GetPaletteColor(attr.TextColorIndex(engine.text.Options().ColorMode256));
}

TEST(EditorFontTest, AFreeStandingFontKeepsItsValues) {
    TRtFont font;
    EXPECT_EQ(font.GetName(), "Arial");
    EXPECT_EQ(font.GetSize(), 11);
    EXPECT_EQ(font.GetColor(), platform::colors::kNone);
    font.SetName("Courier New");
    font.SetSize(14);
    font.SetStyle(TWrtStyle{TOneWrtStyle::afsBold});
    font.SetColor(Color::Rgb(255, 0, 0));
    EXPECT_EQ(font.GetName(), "Courier New");
    EXPECT_EQ(font.GetSize(), 14);
    EXPECT_TRUE(font.GetStyle().Contains(TOneWrtStyle::afsBold));
    EXPECT_EQ(font.GetColor(), Color::Rgb(255, 0, 0));
    // The background shows only with UseBKColor.
    font.SetBKColor(Color::Rgb(0, 0, 255));
    // The blue is stored even while it is hidden, so switching UseBKColor on brings it back
    // without setting it again.
    EXPECT_EQ(font.GetBKColor(), platform::colors::kNone);
    font.SetUseBKColor(true);
    EXPECT_EQ(font.GetBKColor(), Color::Rgb(0, 0, 255));
}

TEST(EditorFontTest, TheAttachedFontColoursTheNextTypedCharacters) {
    InputEngine engine;
    engine.Load(u"ab");
    engine.Place({0, 2});
    TRtFont font(&engine.text);
    const Color before = ColorAt(engine, 0);
    font.SetColor(Color::Rgb(255, 0, 0));
    engine.Keys(u"c");
    EXPECT_EQ(ColorAt(engine, 2), Color::Rgb(255, 0, 0));
    // Text already there keeps its colour; the setter acts on what is typed next.
    EXPECT_EQ(ColorAt(engine, 0), before);
    EXPECT_EQ(font.GetColor(), Color::Rgb(255, 0, 0));
    // kNone changes nothing in the attribute.
    font.SetColor(platform::colors::kNone);
    engine.Keys(u"d");
    EXPECT_EQ(ColorAt(engine, 3), Color::Rgb(255, 0, 0));
    // Size, name and style go into the attribute too.
    font.SetSize(20);
    font.SetName("Times New Roman");
    font.SetStyle(TWrtStyle{TOneWrtStyle::afsItalic});
    engine.Keys(u"e");
    // The text is now abcde, so index 4 is the e just typed.
    const TAttr& e = engine.Par(0)->FirstLine()->Attrs()[4];
    EXPECT_EQ(e.Size, 20);
    EXPECT_EQ(engine.text.Header().Fonts().FontNames[e.FontNr], "Times New Roman");
    EXPECT_TRUE(e.Style.Contains(TOneWrtStyle::afsItalic));
    EXPECT_EQ(font.GetSize(), 20);
    EXPECT_EQ(font.GetName(), "Times New Roman");
    // A size of 0 is not set.
    font.SetSize(0);
    EXPECT_EQ(font.GetSize(), 20);
}

// The font has no editor of its own here, so nothing reaches the text until ApplyFontToAttr is
// called, and later changes to the font need another call.
TEST(EditorFontTest, ADefaultFontBecomesTheInsertAttribute) {
    InputEngine engine;
    engine.Load(u"ab");
    TRtFont font;
    font.SetName("Courier New");
    font.SetSize(9);
    font.SetColor(Color::Rgb(0, 128, 0));
    ApplyFontToAttr(engine.text, font);
    const TAttr& attr = engine.text.CurrentAttr();
    EXPECT_EQ(engine.text.Header().Fonts().FontNames[attr.FontNr], "Courier New");
    EXPECT_EQ(attr.Size, 9);
    EXPECT_EQ(engine.text.GetPaletteColor(attr.TextColorIndex(engine.text.Options().ColorMode256)),
              Color::Rgb(0, 128, 0));
    // Without a colour the text colour is the automatic one.
    font.SetColor(platform::colors::kNone);
    ApplyFontToAttr(engine.text, font);
    // This differs from the attached font, where setting kNone leaves the earlier colour in force:
    // here the green is replaced by index 0.
    EXPECT_EQ(engine.text.CurrentAttr().TextColorIndex(engine.text.Options().ColorMode256), 0);
}

}  // namespace
}  // namespace lks::richtext
