// The editor's settings that live in its engine (how objects and bitmaps are written, the
// HTML and background switches), the attribute changes a text parser asks for, and form
// fields keeping what the user typed while the editor looks for objects under the mouse.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "richtext/document/engine_error.h"
#include "richtext/document/form_controls.h"
#include "richtext/editor/qt/form_control_host.h"
#include "richtext/editor/qt/rich_text.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives each test its own editor, already on screen, so nothing set in one test carries over to
// the next.
class EngineSettingsTest : public ::testing::Test {
  protected:
    // A QApplication has to exist before a widget can be made, so TestApplication comes first. The
    // exposure check uses EXPECT because the ASSERT macros return from the function and can't be
    // used in a constructor.
    EngineSettingsTest() {
        testing::TestApplication();
        edit = std::make_unique<TRtRichText>();
        edit->resize(600, 300);
        edit->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    }

    // A letter with one picture in it.
    void WithPicture() {
        // "Logo: " has six characters, so caret position 6 lies after the space and the picture
        // becomes the last thing in the paragraph. A failed ASSERT here leaves only this helper;
        // the calling test goes on.
        edit->SetText("{\\rtf1\\ansi Logo: \\par}");
        edit->SetCaretPos(6);
        QImage picture(24, 12, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_NE(edit->InsertPicture(picture, 0, 0), 0);
    }

    std::unique_ptr<TRtRichText> edit;
};

// ------------------------------------------------------------------ engine settings

TEST_F(EngineSettingsTest, TheObjectWriteModeChoosesTheFormsOfASavedPicture) {
    using M = TRtObjectWriteRTFModeGlobal;
    EXPECT_EQ(edit->WriteObjectMode(), M::wobStandardAndRTF);
    struct Case {
        M mode;
        bool ownForm;       // the object's stream
        bool standardForm;  // a \pict group other programs read
    };
    // Each row says which forms the saved text must hold. The modes are set one after another on
    // the same editor, so a row also shows that the mode before it leaves nothing behind.
    const Case cases[] = {
        {M::wobStandard, true, false},
        {M::wobRTF, false, true},
        {M::wobStandardAndRTF, true, true},
        {M::wobDependingOnObject, true, false},  // a picture asks for its own form only
    };
    // The picture goes in once, before any mode is chosen: the mode acts on writing, and the same
    // object is saved four times.
    WithPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        edit->SetWriteObjectMode(c.mode);
        EXPECT_EQ(edit->WriteObjectMode(), c.mode);
        // Reads the engine's own options as well as the editor's getter, so a value kept only in
        // the editor would fail.
        EXPECT_EQ(edit->RtfText().Options().ObjectWriteMode, c.mode);
        const std::string rtf = edit->GetAsString();
        EXPECT_EQ(Contains(rtf, "{\\*\\rttools{"), c.ownForm);
        EXPECT_EQ(Contains(rtf, "{\\pict"), c.standardForm);
        // Either form comes back as the picture.
        TRtRichText back;
        back.SetAsString(rtf);
        // One object is expected even for wobStandardAndRTF, where the text holds both forms: the
        // reader must take them as one picture, not two. The ASSERT also guards the call to
        // front() below.
        ASSERT_EQ(back.RtfText().TextObjects().size(), 1u);
        EXPECT_NE(dynamic_cast<TRtOImage*>(back.RtfText().TextObjects().front().Object.get()),
                  nullptr);
    }
}

TEST_F(EngineSettingsTest, TheBitmapModeReachesTheEngineAndPicturesStayDeviceIndependent) {
    using B = TRtWriteBitmapMode;
    EXPECT_EQ(edit->WriteBitmapMode(), B::wbmDIBBitmap);
    WithPicture();
    // With wobRTF the picture is saved only as a \pict group, so the comparison below covers
    // exactly the form whose bitmap data the mode might be thought to change.
    edit->SetWriteObjectMode(TRtObjectWriteRTFModeGlobal::wobRTF);
    std::string written;
    // The default mode comes last, so the setter has to change the value in every round, the last
    // one included.
    for (B mode : {B::wbmBMPFile, B::wbmWBitmap, B::wbmDIBBitmap}) {
        SCOPED_TRACE(static_cast<int>(mode));
        edit->SetWriteBitmapMode(mode);
        EXPECT_EQ(edit->WriteBitmapMode(), mode);
        EXPECT_EQ(edit->RtfText().Options().WriteBitmapMode, mode);
        const std::string rtf = edit->GetAsString();
        EXPECT_TRUE(Contains(rtf, "{\\pict")) << rtf;
        // The first round supplies the reference text and the later rounds are compared with it;
        // in the first round the comparison can't fail.
        if (written.empty()) written = rtf;
        EXPECT_EQ(rtf, written);  // the RTF writer writes the same whatever the mode
    }
}

TEST_F(EngineSettingsTest, SwitchesHeldByTheEngine) {
    // A row ties together the editor's getter, its setter and the engine option behind them, as
    // member pointers, so one loop can check all the switches. A new switch needs only a new row.
    struct Switch {
        const char* name;
        bool (TRtCustomRtfEdit::*get)() const;
        void (TRtCustomRtfEdit::*set)(bool);
        bool TextOptions::*field;
    };
    const Switch switches[] = {
        {"HTMLStoreComment", &TRtCustomRtfEdit::HTMLStoreComment,
         &TRtCustomRtfEdit::SetHTMLStoreComment, &TextOptions::HTMLStoreComment},
        {"HTMLCreateImages", &TRtCustomRtfEdit::HTMLCreateImages,
         &TRtCustomRtfEdit::SetHTMLCreateImages, &TextOptions::HTMLCreateImages},
        {"BackgroundLoadFromFile", &TRtCustomRtfEdit::BackgroundLoadFromFile,
         &TRtCustomRtfEdit::SetBackgroundLoadFromFile, &TextOptions::BackgroundLoadFromFile},
        {"BackgroundSaveToFile", &TRtCustomRtfEdit::BackgroundSaveToFile,
         &TRtCustomRtfEdit::SetBackgroundSaveToFile, &TextOptions::BackgroundSaveToFile},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        // The parentheses around the member access are needed because a function call binds
        // tighter than ->*. The switch is read before anything sets it, so this checks that it
        // starts off.
        EXPECT_FALSE((edit.get()->*s.get)());
        // True comes before false, so both calls change the value, and the switch is off again
        // when the next one is tried.
        for (bool value : {true, false}) {
            (edit.get()->*s.set)(value);
            EXPECT_EQ((edit.get()->*s.get)(), value);
            EXPECT_EQ(edit->RtfText().Options().*s.field, value);
        }
    }
}

// The HTML switches are kept for an HTML reader and writer; there is none, and asking for
// one still says so.
TEST_F(EngineSettingsTest, HtmlStaysUnavailableWithTheHtmlSwitchesOn) {
    edit->SetText("{\\rtf1\\ansi Dear Reader,\\par}");
    edit->SetHTMLStoreComment(true);
    edit->SetHTMLCreateImages(true);
    // SaveToStream gets no format argument here; the writer is chosen through this option.
    // LoadFromStream below is given its format by name instead.
    edit->RtfText().Options().TextSaveFormat = "HTML";
    std::ostringstream out;
    try {
        edit->SaveToStream(out);
        // ADD_FAILURE records the failure without leaving the test, so the reading half still runs
        // when the writing half fails.
        ADD_FAILURE() << "saved as HTML";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Text-Writer class not found TRtHTMLWriter");
    }
    std::istringstream in("<html><body>Hello</body></html>");
    edit->Clear();
    try {
        edit->LoadFromStream(in, "HTML");
        ADD_FAILURE() << "read as HTML";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Text-Reader class not found TRtHTMLReader");
    }
}

// ------------------------------------------------------------------ a parser's attributes

TEST(ParserChangeMaskTest, EachChangeBitSelectsItsPart) {
    // The low four bits are independent and their masks add up. Bits 0x10, 0x20 and 0x40 give one
    // style mask between them: 0x70 has all three and yields only kAttrChangeAddStyles. Bit 0x80
    // selects nothing.
    struct Case {
        uint8_t changes;
        uint32_t mask;
    };
    const Case cases[] = {
        {0x00, 0},
        {0x01, kAttrChangeFont},
        {0x02, kAttrChangeSize},
        {0x04, kAttrChangeColor},
        {0x08, kAttrChangeBackColor},
        {0x10, kAttrChangeAllStyles},
        {0x20, kAttrChangeAddStyles},
        {0x40, kAttrChangeRemoveStyles},
        {0x70, kAttrChangeAddStyles},     // adding wins over removing and setting
        {0x50, kAttrChangeRemoveStyles},  // removing wins over setting
        {0x80, 0},
        {0x0F, kAttrChangeFont | kAttrChangeSize | kAttrChangeColor | kAttrChangeBackColor},
    };
    // The change byte is converted to int for the message because a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(TRtCustomRtfEdit::ParserChangeMask(c.changes), c.mask) << int(c.changes);
}

TEST_F(EngineSettingsTest, AParsersAttributesChangeTheSelectionAndUndoTakesThemBack) {
    const bool c256 = edit->RtfText().Options().ColorMode256;
    // Every value here differs from the text's own: font 1 against 0, size 20 against 12, colours
    // 1 and 2 against 0, and bold, which the text lacks. Italic is shared with the text, which is
    // what lets the removing case show an effect.
    TAttr change;
    change.FontNr = 1;
    change.Size = 20;
    SetColors(change, 1, 2, c256);
    change.Style.Include(S::afsBold);
    change.Style.Include(S::afsItalic);
    // What one character of the changed word looks like.
    struct Look {
        int font, size, color, back;
        bool bold, italic, underline;
        bool operator==(const Look&) const = default;
    };
    // Looks up the attributes afresh at each call and returns copies, so a Look stays usable after
    // the text is replaced. It reads only the first line of the first paragraph, so the sample
    // text must fit on one line.
    auto lookAt = [&](int32_t index) {
        const TAttr& a = edit->RtfText().FirstPar()->FirstLine()->Attrs()[index];
        return Look{a.FontNr,
                    a.Size,
                    TextColorIndex(a, c256),
                    BackColorIndex(a, c256),
                    a.Style.Contains(S::afsBold),
                    a.Style.Contains(S::afsItalic),
                    a.Style.Contains(S::afsUnderline)};
    };
    const Look before{0, 12, 0, 0, false, true, true};
    struct Case {
        uint8_t changes;
        Look after;
    };
    // The three style cases start from italic and underline and apply bold and italic. Adding
    // gives all three, removing leaves underline, and setting leaves bold and italic, so underline
    // is lost.
    const Case cases[] = {
        {0x01, {1, 12, 0, 0, false, true, true}},   // font
        {0x02, {0, 20, 0, 0, false, true, true}},   // size
        {0x04, {0, 12, 1, 0, false, true, true}},   // colour
        {0x08, {0, 12, 0, 2, false, true, true}},   // background
        {0x20, {0, 12, 0, 0, true, true, true}},    // bold added, the others kept
        {0x40, {0, 12, 0, 0, false, false, true}},  // italic taken away, underline kept
        {0x10, {0, 12, 0, 0, true, true, false}},   // the styles set: bold and italic only
        {0x0F, {1, 20, 1, 2, false, true, true}},   // all but the styles
        {0x00, before},                             // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.changes));
        // The text is loaded anew for every case, so each starts from the same look whatever the
        // case before it did.
        edit->SetText(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0"
            "\\blue0;\\red0\\green255\\blue0;}\\f0\\fs24\\i\\ul one two three\\par}");
        ASSERT_EQ(lookAt(4), before);
        // In "one two three" the word "two" takes up positions 4 to 6. The checks below read both
        // its ends, and 2 and 8 in the neighbouring words.
        edit->SelectText(4, 3);
        int changed = 0;
        // Installed after loading and selecting, so only the attribute change is counted. The
        // count is read before Undo for the same reason.
        edit->SetOnChange([&] { ++changed; });
        edit->ApplyParserAttr(change, c.changes);
        EXPECT_EQ(lookAt(4), c.after);
        EXPECT_EQ(lookAt(6), c.after);
        EXPECT_EQ(lookAt(2), before);  // outside the selection
        EXPECT_EQ(lookAt(8), before);
        EXPECT_EQ(changed, c.changes != 0 ? 1 : 0);
        // A change byte of 0 must alter nothing, so in that case there is no step to take back.
        if (c.changes != 0) edit->Undo();
        EXPECT_EQ(lookAt(4), before);
        EXPECT_EQ(lookAt(6), before);
        // The handler refers to a counter that lives for one round only, so it must be removed
        // before the round ends.
        edit->SetOnChange({});
    }
    // A read-only editor takes no change.
    edit->SelectText(4, 3);
    // Change 0x01 set font 1 in the first case above, so an unchanged look here is due to the
    // read-only state.
    edit->SetReadOnly(true);
    edit->ApplyParserAttr(change, 0x01);
    EXPECT_EQ(lookAt(4), before);
}

// ------------------------------------------------------------------ form fields

// An edit box in a letter keeps what the user typed into it while the editor looks for the
// object under the mouse (clicks on it, beside it, on its place, double clicks), and the
// saved letter carries it.
TEST_F(EngineSettingsTest, AFormFieldKeepsItsEntryThroughClicksAndIsSaved) {
    // The letter as saved with an empty field, opened again.
    {
        // The letter is written by a second editor that is gone before the typing starts. The
        // field under test is therefore one made by the reader, not the object inserted here.
        TRtRichText author;
        author.SetText("{\\rtf1\\ansi\\fs24 Name: \\par Second line\\par}");
        author.SetCaretPos(6);
        auto empty = std::make_shared<TRtOEdit>();
        empty->SetObjName("Name");
        ASSERT_NE(author.ObjectEnv().InsertObject(empty), 0);
        edit->SetAsString(author.GetAsString());
    }
    ASSERT_EQ(edit->RtfText().TextObjects().size(), 1u);
    const uint16_t id = edit->RtfText().TextObjects().front().Id;
    auto field = std::dynamic_pointer_cast<TRtOEdit>(edit->RtfText().TextObjects().front().Object);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetText(), "");
    // Paints at once instead of waiting for the event loop, so that the field's widget is in place
    // before it is looked up.
    edit->repaint();
    auto* line = qobject_cast<QLineEdit*>(edit->Controls()->WidgetOf(*field->GetControl()));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->isVisible());
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClicks(line, "Smith Jones");
    ASSERT_EQ(field->GetText(), "Smith Jones");

    // The field's centre in the editor's coordinates. QTest delivers an event to the widget it is
    // given, so clicks at this point reach the editor itself although the field covers the spot,
    // and its search for an object runs.
    const QPoint onField = line->mapTo(edit.get(), line->rect().center());
    const TTextObj* record = edit->RtfText().FindTextObject(id);
    ASSERT_NE(record, nullptr);
    std::vector<std::string> seen;
    // The steps run in this order on the same editor, and each starts from what the last one left:
    // focus, caret and frame are not reset between them.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"click the field again", [&] { QTest::mouseClick(line, Qt::LeftButton); }},
        {"click the text",
         [&] {
             QTest::mouseClick(edit.get(), Qt::LeftButton, {}, {3, 3});
         }},
        {"click the field's place",
         [&] { QTest::mouseClick(edit.get(), Qt::LeftButton, {}, onField); }},
        {"double click the field's place",
         [&] { QTest::mouseDClick(edit.get(), Qt::LeftButton, {}, onField); }},
        {"move over it", [&] { QTest::mouseMove(edit.get(), onField); }},
        {"hit test",
         [&] { edit->ObjectEnv().TextObjectAtPoint(record->LayoutX + 1, record->LayoutY + 1); }},
        {"type in the text",
         [&] {
             QTest::mouseClick(edit.get(), Qt::LeftButton, {}, {3, 3});
             QTest::keyClicks(edit.get(), "x");
         }},
        {"back into the field",
         [&] {
             QTest::mouseClick(line, Qt::LeftButton);
             // The click puts the cursor where the mouse was, in the middle of the field; moving
             // it to the end makes "!" follow the text.
             line->end(false);
             QTest::keyClicks(line, "!");
         }},
    };
    std::string expected = "Smith Jones";
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        QCoreApplication::processEvents();
        // The name is a plain character pointer, so it is turned into a string to compare the text
        // and not the addresses.
        if (std::string(name) == "click the field's place") {
            EXPECT_EQ(edit->ObjectEnv().Frame().Record, record);  // the editor found it
        }
        if (std::string(name) == "back into the field") expected += "!";
        // Object and widget are both checked, since either could lose the entry while the other
        // keeps it.
        EXPECT_EQ(field->GetText(), expected);
        EXPECT_EQ(line->text().toStdString(), expected);
    }

    TRtRichText reopened;
    reopened.SetAsString(edit->GetAsString());
    // Counts the fields met, because the check inside the callback would pass unnoticed if no
    // field came back.
    int fields = 0;
    reopened.RtfText().ForEachTextObject([&](TTextObj& r) {
        if (auto* e = dynamic_cast<TRtOEdit*>(r.Object.get())) {
            EXPECT_EQ(e->GetText(), "Smith Jones!");
            ++fields;
        }
    });
    EXPECT_EQ(fields, 1);
}

}  // namespace
}  // namespace lks::richtext
