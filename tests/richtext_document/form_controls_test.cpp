/*
 * Exercises form controls and shapes from storage through to the screen: object streams, RTF,
 * taking values, creation by class name or file, placing the window control, and painting. The
 * round-trip tests take objects from Samples, send them through Saved and Loaded or through Place,
 * WriteRtf and testing::ReadRtf, and compare the one-line texts Describe makes of the object
 * before and after. The control tests use recording windows and a text with a fixed object
 * rectangle, while the painting tests compare the calls a RecordingCanvas has noted, in exact
 * pixels. The engine's yes word for check boxes is shared state, so the test that changes it puts
 * it back.
 */
#include "richtext/document/form_controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "richtext/document/engine_state.h"
#include "richtext/document/object_stream.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/shape_object.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/doubles/richtext/recording_control_host.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using platform::PixelRect;
using platform::RecordingCanvas;

// Brackets keep empty entries and entry borders visible: {"a", "", "b"} gives "[a][][b]", and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += "[" + item + "]";
    return joined;
}

// Every stored property of a form control or shape, as one line.
std::string Describe(TRtObject& object) {
    // Comparing one text instead of many getters makes a failed test print both complete lines, so
    // the differing property can be read off. A property added to a class is covered by the
    // round-trip tests only once it is printed here.
    std::ostringstream out;
    out << object.ClassName() << " name=" << object.ObjName() << " tag=" << object.ObjTag()
        << " size=" << object.WidthTW() << "x" << object.HeightTW()
        << " color=" << object.Color().value() << " font=" << object.Font().Family << "/"
        << object.Font().PointSize << "/" << object.Font().Bold << object.Font().Italic
        << object.Font().Underline << object.Font().StrikeOut << "/" << object.FontColor().value()
        << " text=" << object.GetText();
    // The parameter is the base type, so each cast picks out the extra properties of one class. An
    // object matching none of these casts, such as an edit, gets the common part only.
    if (auto* combo = dynamic_cast<TRtOComboBox*>(&object))
        out << " items=" << Join(combo->Items()) << " index=" << combo->ItemIndex()
            << " style=" << static_cast<int>(combo->ComboboxStyle());
    if (auto* check = dynamic_cast<TRtOCheckBox*>(&object))
        out << " checked=" << check->Checked()
            << " alignment=" << static_cast<int>(check->Alignment());
    if (auto* memo = dynamic_cast<TRtOMemo*>(&object)) out << " lines=" << Join(memo->Lines());
    if (auto* shape = dynamic_cast<TRtOShape*>(&object))
        out << " shape=" << static_cast<int>(shape->Shape())
            << " pen=" << shape->Pen().Color.value() << "/" << shape->Pen().Width << "/"
            << static_cast<int>(shape->Pen().Style) << " brush=" << shape->Brush().Color.value()
            << "/" << static_cast<int>(shape->Brush().Style) << " caption=" << shape->Caption();
    return out.str();
}

// The font is underlined as well as bold, so two style flags have to survive a round trip.
platform::FontRequest TimesBold() {
    platform::FontRequest font{"Times New Roman", 12};
    font.Bold = true;
    font.Underline = true;
    return font;
}

// One object of each kind, with properties away from their defaults.
std::vector<std::shared_ptr<TRtObject>> Samples() {
    auto edit = std::make_shared<TRtOEdit>();
    edit->SetObjName("LastName");
    // The text mixes a two-byte UTF-8 letter with braces. Braces delimit groups in RTF, so they
    // come back as text only if the writer and reader treat them as such.
    edit->SetText("M\xC3\xBCller & {Sons}");
    edit->SetFont(TimesBold());
    edit->SetFontColor(platform::colors::kNavy);
    edit->SetColor(platform::colors::kYellow);

    auto combo = std::make_shared<TRtOComboBox>();
    combo->SetObjName("Salutation");
    // The euro sign takes three bytes in UTF-8 and has no place in Latin-1, which makes this item
    // a check on the character conversion.
    combo->SetItems({"Mr", "Mrs", "Dr \xE2\x82\xAC"});
    combo->SetComboboxStyle(TComboBoxStyle::csDropDownList);
    // The index refers to the items set above, so it has to follow SetItems.
    combo->SetItemIndex(2);
    combo->SetObjTag(42);

    auto typed = std::make_shared<TRtOComboBox>();
    typed->SetItems({"one", "two"});
    typed->SetItemIndex(1);
    // The text now differs from every item while index 1 stays selected, so storage has to keep
    // the index and the typed text separately.
    typed->SetAsString("", "typed by hand");

    auto check = std::make_shared<TRtOCheckBox>();
    check->SetObjName("Agree");
    check->SetText("I agree");
    check->SetChecked(true);
    check->SetAlignment(TLeftRight::taRightJustify);
    check->SetColor(platform::colors::kWindow);

    auto memo = std::make_shared<TRtOMemo>();
    // The empty line in the middle must come back as a line of its own: Join shows it as "[]"
    // between its neighbours.
    memo->SetLines({"first line", "", "third \xC3\xA9"});
    memo->SetColor(platform::colors::kSilver);
    // The width and height are set by hand so that the round trips also compare a size chosen by
    // the caller.
    memo->SetWidthTW(3000);
    memo->SetHeightTW(1500);

    auto shape = std::make_shared<TRtOShape>();
    shape->SetShape(TShapeType::stRoundSquare);
    shape->SetPen({platform::colors::kRed, 3, TPenStyle::psDash});
    shape->SetBrush({platform::colors::kAqua, TBrushStyle::bsClear});
    shape->SetCaption("Stamp here");
    shape->SetColor(platform::colors::kCream);
    return {edit, combo, typed, check, memo, shape};
}

// The result is binary and may hold zero bytes, so callers compare it by length and never as a C
// string.
std::string Saved(TRtObject& object) {
    std::stringstream stream;
    object.SaveObjectStream(stream);
    return stream.str();
}

// The object an object stream holds, read as the RTF reader reads it.
std::shared_ptr<TRtObject> Loaded(const std::string& bytes) {
    std::istringstream in(bytes);
    ObjectStreamInfo info;
    // Two steps share one stream position: the first reads what is needed to choose and create the
    // class, the second lets the new object read on from there. The result is null when no object
    // could be created, so callers must check it before use.
    std::shared_ptr<TRtObject> object = CreateObjectFromStream(nullptr, in, info);
    if (object) object->LoadObjectStream(&in);
    return object;
}

// ------------------------------------------------------------------ object streams

TEST(FormControls, EachKindKeepsItsPropertiesThroughItsObjectStream) {
    for (const auto& object : Samples()) {
        // Names the class in any failure message of this pass, since the six samples share the
        // same checks.
        SCOPED_TRACE(object->ClassName());
        const std::shared_ptr<TRtObject> back = Loaded(Saved(*object));
        // An ASSERT rather than an EXPECT, because the next lines dereference the pointer.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Describe(*back), Describe(*object));
        EXPECT_TRUE(back->IsFormControl() == object->IsFormControl());
    }
}

TEST(FormControls, ComboBoxAndMemoCarryTheirTextAsTextLines) {
    TRtOComboBox combo;
    combo.SetItems({"a", "b", "c"});
    combo.SetItemIndex(1);
    const std::string bytes = Saved(combo);
    // The tail is the 4 bytes "TXT" and zero, then three lines of 3 bytes each: 4 + 9 = 13. The
    // explicit length is needed because a plain literal would end at the zero byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 13), std::string("TXT\0a\r\nb\r\nc\r\n", 13));
    EXPECT_EQ(combo.ItemIndex(), 1);  // kept across writing

    TRtOMemo memo;
    // Both kinds of line end split the value, yet writing puts a carriage return and line feed
    // after each line, the last one included. That makes 4 + 5 + 5 + 7 = 21 bytes.
    memo.SetAsString("ignored", "one\ntwo\r\nthree");
    EXPECT_EQ(Join(memo.Lines()), "[one][two][three]");
    const std::string memoBytes = Saved(memo);
    EXPECT_EQ(memoBytes.substr(memoBytes.size() - 21),
              std::string("TXT\0one\r\ntwo\r\nthree\r\n", 21));
}

TEST(FormControls, EditCheckBoxAndShapeCarryNoData) {
    TRtOEdit edit;
    // The last four bytes stand where the text lines of a combo box begin with "TXT" and zero. For
    // an edit they are all zero, for a check box and a shape they are three question marks and a
    // zero.
    EXPECT_EQ(Saved(edit).substr(Saved(edit).size() - 4), std::string(4, '\0'));
    TRtOCheckBox check;
    EXPECT_EQ(Saved(check).substr(Saved(check).size() - 4), std::string("???\0", 4));
    TRtOShape shape;
    EXPECT_EQ(Saved(shape).substr(Saved(shape).size() - 4), std::string("???\0", 4));
}

TEST(FormControls, FontAndColorAreLeftOutWhileTheyFollowTheParent) {
    TRtOEdit edit;
    edit.SetFont(TimesBold());
    edit.SetColor(platform::colors::kRed);
    // The flags are switched on after a font and a colour have been given, so entries missing from
    // the stream are due to the flags and not to values that were never set.
    edit.SetParentFont(true);
    edit.SetParentColor(true);
    const std::string bytes = Saved(edit);
    EXPECT_EQ(bytes.find("Font."), std::string::npos);
    // Searching for the bare word also rules out longer names that end in it, such as a font
    // colour.
    EXPECT_EQ(bytes.find("Color"), std::string::npos);
    // The edit's default colour is not stored either.
    TRtOEdit plain;
    // The leading byte 5 is the length of "Color", so a longer name ending in that word does not
    // match. The literal is split because C is a hex digit and would otherwise be taken into the
    // \x05 escape.
    EXPECT_EQ(Saved(plain).find("\x05"
                                "Color"),
              std::string::npos);
    EXPECT_NE(Saved(plain).find("Font.Name"), std::string::npos);
}

// Damaged streams: every cut of a stream reads without a crash, and values out of range are
// refused.
TEST(FormControls, DamagedStreamsReadWithoutHarm) {
    for (const auto& object : Samples()) {
        const std::string bytes = Saved(*object);
        // Cuts after 0, 1, 2 and so on up to one byte short of the whole, so the break falls once
        // inside every header, name, value and text line.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::shared_ptr<TRtObject> back = Loaded(bytes.substr(0, cut));
            // The line itself is not compared. Building it reads every property, which would
            // expose an object left half set up.
            if (back) Describe(*back);
        }
    }
    // This block is put together by hand because the setters of a real combo box are not a way to
    // get such values into a stream.
    PropertyWriter writer;
    writer.Integer("ComboboxStyle", 99);
    writer.Integer("ItemIndex", 7);
    std::ostringstream block;
    WriteObjectClassHeader("TRtOComboBox", block);
    writer.WriteTo(block);
    // Eight bytes: the 4-byte mark, then "a", a line end and "b". The last line has no line end
    // and still counts as an item, so there are two.
    block.write("TXT\0a\r\nb", 8);
    const auto combo = std::dynamic_pointer_cast<TRtOComboBox>(Loaded(block.str()));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ComboboxStyle(), TComboBoxStyle::csDropDown);
    // The index 7 stands in the properties, ahead of the items, so it can only be judged once the
    // text lines have been read.
    EXPECT_EQ(combo->ItemIndex(), -1);  // beyond the two items
    EXPECT_EQ(Join(combo->Items()), "[a][b]");

    PropertyWriter shapeWriter;
    shapeWriter.Integer("Pen.Width", -5);
    shapeWriter.Integer("Shape", 6);
    std::ostringstream shapeBlock;
    WriteObjectClassHeader("TRtOShape", shapeBlock);
    // Nothing follows the properties here, so the shape is also read from a stream that has no
    // data part.
    shapeWriter.WriteTo(shapeBlock);
    const auto shape = std::dynamic_pointer_cast<TRtOShape>(Loaded(shapeBlock.str()));
    ASSERT_NE(shape, nullptr);
    // A negative pen width comes back as 0, and a shape number without a matching kind leaves the
    // rectangle.
    EXPECT_EQ(shape->Pen().Width, 0);
    EXPECT_EQ(shape->Shape(), TShapeType::stRectangle);
}

// ------------------------------------------------------------------ RTF

std::string WriteRtf(const TRtRTFText& text) {
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    // An ASSERT cannot be used in a function that returns a value. A failed write is reported here
    // and the caller goes on with whatever was written.
    EXPECT_EQ(writer.Execute(out), kWriteOk);
    return out.str();
}

// A text holding each object in line, one after another.
void Place(TRtRTFText& text, const std::vector<std::shared_ptr<TRtObject>>& objects) {
    // The paragraph reads "<", one object character for each object, then ">", so every object has
    // text on both sides or a neighbouring object.
    TParagraph* par =
        testing::AddParagraph(text, u"<" + std::u16string(objects.size(), kObjectChar) + u">");
    for (std::size_t i = 0; i < objects.size(); ++i) {
        TTextObj* record = text.AddTextObject(objects[i]);
        // The record in the text has its own width and height beside the object's. They are copied
        // here, and the RTF test compares the record's width after reading.
        record->Width = objects[i]->WidthTW();
        record->Height = objects[i]->HeightTW();
        // Index 0 is the "<", so object i belongs to the character at i + 1.
        testing::PlaceObject(*par->FirstLine(), static_cast<int32_t>(i + 1), *record);
    }
}

TEST(FormControls, EachKindKeepsItsPropertiesThroughRtfWrittenThenRead) {
    TRtRTFText text;
    const auto objects = Samples();
    Place(text, objects);
    const std::string rtf = WriteRtf(text);
    TRtRTFText back;
    const ReadStatus status = testing::ReadRtf(back, rtf);
    EXPECT_FALSE(status.Partial) << status.Reason;
    ASSERT_EQ(back.TextObjects().size(), objects.size()) << rtf;
    // The records are walked in step with the samples, which relies on reading them back in the
    // order they were placed. The size check above keeps the iterator from running past the end.
    auto record = back.TextObjects().begin();
    for (const auto& object : objects) {
        auto* read = dynamic_cast<TRtObject*>(record->Object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Describe(*read), Describe(*object));
        EXPECT_EQ(record->Width, object->WidthTW());
        ++record;
    }
}

TEST(FormControls, TwoFormControlsOfOneNameStayTwoObjects) {
    TRtRTFText text;
    auto first = std::make_shared<TRtOEdit>();
    first->SetObjName("Field");
    first->SetText("one");
    auto second = std::make_shared<TRtOEdit>();
    second->SetObjName("Field");
    second->SetText("two");
    Place(text, {first, second});
    TRtRTFText back;
    // Reading must not merge the two edits because of their equal names: each has its own text,
    // and merging would lose one of them.
    testing::ReadRtf(back, WriteRtf(text));
    ASSERT_EQ(back.TextObjects().size(), 2u);
    const auto& a = back.TextObjects().front().Object;
    const auto& b = back.TextObjects().back().Object;
    EXPECT_NE(a, b);
    EXPECT_EQ(dynamic_cast<TRtObject&>(*a).GetText(), "one");
    EXPECT_EQ(dynamic_cast<TRtObject&>(*b).GetText(), "two");

    // Objects that are no form controls are still shared by name.
    TRtRTFText shapes;
    auto shape = std::make_shared<TRtOShape>();
    shape->SetObjName("Logo");
    auto again = std::make_shared<TRtOShape>();
    again->SetObjName("Logo");
    Place(shapes, {shape, again});
    TRtRTFText shapesBack;
    testing::ReadRtf(shapesBack, WriteRtf(shapes));
    ASSERT_EQ(shapesBack.TextObjects().size(), 2u);
    // Two places in the text, but one object: both records hold the same pointer.
    EXPECT_EQ(shapesBack.TextObjects().front().Object, shapesBack.TextObjects().back().Object);
}

// ------------------------------------------------------------------ values

TEST(FormControls, ComboBoxSetAsString) {
    TRtOComboBox combo;
    combo.SetItems({"Mr", "Mrs", "Dr"});
    combo.SetItemIndex(2);
    combo.SetAsString("caption", "Mr");
    // A value equal to an item selects it, so the index moves from 2 to 0.
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(combo.GetText(), "Mr");

    combo.SetAsString("caption", "Prof");  // not an item: shown, the selection kept
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(combo.GetText(), "Prof");

    combo.SetComboboxStyle(TComboBoxStyle::csDropDownList);
    combo.SetAsString("caption", "Prof");  // a list takes only items
    // With csDropDownList the same unknown value clears the selection, where the editable style
    // above kept index 0.
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(FormControls, CheckBoxYesWords) {
    // Words match in any case but only as a whole: "ja" counts, while "ja " with a trailing space
    // and "yess" do not.
    const struct {
        const char* value;
        bool checked;
    } cases[] = {{"yes", true}, {"YES", true}, {"x", true},    {"X", true},    {"ja", true},
                 {"Ja", true},  {"1", true},   {".t.", true},  {"True", true}, {"no", false},
                 {"", false},   {"0", false},  {"ja ", false}, {"yess", false}};
    for (const auto& c : cases) {
        TRtOCheckBox check;
        // Starting from the opposite state means SetAsString has to set the box in every case, to
        // unchecked as well as to checked.
        check.SetChecked(!c.checked);
        check.SetAsString("Caption", c.value);
        EXPECT_EQ(check.Checked(), c.checked) << '"' << c.value << '"';
        EXPECT_EQ(check.GetText(), c.value);
        // The first argument ends up as the caption of the window control, while the object's own
        // text is the value.
        EXPECT_EQ(dynamic_cast<CheckBoxControl*>(check.GetControl())->Caption(), "Caption");
    }
    // The yes word lives in the engine and not in the check box, so it is saved here and restored
    // below for the tests that follow. The checks in between are EXPECTs, which do not return
    // early and skip the restoring.
    EngineState& engine = Engine();
    const std::string saved = engine.CheckBoxYesWord();
    engine.SetCheckBoxYesWord("oui");
    TRtOCheckBox check;
    check.SetAsString("", "OUI");
    EXPECT_TRUE(check.Checked());
    // "ja" was accepted above and is refused now, so it came from the engine's word, which "oui"
    // has replaced.
    check.SetAsString("", "ja");
    EXPECT_FALSE(check.Checked());
    engine.SetCheckBoxYesWord(saved);
}

TEST(FormControls, EditAndMemoTakeValues) {
    TRtOEdit edit;
    edit.SetAsString("caption", "value");
    EXPECT_EQ(edit.GetText(), "value");
    EXPECT_EQ(dynamic_cast<EditControl*>(edit.GetControl())->Text(), "value");

    // Eleven bytes, with a zero after the sixth. The edit takes the text up to the zero and drops
    // "rest", and the single byte DF becomes the two UTF-8 bytes C3 9F. The literal is split
    // because "e" is a hex digit.
    std::istringstream bytes(
        std::string("Stra\xDF"
                    "e\0rest",
                    11));  // Windows-1252
    edit.LoadDataFromStream(bytes);
    EXPECT_EQ(edit.GetText(),
              "Stra\xC3\x9F"
              "e");
}

TEST(FormControls, AChangeOfTheControlReachesTheObject) {
    // Counts the calls by which an object asks its text to place it again. The text is declared
    // before the controls that are given it, so it is destroyed after them.
    struct CountingText : TRtRTFText {
        void PlaceObjects(TRtObjectBase* object) override {
            (void)object;
            ++placed;
        }
        int placed = 0;
    } text;
    TRtOCheckBox check;
    check.SetOwnerText(&text);
    check.SetChecked(true);
    EXPECT_EQ(text.placed, 1);
    TRtOComboBox combo;
    combo.SetOwnerText(&text);
    combo.SetItems({"a"});
    combo.SetItemIndex(0);
    // Filling the items and choosing one add a single call between them: 1 from the check box plus
    // 1 makes 2.
    EXPECT_EQ(text.placed, 2);
}

// ------------------------------------------------------------------ registry and files

TEST(FormControls, RegisteredByNameAndForTextFiles) {
    for (const char* name : {"TRtOShape", "TRtOEdit", "TRtOComboBox", "TRtOCheckBox", "TRtOMemo",
                             "TRtOImage", "TRtOPaintBox"}) {
        const std::shared_ptr<TRtObject> object = CreateObjectByClassName(name);
        EXPECT_EQ(object->ClassName(), name);
    }
    // The extension is given without its dot and in lower case. The file below ends in ".TXT", so
    // the lookup by file has to ignore case.
    EXPECT_EQ(FindObjectClassForExtension("txt"), "TRtOMemo");

    // The process id keeps test runs that go on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lks_form_controls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "notes.TXT";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read. Binary mode keeps the two different line ends as written, and E9 is a
    // Windows-1252 byte that comes back as C3 A9.
    std::ofstream(file, std::ios::binary) << "first\r\nsecond \xE9\nthird";
    const std::shared_ptr<TRtObject> memo = CreateObjectForFile(file.string(), false);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(Join(dynamic_cast<TRtOMemo&>(*memo).Lines()), "[first][second \xC3\xA9][third]");
    EXPECT_EQ(memo->GetFileFilter(), "Textfiles (*.TXT)|*.TXT");
    std::filesystem::remove_all(dir);
}

TEST(FormControls, NaturalSizesComeFromTheControlAtScreenResolution) {
    TRtOComboBox combo;
    // Natural sizes are in twips: 1440 to the inch over 96 pixels to the inch gives 15 for each
    // pixel, so 21 pixels of height become 315.
    EXPECT_EQ(combo.GetNaturalWidth(), 145 * 15);
    EXPECT_EQ(combo.GetNaturalHeight(), 21 * 15);
    TRtOCheckBox check;
    EXPECT_EQ(check.GetNaturalHeight(), 17 * 15);
    // The width of a check box is the general default and is not taken from its control.
    EXPECT_EQ(check.GetNaturalWidth(), kDefaultObjectWidth);
}

// ------------------------------------------------------------------ showing the control

// A text that puts every object at one place of its window.
struct PlacingText : TRtRTFText {
    // The place reaches the object through SetControlRect, and the return value only says that
    // there is one.
    bool GetObjectScreenRect(TRtObjectBase& object) override {
        object.SetControlRect(rect);
        return true;
    }
    PixelRect rect{10, 20, 110, 70};
};

TEST(FormControls, ShowControlPlacesTheControlOverTheObject) {
    PlacingText text;
    RecordingControlHost window;
    TRtOEdit edit;
    edit.SetOwnerText(&text);
    edit.SetParentWindow(&window);
    edit.SetColor(platform::colors::kYellow);
    EXPECT_FALSE(edit.GetControl()->Visible());
    // Before its first showing the control is not only hidden but also parked far left of the
    // window's visible area.
    EXPECT_EQ(edit.GetControl()->Bounds().left, -1000);
    edit.ShowControl();
    const WindowControl& control = *edit.GetControl();
    EXPECT_TRUE(control.Visible());
    EXPECT_EQ(control.Bounds(), (PixelRect{10, 20, 110, 70}));
    EXPECT_EQ(control.Parent(), &window);
    EXPECT_EQ(control.Color(), platform::colors::kYellow);
    edit.HideControl();
    EXPECT_FALSE(control.Visible());

    // A check box already in place is drawn again.
    TRtOCheckBox check;
    check.SetOwnerText(&text);
    check.ShowControl();
    // The first call moves the control into place without a repaint. The second finds it already
    // there and repaints once.
    EXPECT_EQ(check.GetControl()->Repaints(), 0);
    check.ShowControl();
    EXPECT_EQ(check.GetControl()->Repaints(), 1);
}

TEST(FormControls, TheComboBoxKeepsItsHeightAtTheBottomOfItsRectangle) {
    TRtEmbeddedComboBox box;
    // The arguments are left, top, width and height, so the asked rectangle ends at 5 + 200 = 205
    // and 10 + 60 = 70. The box keeps the bottom and moves its top to 70 - 21 = 49.
    box.SetBounds(5, 10, 200, 60);
    EXPECT_EQ(box.Bounds(), (PixelRect{5, 49, 205, 70}));  // 21 high, at the bottom
    box.SetBounds(5, 10, 200, 15);                         // lower than itself: taken
    EXPECT_EQ(box.Bounds(), (PixelRect{5, 10, 205, 25}));

    PlacingText text;
    TRtOComboBox combo;
    combo.SetOwnerText(&text);
    combo.SetItems({"a", "b"});
    combo.SetItemIndex(1);
    combo.SetComboboxStyle(TComboBoxStyle::csDropDownList);
    combo.ShowControl();
    const auto& control = dynamic_cast<const TRtEmbeddedComboBox&>(*combo.GetControl());
    // The same rule applied to PlacingText's rectangle, which runs from 20 to 70: the top is again
    // 70 - 21 = 49.
    EXPECT_EQ(control.Bounds(), (PixelRect{10, 49, 110, 70}));
    EXPECT_EQ(control.Style(), TComboBoxStyle::csDropDownList);  // applied on first showing
    EXPECT_EQ(control.ItemIndex(), 1);
}

TEST(FormControls, ANewParentWindowHidesTheControlFirst) {
    RecordingControlHost one;
    RecordingControlHost two;
    TRtOMemo memo;
    EXPECT_TRUE(memo.GetControl()->Visible());  // a memo starts visible
    memo.SetParentWindow(&one);
    EXPECT_FALSE(memo.GetControl()->Visible());
    EXPECT_EQ(memo.GetControl()->Parent(), &one);
    memo.SetParentWindow(nullptr);
    // A null parent is ignored, so the memo stays with the window it had.
    EXPECT_EQ(memo.ParentWindow(), &one);
    memo.SetParentWindow(&two);
    EXPECT_EQ(memo.GetControl()->Parent(), &two);
}

// ------------------------------------------------------------------ painting

TEST(FormControls, AnEditPaintsItsTextOnePixelInsideAndKeepsItsControlHidden) {
    TRtOEdit edit;
    edit.SetText("Smith");
    edit.SetColor(platform::colors::kYellow);
    RecordingCanvas canvas(96, 96);
    edit.PaintToCanvas(canvas, {100, 50, 200, 70});
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "Smith");
    EXPECT_EQ(canvas.texts[0].x, 101);
    EXPECT_EQ(canvas.texts[0].y, 51);
    ASSERT_FALSE(canvas.fills.empty());
    // The fill and the clip cover the whole rectangle. Only the text is moved in by one pixel, to
    // 101 and 51.
    EXPECT_EQ(canvas.fills[0].rect, (PixelRect{100, 50, 200, 70}));
    EXPECT_EQ(canvas.fills[0].color, platform::colors::kYellow);
    ASSERT_FALSE(canvas.clipCalls.empty());
    EXPECT_EQ(canvas.clipCalls[0].rect, (PixelRect{100, 50, 200, 70}));
    EXPECT_FALSE(edit.GetControl()->Visible());

    // On a printer of 600 pixels an inch the image keeps its proportions.
    RecordingCanvas printer(600, 600);
    edit.PaintToCanvas(printer, {600, 300, 1200, 420});
    ASSERT_EQ(printer.texts.size(), 1u);
    // One screen pixel at 96 to the inch is 6.25 printer pixels, so the one-pixel inset arrives as
    // 6 whole pixels: 600 + 6.
    EXPECT_EQ(printer.texts[0].x, 606);
}

TEST(FormControls, ACheckBoxPaintsItsBoxBesideItsText) {
    // The alignment names the side of the text, not of the box. With taLeftJustify the text starts
    // at 1 and the box covers 82 to 96, with taRightJustify the box covers 1 to 15 and the text
    // starts at 16.
    const struct {
        TLeftRight alignment;
        bool checked;
        int textX;
        int boxLeft;
    } cases[] = {{TLeftRight::taLeftJustify, false, 1, 82},
                 {TLeftRight::taRightJustify, true, 16, 1},
                 {TLeftRight::taLeftJustify, true, 1, 82}};
    for (const auto& c : cases) {
        TRtOCheckBox check;
        check.SetText("Yes");
        check.SetAlignment(c.alignment);
        check.SetChecked(c.checked);
        RecordingCanvas canvas(96, 96);
        check.PaintToCanvas(canvas, {0, 0, 100, 20});
        ASSERT_EQ(canvas.texts.size(), 1u);
        EXPECT_EQ(canvas.texts[0].x, c.textX);
        const PixelRect box{c.boxLeft, 1, c.boxLeft + 14, 15};
        ASSERT_EQ(canvas.frames.size(), 1u);
        EXPECT_EQ(canvas.frames[0], box);
        // The first fill is the background, so a check mark shows up as a second, black fill over
        // the box. The size is tested first so that fills[1] is read only when it exists.
        const bool filled = canvas.fills.size() == 2 && canvas.fills[1].rect == box &&
                            canvas.fills[1].color == platform::colors::kBlack;
        EXPECT_EQ(filled, c.checked);
    }
}

TEST(FormControls, AComboBoxPaintsItsText) {
    TRtOComboBox combo;
    combo.SetItems({"Mr", "Mrs"});
    combo.SetItemIndex(1);
    RecordingCanvas canvas(96, 96);
    combo.PaintToCanvas(canvas, {0, 0, 100, 20});
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "Mrs");
    EXPECT_FALSE(combo.GetControl()->Visible());
}

TEST(FormControls, AMemoPaintsTheLinesThatFitWhole) {
    TRtOMemo memo;
    memo.SetLines({"one", "two", "three", "four"});
    RecordingCanvas canvas(96, 96);
    // The memo's font is selected before measuring, so that h is the line height the memo paints
    // with.
    canvas.SetFont(memo.Font(), memo.FontColor());
    const int h = canvas.LineMetrics().Height;
    memo.PaintToCanvas(canvas, {0, 0, 200, 3 * h});  // the third line would touch the bottom
    ASSERT_EQ(canvas.texts.size(), 2u);
    EXPECT_EQ(canvas.texts[0].text, "one");
    EXPECT_EQ(canvas.texts[1].y, h);
    EXPECT_FALSE(memo.GetControl()->Visible());
}

TEST(FormControls, ShapesAreDrawnInsideThePen) {
    using Figure = RecordingCanvas::Figure;
    // With pen 4 the ellipse moves in by 2 at the left and top and by 1 at the right and bottom:
    // 10 to 12, 110 to 109. Pens 0 and 1 move nothing. A round square in 60 x 100 has side 60 and
    // is centred from 20 to 80. The corner of 15 is a quarter of the shorter side, 60.
    const struct {
        TShapeType shape;
        int pen;
        PixelRect rect;
        Figure::Kind kind;
        PixelRect figure;
        int corner;
    } cases[] = {
        // A circle in 100 x 60 with pen 1: diameter 60, centred across.
        {TShapeType::stCircle, 1, {0, 0, 100, 60}, Figure::Ellipse, {20, 0, 80, 60}, 0},
        {TShapeType::stEllipse, 1, {0, 0, 100, 60}, Figure::Ellipse, {0, 0, 100, 60}, 0},
        {TShapeType::stEllipse, 4, {10, 10, 110, 70}, Figure::Ellipse, {12, 12, 109, 69}, 0},
        {TShapeType::stEllipse, 0, {0, 0, 100, 60}, Figure::Ellipse, {0, 0, 100, 60}, 0},
        {TShapeType::stRoundRect, 1, {0, 0, 100, 60}, Figure::RoundRect, {0, 0, 100, 60}, 15},
        {TShapeType::stRoundSquare, 1, {0, 0, 60, 100}, Figure::RoundRect, {0, 20, 60, 80}, 15},
    };
    for (const auto& c : cases) {
        TRtOShape shape;
        shape.SetShape(c.shape);
        shape.SetPen({platform::colors::kRed, c.pen, TPenStyle::psSolid});
        RecordingCanvas canvas(96, 96);
        shape.PaintToCanvas(canvas, c.rect);
        ASSERT_EQ(canvas.figures.size(), 1u);
        const Figure& f = canvas.figures[0];
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.rect, c.figure) << static_cast<int>(c.shape) << " pen " << c.pen;
        EXPECT_EQ(f.cornerWidth, c.corner);
        EXPECT_EQ(f.pen, platform::colors::kRed);
        EXPECT_EQ(f.fill, platform::colors::kWhite);
        EXPECT_TRUE(f.outline);
        // The background first, in the shape's colour.
        ASSERT_FALSE(canvas.fills.empty());
        // The background covers the full rectangle even where the figure is smaller, as with the
        // circle.
        EXPECT_EQ(canvas.fills[0].rect, c.rect);
        EXPECT_EQ(canvas.fills[0].color, platform::colors::kWindow);
    }
}

TEST(FormControls, RectanglesFillWithTheBrushAndFrameWithThePen) {
    TRtOShape shape;
    shape.SetShape(TShapeType::stSquare);
    shape.SetBrush({platform::colors::kBlue, TBrushStyle::bsSolid});
    shape.SetTransparent(true);
    RecordingCanvas canvas(96, 96);
    shape.PaintToCanvas(canvas, {0, 0, 100, 60});
    ASSERT_EQ(canvas.fills.size(), 1u);  // transparent: no background
    // The square takes the shorter side, 60, and is centred across: (100 - 60) / 2 = 20, so it
    // runs from 20 to 80.
    EXPECT_EQ(canvas.fills[0].rect, (PixelRect{20, 0, 80, 60}));
    EXPECT_EQ(canvas.fills[0].color, platform::colors::kBlue);
    ASSERT_EQ(canvas.frames.size(), 1u);
    EXPECT_EQ(canvas.frames[0], (PixelRect{20, 0, 80, 60}));

    TRtOShape clear;
    clear.SetBrush({platform::colors::kBlue, TBrushStyle::bsClear});
    // psClear drops the frame although the pen has a width, and bsClear drops the fill although
    // the brush has a colour. With the background off as well, nothing is painted.
    clear.SetPen({platform::colors::kBlack, 1, TPenStyle::psClear});
    clear.SetTransparent(true);
    RecordingCanvas empty(96, 96);
    clear.PaintToCanvas(empty, {0, 0, 100, 60});
    EXPECT_TRUE(empty.fills.empty());
    EXPECT_TRUE(empty.frames.empty());
}

TEST(FormControls, AShapeCentresItsCaptionAndCutsItWithAnEllipsis) {
    TRtOShape shape;
    shape.SetCaption("Hi");
    RecordingCanvas canvas(96, 96);
    shape.PaintToCanvas(canvas, {0, 0, 200, 100});
    ASSERT_EQ(canvas.texts.size(), 1u);
    // Measured on the same canvas after painting, because the width depends on the font selected
    // there.
    const int width = canvas.TextWidth("Hi");
    EXPECT_EQ(canvas.texts[0].x, (200 - width) / 2);
    EXPECT_EQ(canvas.texts[0].y, (100 - canvas.LineMetrics().Height) / 2);

    shape.SetCaption(std::string(200, 'W'));
    RecordingCanvas narrow(96, 96);
    shape.PaintToCanvas(narrow, {0, 0, 120, 40});
    ASSERT_EQ(narrow.texts.size(), 1u);
    const std::string& shown = narrow.texts[0].text;
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const int room = 120 - 2 * (narrow.TextWidth("A") / 2);  // half an "A" off each side
    EXPECT_LE(narrow.TextWidth(shown), room);
    // The shown text is some number of "W" and the dots, so one more "W" in front is the next
    // longer cut. That one must not fit, which proves no more was cut off than needed.
    EXPECT_GT(narrow.TextWidth("W" + shown), room);
}

}  // namespace
}  // namespace lks::richtext
