/*
 * Checks how embedded objects are written to and read from streams, created by class name or file
 * extension, selected by clicks and painted. Most tests save an object through Saved, then load
 * the bytes into a fresh one or damage them first. Memo adds a property and data of its own to the
 * base class, which shows where derived classes join the format. The fixture registers Memo before
 * each test and puts the engine's extension list back afterwards, because tests change that shared
 * list. The painting and helper tests at the end need no registration and do without the fixture.
 */
#include "richtext/document/object_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "richtext/document/engine_error.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/doubles/richtext/recording_control_host.h"

namespace lks::richtext {
namespace {

using namespace std::string_literals;
using platform::RecordingCanvas;

// An object class with data and a stored property of its own.
class Memo : public TRtObject {
  public:
    std::string ClassName() const override { return "TestMemo"; }
    // Stored as the data kind in the stream; after a load it comes back through FileExt.
    std::string GetFileExt() override { return "TXT"; }
    // The natural size differs from the base default of 1440 by 720, so a test can tell which of
    // the two an object was given.
    int32_t GetNaturalWidth() override { return 500; }
    int32_t GetNaturalHeight() override { return 300; }
    void SaveDataToStream(std::ostream& stream) override { stream << data; }
    void LoadDataFromStream(std::istream& stream) override {
        // Reads to the end of the stream, which works because the data is the last thing an object
        // writes.
        data.assign(std::istreambuf_iterator<char>(stream), {});
    }
    void Edit() override { ++edits; }

    std::string data;
    std::string caption;
    int edits = 0;

  protected:
    void WriteProperties(PropertyWriter& writer) const override {
        // The base properties go first, which makes Caption the last one in the block. The test
        // with damaged blocks relies on that order.
        TRtObject::WriteProperties(writer);
        writer.String("Caption", caption);
    }
    bool ReadProperty(const ObjectProperty& p) override {
        if (p.Name == "Caption") {
            caption = p.String;
            return true;
        }
        // Names this class does not know are passed on, so the base properties are still read for
        // a Memo.
        return TRtObject::ReadProperty(p);
    }
};

// Registers the test class and restores the extension registry afterwards.
class ObjectStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before a test can register anything. Only the extensions are restored later; the
        // class itself stays registered, hence the call that registers it once.
        saved_ = Engine().ObjectExtensions();
        RegisterClassOnce(ClassInfoOf<Memo>("TestMemo"));
    }
    void TearDown() override { Engine().SetObjectExtensions(saved_); }

    // The process id in the directory name keeps test runs at the same time apart.
    std::filesystem::path TempFile(const std::string& name) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("lks_object_stream_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir / name;
    }

  private:
    std::vector<std::string> saved_;
};

std::string Saved(TRtObject& object) {
    std::stringstream stream;
    object.SaveObjectStream(stream);
    return stream.str();
}

TEST_F(ObjectStreams, GoldenBytesOfAPlainObject) {
    TRtObject object;
    // Each property is a length byte, the name, a type byte and the value: type 2 has one byte,
    // type 1 a four-byte integer, type 3 a four-byte length and text. WidthTW takes 1 + 7 + 1 + 4
    // = 13 bytes, and all eight add up to 112, or 70 in hex. Numbers are little-endian, so A0 05
    // is 1440. The literals are split because a hex escape would swallow a following hex digit
    // such as the E of Extra, and the s suffix keeps the embedded zeros.
    const std::string expected =
        "\x11\x0E"
        "\x0A\x00"
        "TRtObject\0"       // header: magic 3601, n = 10, name and zero
        "\x70\x00\x00\x00"  // property block of 112 bytes
        "\x0C"
        "UsePageWidth"
        "\x02"
        "\x00"
        "\x07"
        "WidthTW"
        "\x01"
        "\xA0\x05\x00\x00"
        "\x08"
        "HeightTW"
        "\x01"
        "\xD0\x02\x00\x00"
        "\x07"
        "ObjName"
        "\x03"
        "\x00\x00\x00\x00"
        "\x06"
        "ObjTag"
        "\x01"
        "\x00\x00\x00\x00"
        "\x0C"
        "WriteRTFMode"
        "\x01"
        "\x00\x00\x00\x00"
        "\x0A"
        "StreamName"
        "\x03"
        "\x00\x00\x00\x00"
        "\x05"
        "Extra"
        "\x03"
        "\x00\x00\x00\x00"
        "???\0"s;  // data kind; no data follows
    EXPECT_EQ(Saved(object), expected);
    EXPECT_TRUE(object.DataInline());
}

TEST_F(ObjectStreams, StoredPropertiesSurviveARoundTrip) {
    Memo memo;
    memo.SetUsePageWidth(true);
    memo.SetHeightTW(999);
    memo.SetObjName("Greeting");
    memo.SetObjTag(-7);
    memo.SetWriteRTFMode(TRtObjectWriteRTFMode::wobBoth);
    memo.SetExtra("alt text");
    memo.caption = "Dear";
    memo.data = "line one\nline two";
    // The values differ from the defaults, so a property that was not stored would show up below.
    std::stringstream stream(Saved(memo));

    Memo back;
    back.LoadObjectStream(&stream);
    EXPECT_TRUE(back.UsePageWidth());
    EXPECT_EQ(back.HeightTW(), 999);
    EXPECT_EQ(back.ObjName(), "Greeting");
    EXPECT_EQ(back.ObjTag(), -7);
    EXPECT_EQ(back.WriteRTFMode(), TRtObjectWriteRTFMode::wobBoth);
    EXPECT_EQ(back.Extra(), "alt text");
    EXPECT_EQ(back.caption, "Dear");
    EXPECT_EQ(back.FileExt(), "TXT");
    EXPECT_EQ(back.data, "line one\nline two");
    EXPECT_TRUE(back.DataLoaded());

    // A stream of another class: its properties are skipped, the data kind and data read.
    TRtObject plain;
    // Clears the end-of-stream state that the first load can leave. There is no seek here, so the
    // test counts on LoadObjectStream going back to the start by itself.
    stream.clear();
    plain.LoadObjectStream(&stream);
    EXPECT_EQ(plain.ObjName(), "");
    EXPECT_EQ(plain.FileExt(), "TXT");
    EXPECT_TRUE(plain.DataLoaded());
}

TEST_F(ObjectStreams, DataKeptOutsideTheDocumentIsAskedFor) {
    TRtObject linked;
    // A stream name marks the data as kept elsewhere: the data kind becomes four zero bytes and
    // nothing follows it.
    linked.SetStreamName("logo.bmp");
    const std::string bytes = Saved(linked);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\0\0\0\0"s);
    EXPECT_FALSE(linked.DataInline());

    std::stringstream stream(bytes);
    TRtObject back;
    std::vector<int> states;
    // This handler records the call but leaves the flag alone, so the object still counts as not
    // loaded.
    back.SetOnLoadStream([&](TRtObject&, const std::string& name, TRtOCurrState state, bool&) {
        EXPECT_EQ(name, "logo.bmp");
        states.push_back(static_cast<int>(state));
    });
    back.LoadObjectStream(&stream);
    EXPECT_FALSE(back.DataLoaded());
    EXPECT_EQ(states, std::vector<int>{0});

    // A handler that supplies the data is not asked again.
    back.SetOnLoadStream([&](TRtObject&, const std::string&, TRtOCurrState state, bool& done) {
        states.push_back(static_cast<int>(state));
        done = true;
    });
    // The first call asks with state 2 and the handler reports success; the second finds the data
    // loaded and does not ask. That leaves 0 from the load and a single 2.
    back.UpdateControl();
    back.UpdateControl();
    EXPECT_EQ(states, (std::vector<int>{0, 2}));
    EXPECT_TRUE(back.Placed());
}

TEST_F(ObjectStreams, ClassHeaderEdges) {
    std::stringstream longName;
    // The name field holds at most 99 bytes with its closing zero, so 120 letters are cut to 98.
    // The whole header is then 4 + 99 = 103 bytes.
    WriteObjectClassHeader(std::string(120, 'C'), longName);
    const std::string bytes = longName.str();
    ASSERT_EQ(bytes.size(), 4u + 99u);
    EXPECT_EQ(bytes.substr(0, 4), "\x11\x0E\x63\x00"s);  // n = 99
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(ReadObjectClassHeader(longName), std::string(98, 'C'));

    // One more than the limit: the reader refuses the header and does not shorten the name. A
    // wrong magic number and a name that ends early give the same empty result.
    std::string tooLong = "\x11\x0E\x64\x00"s + std::string(100, 'C');  // n = 100
    std::stringstream n100(tooLong);
    EXPECT_EQ(ReadObjectClassHeader(n100), "");
    std::stringstream wrongMagic(
        "\x12\x0E\x03\x00"
        "AB\0"s);
    EXPECT_EQ(ReadObjectClassHeader(wrongMagic), "");
    std::stringstream cut(
        "\x11\x0E\x09\x00"
        "TRt"s);
    EXPECT_EQ(ReadObjectClassHeader(cut), "");
}

TEST_F(ObjectStreams, ADamagedPropertyBlockEndsTheReadSilently) {
    Memo memo;
    memo.SetObjName("kept");
    memo.caption = "lost";
    const std::string bytes = Saved(memo);
    // Cut inside the last property (Caption): what came before it is read.
    for (std::size_t cut : {bytes.size() - 10, std::size_t{30}, std::size_t{14}, std::size_t{6}}) {
        std::stringstream stream(bytes.substr(0, cut));
        Memo back;
        back.LoadObjectStream(&stream);
        // Only the longest piece still contains ObjName; the other three end before it.
        if (cut > 100) {
            EXPECT_EQ(back.ObjName(), "kept") << cut;
        }
        EXPECT_EQ(back.caption, "") << cut;
    }
    // A block length beyond the stream reads no further than the stream.
    std::string huge = bytes;
    // The header takes 4 bytes and TestMemo with its zero 9, so the block length is at bytes 13 to
    // 16. The new value is the largest positive 32-bit integer.
    huge[13] = '\xFF';
    huge[14] = '\xFF';
    huge[15] = '\xFF';
    huge[16] = '\x7F';
    std::stringstream stream(huge);
    Memo back;
    back.LoadObjectStream(&stream);
    EXPECT_EQ(back.ObjName(), "kept");
}

TEST_F(ObjectStreams, UsePageWidthFollowsThePage) {
    TRtRTFText text;
    text.Header().SetLeftMargin(1440);
    text.Header().SetRightMargin(1440);
    TRtObject object;
    object.SetOwnerText(&text);
    object.SetUsePageWidth(true);
    // The page width of 12240 less both margins of 1440 and a further 10 gives 9350.
    EXPECT_EQ(object.WidthTW(), 12240 - 2880 - 10);
    // A width set while the page rules is not remembered: once the option is off, the default 1440
    // returns and not 100.
    object.SetWidthTW(100);
    EXPECT_EQ(object.WidthTW(), 9350);
    object.SetUsePageWidth(false);
    EXPECT_EQ(object.WidthTW(), 1440);
}

TEST_F(ObjectStreams, ExtensionRegistry) {
    // The lookup ignores case and a leading dot, but the extension must match in full, so BM does
    // not find bmp.
    EXPECT_EQ(FindObjectClassForExtension("bmp"), "TRtOImage");
    EXPECT_EQ(FindObjectClassForExtension(".Wmf"), "TRtOImage");
    EXPECT_EQ(FindObjectClassForExtension(".BM"), "");
    RegisterObjectExtension("TestMemo", ".bmp");
    EXPECT_EQ(FindObjectClassForExtension("BMP"), "TestMemo");  // later registrations win

    RegisterObjectExtension("TestMemo", ".memo");
    auto memo = CreateObjectForExtension("memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->ClassName(), "TestMemo");
    // An object created for an extension takes its natural size, here 500 by 300.
    EXPECT_EQ(memo->WidthTW(), 500);
    EXPECT_EQ(memo->HeightTW(), 300);
    // A class that is registered for an extension but not for creation gives nothing.
    RegisterObjectExtension("TNotRegistered", ".nrg");
    EXPECT_EQ(CreateObjectForExtension("nrg"), nullptr);
    EXPECT_EQ(CreateObjectForExtension("xyz"), nullptr);
}

TEST_F(ObjectStreams, ObjectsForFiles) {
    RegisterObjectExtension("TestMemo", ".memo");
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before it is loaded.
    const auto path = TempFile("note.memo");
    { std::ofstream(path, std::ios::binary) << "from the file"; }
    auto loaded = std::dynamic_pointer_cast<Memo>(CreateObjectForFile(path.string(), false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->data, "from the file");
    // Comes from the file's name without the dot, not from GetFileExt, which would give TXT.
    EXPECT_EQ(loaded->FileExt(), "memo");
    EXPECT_EQ(loaded->WidthTW(), 500);
    EXPECT_EQ(loaded->Color(), platform::colors::kWindow);

    // With true the object only remembers the path as its stream name, and its data stays empty.
    auto linked = CreateObjectForFile(path.string(), true);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->StreamName(), path.string());
    EXPECT_EQ(std::dynamic_pointer_cast<Memo>(linked)->data, "");
    EXPECT_EQ(CreateObjectForFile("/nowhere/picture.xyz", false), nullptr);

    loaded->data = "saved";
    const auto out = TempFile("out.memo");
    loaded->SaveToFile(out.string());
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved");
    // A file that may not be written keeps what it held.
    std::filesystem::permissions(out, std::filesystem::perms::owner_read);
    loaded->data = "saved again";
    EXPECT_THROW(loaded->SaveToFile(out.string()), std::runtime_error);
    std::ifstream kept(out, std::ios::binary);
    // The failed save must not have emptied the file before it threw.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "saved");
    EXPECT_THROW(loaded->LoadFromFile((TempFile("missing.memo")).string()), std::exception);
    std::filesystem::remove_all(path.parent_path());
}

TEST_F(ObjectStreams, CreatingByNameAndFromStreams) {
    EXPECT_EQ(CreateObjectByClassName("trtobject")->ClassName(), "TRtObject");
    // An unknown name throws here, while reading an unknown class from a stream further down gives
    // null.
    EXPECT_THROW(CreateObjectByClassName("TNoSuchObject"), ERtEngineError);

    Memo memo;
    memo.SetObjName("m");
    memo.SetObjTag(4);
    memo.SetWidthTW(800);
    memo.SetHeightTW(400);
    memo.data = "x";
    std::stringstream stream(Saved(memo));
    TRtRTFText text;
    ObjectStreamInfo info;
    auto created = CreateObjectFromStream(&text, stream, info);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->OwnerText(), &text);
    EXPECT_EQ(info.Name, "m");
    EXPECT_EQ(info.Tag, 4);
    EXPECT_EQ(info.Width, 800);
    EXPECT_EQ(info.Height, 400);

    std::stringstream unknown;
    // This header is well formed and fails only at the class lookup; the garbage below already
    // fails as a header.
    WriteObjectClassHeader("TNoSuchObject", unknown);
    EXPECT_EQ(CreateObjectFromStream(&text, unknown, info), nullptr);
    std::stringstream garbage("garbage");
    EXPECT_EQ(CreateObjectFromStream(&text, garbage, info), nullptr);
}

TEST_F(ObjectStreams, CloneCopiesThroughTheStream) {
    Memo memo;
    memo.SetObjName("orig");
    // The file name is not among the stored properties listed in the golden bytes, so Clone has to
    // carry it over besides the stream.
    memo.SetFileName("/tmp/a.memo");
    memo.caption = "c";
    memo.data = "payload";
    memo.SetWidthTW(777);
    auto copy = std::dynamic_pointer_cast<Memo>(memo.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ObjName(), "orig");
    EXPECT_EQ(copy->FileName(), "/tmp/a.memo");
    EXPECT_EQ(copy->caption, "c");
    EXPECT_EQ(copy->data, "payload");
    EXPECT_EQ(copy->WidthTW(), 777);

    // Clone needs a registered class to create the copy from, so this one gives null.
    class Unregistered : public TRtObject {
        std::string ClassName() const override { return "TUnregistered"; }
    } unregistered;
    EXPECT_EQ(unregistered.Clone(), nullptr);
}

// A text whose objects are all visible.
class VisibleText : public TRtRTFTextIo {
  public:
    // Stands in for layout: objects count as visible without being formatted or shown.
    bool GetObjectScreenRect(TRtObjectBase&) override { return true; }
};

TEST_F(ObjectStreams, ClicksToggleTheSelectionAndADoubleClickStartsEditing) {
    VisibleText text;
    auto memo = std::make_shared<Memo>();
    memo->SetOwnerText(&text);
    TTextObj* record = text.AddTextObject(memo);
    // Object and record must know each other, since a click on the object selects its record in
    // the text.
    memo->SetTextObj(record);
    memo->ObjectClick();
    EXPECT_EQ(text.SelectedObject(), record);
    memo->ObjectClick();
    EXPECT_EQ(text.SelectedObject(), nullptr);
    // Selects again, so that the double click below has a selection to take away.
    memo->ObjectClick();

    memo->ObjectDblClick();  // no parent window: selects none, no editing
    EXPECT_EQ(text.SelectedObject(), nullptr);
    EXPECT_EQ(memo->edits, 0);
    RecordingControlHost window;
    memo->SetParentWindow(&window);
    memo->ObjectDblClick();
    EXPECT_EQ(memo->edits, 1);
    EXPECT_TRUE(memo->GetSelectedFlag());
    memo->EndEdit();
    EXPECT_FALSE(memo->GetSelectedFlag());

    // Select without a placement takes the object's first one.
    memo->SetTextObj(nullptr);
    memo->Select(true);
    EXPECT_EQ(text.SelectedObject(), record);
}

// Records where it was asked to paint.
class Painter : public TRtObject {
  public:
    std::string ClassName() const override { return "TestPainter"; }
    void Paint() override {
        // Canvas, rectangle and PreparePaint are noted during the call, because PaintToCanvas
        // changes them only for that time.
        canvases.push_back(PaintCanvas());
        rects.push_back(PaintRect());
        prepared.push_back(PreparePaint());
        // Thrown after recording, to test that the object's own paint state comes back even when
        // painting fails.
        if (fail) throw std::runtime_error("paint failed");
    }
    std::vector<platform::Canvas*> canvases;
    std::vector<platform::PixelRect> rects;
    std::vector<bool> prepared;
    bool fail = false;
};

// A text whose objects always get a place to paint.
class PaintingText : public TRtRTFText {
  public:
    bool GetObjectRect(TRtObjectBase&) override { return true; }
};

TEST(ObjectPainting, PaintToCanvasPaintsElsewhereAndRestores) {
    PaintingText text;
    Painter painter;
    painter.SetOwnerText(&text);
    // No canvas has been set, so null is the state that must return after each paint.
    platform::Canvas* own = nullptr;
    EXPECT_TRUE(painter.PreparePaint());
    RecordingCanvas canvas(96, 96);
    painter.PaintToCanvas(canvas, {1, 2, 97, 50});
    EXPECT_EQ(painter.canvases, std::vector<platform::Canvas*>{&canvas});
    EXPECT_EQ(painter.rects, (std::vector<platform::PixelRect>{{1, 2, 97, 50}}));
    EXPECT_EQ(painter.prepared, std::vector<bool>{false});  // the text's canvas stays alone
    EXPECT_EQ(painter.PaintCanvas(), own);
    EXPECT_TRUE(painter.PreparePaint());

    painter.fail = true;
    EXPECT_THROW(painter.PaintToCanvas(canvas, {0, 0, 5, 5}), std::runtime_error);
    EXPECT_EQ(painter.PaintCanvas(), own);
    EXPECT_EQ(painter.PaintRect(), platform::PixelRect{});
    EXPECT_TRUE(painter.PreparePaint());
}

TEST(ObjectPainting, APictureOfTheObjectIsSizedAtNinetySixPixelsPerInch) {
    TRtObject object;
    // An inch has 1440 twips, so at 96 pixels one pixel is 15 twips. A width of 1000 is 66.7
    // pixels and gives 67, so the fraction is not cut off.
    EXPECT_EQ(object.BitmapRect(), (platform::PixelRect{0, 0, 96, 48}));  // 1440 x 720 twips
    object.SetWidthTW(1000);
    object.SetHeightTW(15);
    EXPECT_EQ(object.BitmapRect(), (platform::PixelRect{0, 0, 67, 1}));
}

TEST(ObjectHelpers, RelativeFileNamesAndHtmlAttributes) {
    EXPECT_EQ(MakeRelativeFileName("", "/a/b.bmp"), "/a/b.bmp");
    // The base directory is matched without regard to case. A file outside it is reduced to its
    // bare name, and an empty base leaves the path as it was.
    EXPECT_EQ(MakeRelativeFileName("/Docs/", "/docs/img/b.bmp"), "img/b.bmp");
    EXPECT_EQ(MakeRelativeFileName("/Docs/", "/other/b.bmp"), "b.bmp");
    // Quoted text ends at the closing quote and loses its leading blanks.
    EXPECT_EQ(ParseHTMLAttrText("\"  Hello world\" rest"), "Hello world");
    EXPECT_EQ(ParseHTMLAttrText("plain"), "plain");
    EXPECT_EQ(ParseHTMLAttrNumber("\"120px\""), 120);
    EXPECT_EQ(ParseHTMLAttrNumber("px"), 0);
    // A number too large for 32 bits gives 0, the same as text without leading digits, and is not
    // limited to the largest value.
    EXPECT_EQ(ParseHTMLAttrNumber("99999999999"), 0);
}

}  // namespace
}  // namespace lks::richtext
