// Objects put into the editor's text: the data they name is fetched through the editor's
// events or read from the linked-data folder, the properties question is asked once, the
// mouse events of their own controls reach the editor's object events, and the mouse cursor
// over links and objects follows the cursor properties. The spelling positions too.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "richtext/document/form_controls.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/cursor_numbers.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/form_control_host.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Encodes a one-colour picture in memory, the buffer writing straight into bytes. The std::string
// takes over the array's length, so zero bytes inside the BMP or PNG data survive.
std::string ImageFile(const char* format, int width = 4, int height = 4) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The field has no result group, so the picture's data must be fetched by name. The name goes in
// unescaped: a backslash or brace in it would be read as RTF, so pass paths with forward slashes.
std::string LinkedPicture(const std::string& name) {
    return "{\\rtf1\\ansi Before {\\field{\\*\\fldinst{INCLUDEPICTURE \"" + name +
           "\" MERGEFORMAT}}} after.\\par}";
}

// Null stands both for a text without objects and for a first object of another class, so callers
// assert on it first. The pointer is borrowed from the record and lasts no longer than the object.
TRtOImage* FirstPicture(TRtCustomRtfEdit& edit) {
    if (edit.RtfText().TextObjects().empty()) return nullptr;
    return dynamic_cast<TRtOImage*>(edit.RtfText().TextObjects().front().Object.get());
}

// ------------------------------------------------------------------ attaching

struct FetchCase {
    // Becomes the suffix of the test's name, so it must be unique and consist of letters, digits
    // or underscores.
    const char* name;
    bool bitmapRequest;                     // OnHTMLBitmapRequest assigned
    std::optional<PictureKind> answerKind;  // what it answers (nothing: no graphic)
    bool loadStreamEvent;                   // OnTextObjectLoadStreamEvent assigned
    bool loadStreamLoads;                   // ... and it sets done
    PictureKind expectedKind;
    // At most 1, since the text has one picture. 0 means that the bitmap request had already
    // delivered or that no stream event was assigned.
    int expectedStreamAsks;  // asks with the state "attached"
};

class AttachFetchTest : public ::testing::TestWithParam<FetchCase> {};

// The bitmap request comes first and the stream event is the fallback. In
// OtherKindFallsToTheStreamEvent the request answers with a PNG, which is not taken, so the stream
// event is asked once and its BMP makes the kind Bitmap. In BitmapAnswered the first answer is
// enough and asks stays 0.
TEST_P(AttachFetchTest, LinkedDataComesFromTheEventsInTheirOrder) {
    lks::testing::TestApplication();
    const FetchCase& c = GetParam();
    TRtCustomRtfEdit edit;
    std::vector<std::string> requested;
    if (c.bitmapRequest) {
        edit.SetOnHTMLBitmapRequest(
            [&](const std::string& name) -> std::optional<TRtCustomRtfEdit::HTMLGraphic> {
                requested.push_back(name);
                if (!c.answerKind) return std::nullopt;
                if (*c.answerKind == PictureKind::Png)
                    return TRtCustomRtfEdit::HTMLGraphic{PictureKind::Png, ImageFile("PNG")};
                return TRtCustomRtfEdit::HTMLGraphic{PictureKind::Bitmap, ImageFile("BMP")};
            });
    }
    int asks = 0;
    if (c.loadStreamEvent) {
        edit.SetOnTextObjectLoadStreamEvent(
            [&](TRtObject& sender, const std::string& name, TRtOCurrState state, bool& done) {
                // Calls with another state return uncounted, so asks measures the attaching alone.
                if (state != TRtOCurrState::Attached) return;
                ++asks;
                EXPECT_EQ(name, "logo.bmp");
                if (!c.loadStreamLoads) return;
                // The cast to a reference throws std::bad_cast for a sender that is no picture, so
                // a wrong sender fails the test.
                dynamic_cast<TRtOImage&>(sender).SetBitmapFile(ImageFile("BMP"));
                done = true;
            });
    }
    // The handlers have to be in place by now, because the link is resolved while the text is
    // being loaded.
    edit.SetText(LinkedPicture("logo.bmp"));
    TRtOImage* picture = FirstPicture(edit);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Kind(), c.expectedKind);
    // No folder is set here, so a picture that no event supplied stays unloaded. In the next test
    // a known folder makes even a failed search count as loaded.
    EXPECT_EQ(picture->DataLoaded(), c.expectedKind != PictureKind::Empty);
    EXPECT_EQ(asks, c.expectedStreamAsks);
    EXPECT_EQ(requested,
              c.bitmapRequest ? std::vector<std::string>{"logo.bmp"} : std::vector<std::string>{});
    EXPECT_EQ(edit.CurrentObject(), picture);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttachFetchTest,
    ::testing::Values(
        FetchCase{"BitmapAnswered", true, PictureKind::Bitmap, true, true, PictureKind::Bitmap, 0},
        FetchCase{"OtherKindFallsToTheStreamEvent", true, PictureKind::Png, true, true,
                  PictureKind::Bitmap, 1},
        FetchCase{"NoGraphicFallsToTheStreamEvent", true, std::nullopt, true, true,
                  PictureKind::Bitmap, 1},
        FetchCase{"NoGraphicAndNoStreamEvent", true, std::nullopt, false, false, PictureKind::Empty,
                  0},
        FetchCase{"StreamEventOnly", false, std::nullopt, true, true, PictureKind::Bitmap, 1},
        FetchCase{"StreamEventThatFindsNothing", false, std::nullopt, true, false,
                  PictureKind::Empty, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// OnLoadLinkedData is asked only about a file that exists inside the HTML path. Of the five cases
// the two for img/logo.bmp get that far; the refused one is asked about but not read.
TEST(AttachObjectTest, WithoutEventsTheDataIsReadBelowTheHtmlPathOnlyInsideIt) {
    lks::testing::TestApplication();
    QTemporaryDir root;
    const QString folder = root.filePath("html");
    ASSERT_TRUE(QDir().mkpath(folder + "/img"));
    QImage image(48, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder + "/img/logo.bmp", "BMP"));
    // A readable file really stands outside the folder, so the cases that name it fail because of
    // where it is and not because nothing is there.
    ASSERT_TRUE(image.save(root.filePath("outside.bmp"), "BMP"));
    struct Case {
        std::string name;
        bool allowed;
        bool loaded;
    };
    for (const Case& c : {Case{"img/logo.bmp", true, true}, Case{"img/logo.bmp", false, false},
                          Case{"../outside.bmp", true, false},
                          Case{root.filePath("outside.bmp").toStdString(), true, false},
                          Case{"img/missing.bmp", true, false}}) {
        SCOPED_TRACE(c.name + (c.allowed ? " allowed" : " refused"));
        TRtCustomRtfEdit edit;
        edit.SetHTMLFilePath(folder);
        QStringList asked;
        edit.SetOnLoadLinkedData([&](const QString& path) {
            asked << path;
            return c.allowed;
        });
        edit.SetText(LinkedPicture(c.name));
        TRtOImage* picture = FirstPicture(edit);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Kind() == PictureKind::Bitmap, c.loaded);
        // Looked for once: the folder was known.
        EXPECT_TRUE(picture->DataLoaded());
        // The record has the object's size.
        EXPECT_EQ(edit.RtfText().TextObjects().front().Width, picture->WidthTW());
        EXPECT_EQ(asked.size(), c.name == "img/logo.bmp" ? 1 : 0);
    }
}

// Both folders hold a pic.bmp. At SetText the editor still knows the former document's folder, so
// the picture must stay unread until the new folder is named and LoadLinkedObjects is called.
TEST(AttachObjectTest, WithoutAnHtmlPathTheDataWaitsForTheDocumentsOwnFolder) {
    lks::testing::TestApplication();
    QTemporaryDir folder;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder.filePath("pic.bmp"), "BMP"));
    TRtCustomRtfEdit edit;
    edit.SetOnLoadLinkedData([](const QString&) { return true; });
    // The folder of the document before is not where this one's pictures are.
    QTemporaryDir before;
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(before.filePath("pic.bmp"), "BMP"));
    edit.SetLinkedDataFolder(before.path());
    edit.SetText(LinkedPicture("pic.bmp"));
    ASSERT_NE(FirstPicture(edit), nullptr);
    EXPECT_FALSE(FirstPicture(edit)->DataLoaded());
    edit.SetLinkedDataFolder(folder.path());
    EXPECT_EQ(edit.LoadLinkedObjects(), 1);
    EXPECT_EQ(FirstPicture(edit)->Kind(), PictureKind::Bitmap);
}

// What the handler leaves in callAgain decides whether an object is asked at the next check. With
// again false the count stays at 2 after CheckTextObjects; with again true both pictures are asked
// once more, 2 + 2 = 4.
TEST(AttachObjectTest, PropertiesAreAskedOnceUnlessAskedToCallAgain) {
    lks::testing::TestApplication();
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "call again" : "once");
        TRtCustomRtfEdit edit;
        std::vector<TRtObjectBase*> asked;
        edit.SetOnTextObjectCheckProperties([&](TRtObjectBase& sender, bool& callAgain) {
            asked.push_back(&sender);
            EXPECT_EQ(edit.CurrentObject(), &sender);
            callAgain = again;
        });
        edit.SetText("{\\rtf1\\ansi One " + testing::PictureRtf() + " two " +
                     testing::PictureRtf() + "\\par}");
        ASSERT_EQ(edit.RtfText().TextObjects().size(), 2u);
        // Each object asked when it was put in; the text's own check asks only the ones that
        // want it again.
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[0], asked[1]);
        edit.RtfText().CheckTextObjects();
        const std::size_t afterLoad = asked.size();
        EXPECT_EQ(afterLoad, again ? 4u : 2u);
        // An object inserted later is asked too.
        edit.SetCaretPos(0);
        // InsertObject returns the new record's id; 0 would mean that nothing went in.
        ASSERT_NE(edit.ObjectEnv().InsertObject(std::make_shared<TRtOImage>()), 0);
        EXPECT_EQ(asked.size(), afterLoad + 1);
        EXPECT_EQ(asked.back()->TextObj(), nullptr);  // the record is handed back afterwards
    }
}

// ------------------------------------------------------------------ controls' mouse events

class ControlMouseTest : public ::testing::Test {
  protected:
    // gtest's ASSERT macros contain a return and can't be used in a constructor, so the set-up
    // uses EXPECT and the tests assert the widget before using it.
    ControlMouseTest() {
        lks::testing::TestApplication();
        edit = std::make_unique<TRtCustomRtfEdit>();
        edit->resize(600, 300);
        edit->SetText("Name: ");
        edit->SetCaretPos(6);
        field = std::make_shared<TRtOEdit>();
        field->SetObjName("Name");
        field->SetText("Smith");
        id = edit->ObjectEnv().InsertObject(field);
        edit->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
        // repaint draws at once instead of queueing an update, so the editor has been painted when
        // the control's widget is looked up.
        edit->repaint();
        widget = edit->Controls()->WidgetOf(*field->GetControl());
    }
    std::unique_ptr<TRtCustomRtfEdit> edit;
    std::shared_ptr<TRtOEdit> field;
    uint16_t id = 0;
    QWidget* widget = nullptr;
};

// Events sent to the control's widget come out as the editor's object events, with the coordinates
// of that widget. A click follows the release, for the right button as well as the left.
TEST_F(ControlMouseTest, AControlsMouseReachesTheEditorsObjectEvents) {
    ASSERT_NE(id, 0);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    std::vector<std::string> events;
    // Makes one handler per event name. what is captured by copy because this parameter is gone
    // once the outer lambda returns, while events outlives the calls.
    auto record = [&](const char* what) {
        return [&, what](TTextObj& r, TRtObject& object, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers, int x, int y) {
            EXPECT_EQ(r.Id, id);
            EXPECT_EQ(&object, field.get());
            // Gives text such as "down 5,6 right shift". A left button adds no word, and neither
            // does a move without buttons: "move 7,8".
            events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) +
                             (button == Qt::RightButton ? " right" : "") +
                             (modifiers & Qt::ShiftModifier ? " shift" : ""));
        };
    };
    // Nothing assigned: nothing fires, nothing breaks.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    edit->SetOnTextObjectMouseDown(record("down"));
    edit->SetOnTextObjectMouseUp(record("up"));
    edit->SetOnTextObjectMouseMove(record("move"));
    // Starts as false, so a true at the end can only be the value the editor passed in.
    bool ignorePreset = false;
    edit->SetOnTextObjectClick([&](TTextObj& r, TRtObject&, bool& ignore) {
        EXPECT_EQ(r.Id, id);
        ignorePreset = ignore;
        events.push_back("click");
    });
    QTest::mousePress(widget, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    QTest::mouseRelease(widget, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    // Carries no button, and sendEvent delivers it before returning, so its entry falls between
    // the two clicks.
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 8), widget->mapToGlobal(QPointF(7, 8)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(9, 4));
    EXPECT_EQ(events,
              (std::vector<std::string>{"down 5,6 right shift", "up 5,6 right shift", "click",
                                        "move 7,8", "down 9,4", "up 9,4", "click"}));
    EXPECT_TRUE(ignorePreset);
    EXPECT_EQ(edit->CurrentObject(), field.get());
}

TEST_F(ControlMouseTest, AControlAwayFromItsRecordFiresNothing) {
    ASSERT_NE(widget, nullptr);
    int fired = 0;
    edit->SetOnTextObjectMouseDown(
        [&](TTextObj&, TRtObject&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++fired; });
    // The control moved off its object's place: no record lies under its corner.
    field->GetControl()->SetBounds(400, 200, 50, 20);
    // Called directly with a default ControlMouse, so the outcome rests on finding a record at the
    // control's new place and not on a widget event.
    edit->DoTextObjectMouseDown(*field, ControlMouse{});
    EXPECT_EQ(fired, 0);
}

// ------------------------------------------------------------------ cursors

TEST(CursorNumbersTest, NumbersMapToShapes) {
    struct Case {
        int16_t number;
        std::optional<Qt::CursorShape> shape;
    };
    for (const Case& c :
         {Case{0, std::nullopt}, Case{-2, Qt::ArrowCursor}, Case{-3, Qt::CrossCursor},
          Case{-4, Qt::IBeamCursor}, Case{-14, Qt::SplitHCursor}, Case{-21, Qt::PointingHandCursor},
          Case{-22, Qt::SizeAllCursor}, Case{5, std::nullopt}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CursorShapeOf(c.number), c.shape);
    }
}

class CursorTest : public ::testing::Test {
  protected:
    // Leaves "linked Plain words " with the picture behind it. The link takes positions 0 to 6 and
    // the plain words start at 7, which the positions 2 and 10 in the test below rely on.
    CursorTest() {
        // A child window: a top-level window never drops its own cursor mark.
        window.resize(600, 400);
        edit = std::make_unique<TRtCustomRtfEdit>(&window);
        edit->resize(600, 400);
        edit->SetText("{\\rtf1\\ansi\\fs24 Plain words " + testing::PictureRtf() + "\\par}");
        edit->SetCaretPos(0);
        // Copied, marked as a link and set back, so the typed characters keep the rest of the
        // style at the caret. It has to precede InputString, which types with the current
        // attributes.
        TAttr link = edit->RtfText().CurrentAttr();
        link.Style.Include(S::afsHyperLink);
        edit->RtfText().CurrentAttr() = link;
        edit->InputString(u"linked ");
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        edit->repaint();
    }
    // The point over character position pos.
    QPoint PointAt(int32_t pos) {
        TRtRTFTextInput& t = edit->RtfText();
        TPositionQuery query;
        query.AbsolutePos = pos;
        if (pos == 0) query.ParNumber = 0;
        TextPosition at;
        t.FindPosition(query, at);
        // The edges of this character and the next give the middle of the glyph, which leaves room
        // for rounding in the conversion to screen units.
        const int32_t left = t.GetCharX(*at.Par, *at.Line, at.Pos);
        const int32_t right = t.GetCharX(*at.Par, *at.Line, at.Pos + 1);
        return {t.LayoutToScreen((left + right) / 2 + t.HorzScrollPos()) + t.LeftPageOffset(),
                t.LayoutToScreen(at.Line->Y() + at.Line->Height() / 2 - t.VertScrollPos() +
                                 t.PageTopOffset())};
    }
    QPoint PictureCentre() {
        // The list is const, but the object must be tied to its record before GetObjectScreenRect
        // can work out its place, and ControlRect is read only after that call.
        TTextObj& record = const_cast<TTextObj&>(edit->RtfText().TextObjects().front());
        record.Object->SetTextObj(&record);
        EXPECT_TRUE(edit->RtfText().GetObjectScreenRect(*record.Object));
        const platform::PixelRect r = record.Object->ControlRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The shape shown after a move to point; nothing for the window's own cursor.
    std::optional<Qt::CursorShape> ShapeAfterMoveTo(QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, edit->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.get(), &move);
        // A widget without a cursor of its own answers cursor() with its parent's, which would
        // look like an arrow set on purpose. The attribute tells the two apart.
        if (!edit->testAttribute(Qt::WA_SetCursor)) return std::nullopt;
        return edit->cursor().shape();
    }
    // Made before the window: a widget needs the application.
    QApplication& application = lks::testing::TestApplication();
    QWidget window;
    // Declared after window and so destroyed before it: the editor leaves its parent's child list
    // first, and the window does not delete it a second time.
    std::unique_ptr<TRtCustomRtfEdit> edit;
};

// An object's own number goes before the editor's object cursor: with -2 in the editor and -22 on
// the picture, SizeAllCursor is shown. A link cursor of 0 leaves the window's own cursor.
TEST_F(CursorTest, LinksAndObjectsShowTheirCursors) {
    auto* picture = dynamic_cast<TRtObject*>(edit->RtfText().TextObjects().front().Object.get());
    ASSERT_NE(picture, nullptr);
    struct Case {
        const char* name;
        int16_t hyperLinkCursor;
        int16_t textObjectCursor;
        int16_t objectsOwn;
        bool overLink;  // else over the picture
        std::optional<Qt::CursorShape> shape;
    };
    for (const Case& c : {
             Case{"link, no link cursor", 0, -2, 0, true, std::nullopt},
             Case{"link, hand", -21, -2, 0, true, Qt::PointingHandCursor},
             Case{"object, default object cursor", 0, -2, 0, false, Qt::ArrowCursor},
             Case{"object, other object cursor", -21, -3, 0, false, Qt::CrossCursor},
             Case{"object with a cursor of its own", 0, -2, -22, false, Qt::SizeAllCursor},
         }) {
        SCOPED_TRACE(c.name);
        // One editor serves all the cases, so each setting is written every time. A move over a
        // picture with cursor 0 stores the editor's number in it, and without the reset the -2 of
        // one case would carry into the next.
        edit->SetHyperLinkCursor(c.hyperLinkCursor);
        edit->SetTextObjectCursor(c.textObjectCursor);
        picture->SetCursor(c.objectsOwn);
        EXPECT_EQ(ShapeAfterMoveTo(c.overLink ? PointAt(2) : PictureCentre()), c.shape);
        // Plain text: the window's own cursor again.
        EXPECT_EQ(ShapeAfterMoveTo(PointAt(10)), std::nullopt);
    }
    // An object without a cursor keeps the one it was given.
    picture->SetCursor(0);
    edit->SetTextObjectCursor(-3);
    ShapeAfterMoveTo(PictureCentre());
    EXPECT_EQ(picture->Cursor(), -3);
}

// ------------------------------------------------------------------ spelling positions

TEST(ScannedWordPositionTest, TheSuggestionPlaceIsBelowTheWordsLine) {
    lks::testing::TestApplication();
    TRtCustomRtfEdit edit;
    edit.resize(500, 300);
    // Asks for a place away from the screen's corner, so that a mix-up of global and widget
    // coordinates would show.
    edit.move(40, 60);
    edit.SetText("{\\rtf1\\ansi\\fs24 Frist line\\par Secnd line\\par}");
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.StartWordScan();
    ASSERT_EQ(edit.GetNextWord(), u"Frist");
    int x = 0;
    int y = 0;
    // Both arguments are outputs in global coordinates: x is the editor's left edge and y the
    // bottom of the word's line.
    edit.SelectScannedWordAt(x, y);
    EXPECT_EQ(edit.GetSelectedText(), u"Frist");
    EXPECT_EQ(x, edit.mapToGlobal(QPoint(0, 0)).x());
    const int top = edit.mapToGlobal(QPoint(0, 0)).y();
    EXPECT_GT(y, top);
    EXPECT_EQ(edit.GetScannedWordPos(), y);
    // The caret line's bottom: the caret's own box ends there.
    const QRect caret =
        static_cast<QWidget&>(edit).inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the 1 leads to
    // the first row below the caret.
    EXPECT_EQ(y, top + caret.bottom() + 1);
    // Selecting the word has not disturbed the scan, which goes on with the next word and then
    // into the next paragraph.
    EXPECT_EQ(edit.GetNextWord(), u"line");
    EXPECT_EQ(edit.GetNextWord(), u"Secnd");
    edit.SelectScannedWordAt(x, y);
    EXPECT_EQ(edit.GetSelectedText(), u"Secnd");
    // caret still describes the first line, so the second line's bottom is estimated from it, with
    // 2 pixels of slack. For a caret from row 4 to row 23 the next line would end at 2 * 24 - 4 =
    // 44, and 42 is the least accepted.
    EXPECT_GE(y - top, 2 * (caret.bottom() + 1) - caret.top() - 2);
    EXPECT_EQ(edit.GetScannedWordPos(), y);
}

}  // namespace
}  // namespace lks::richtext
