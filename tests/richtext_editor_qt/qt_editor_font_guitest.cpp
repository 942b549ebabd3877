// The editor's font description to and from the toolkit's font, free-standing and attached
// to an editor's insert attribute.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>

#include "richtext/editor/editor_font.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/qt_editor_font.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using platform::Color;

TEST(QtEditorFont, AToolkitFontAndItsColourGoIntoTheEditorFontAndBack) {
    lks::testing::TestApplication();
    QFont chosen("Courier New", 14);
    chosen.setBold(true);
    chosen.setUnderline(true);
    TRtFont font;
    // The background, italic and superscript are set beforehand so the assignment has old state to
    // act on: a fresh font could not show whether a value was cleared or merely never set.
    font.SetUseBKColor(true);
    font.SetBKColor(Color::Rgb(1, 2, 3));
    font.SetStyle(TWrtStyle{TOneWrtStyle::afsItalic, TOneWrtStyle::afsSuper});
    AssignQtFont(font, chosen, QColor(200, 10, 20));
    EXPECT_EQ(font.GetName(), "Courier New");
    EXPECT_EQ(font.GetSize(), 14);
    EXPECT_EQ(font.GetColor(), Color::Rgb(200, 10, 20));
    // Assigning a toolkit font also drops the background colour, even though one was switched on
    // and set to (1, 2, 3) above.
    EXPECT_EQ(font.GetBKColor(), platform::colors::kNone);
    // The four toolkit styles are set or cleared; the others stay.
    EXPECT_EQ(font.GetStyle(), (TWrtStyle{TOneWrtStyle::afsBold, TOneWrtStyle::afsUnderline,
                                          TOneWrtStyle::afsSuper}));

    const QFont back = ToQtFont(font);
    EXPECT_EQ(back.family(), "Courier New");
    EXPECT_EQ(back.pointSize(), 14);
    EXPECT_TRUE(back.bold());
    EXPECT_FALSE(back.italic());
    EXPECT_TRUE(back.underline());
    EXPECT_FALSE(back.strikeOut());
    EXPECT_EQ(QtFontColor(font), QColor(200, 10, 20));

    // A default-constructed QColor is invalid and stands for no colour: it replaces the earlier
    // (200, 10, 20) with kNone, which converts back to an invalid QColor, not to black.
    AssignQtFont(font, chosen, QColor());
    EXPECT_EQ(font.GetColor(), platform::colors::kNone);
    EXPECT_FALSE(QtFontColor(font).isValid());
}

TEST(QtEditorFont, AnAttachedFontSetsWhatTheNextTypedCharactersTake) {
    lks::testing::TestApplication();
    TRtCustomRtfEdit editor;
    editor.resize(500, 300);
    // Built on the editor's text, the font passes what is assigned to it on to the insert
    // attribute, so the assignment must come before the typing.
    TRtFont font(&editor.RtfText());
    QFont chosen("Arial", 18);
    chosen.setItalic(true);
    AssignQtFont(font, chosen, QColor(Qt::red));
    editor.InputString(u"x");
    const TAttr& attr = editor.GetCurrentAttr();
    EXPECT_EQ(attr.Size, 18);
    EXPECT_TRUE(attr.Style.Contains(TOneWrtStyle::afsItalic));
    // The attribute holds only a font number, an index into the document header's font table, so
    // the name is looked up there.
    EXPECT_EQ(editor.RtfText().Header().Fonts().FontNames[attr.FontNr], "Arial");
    EXPECT_EQ(font.GetColor(), Color::Rgb(255, 0, 0));
    EXPECT_EQ(ToQtFont(font).pointSize(), 18);
}

}  // namespace
}  // namespace lks::richtext
