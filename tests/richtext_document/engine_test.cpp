/*
 * Checks the engine state that the document classes share, and the helpers around it: message
 * strings, character tables, the class registry, the writer's steps, the reference printer, and
 * the links between editors, tools and style collections. The state is reached through Engine()
 * and lives while at least one EngineUse exists, so a setting holds for the rest of its test and
 * is gone in the next. Small fakes replace printers, writers, editors and tools. Several tests
 * drive one object step by step, so the order of their statements matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/printer_catalog.h"
#include "richtext/document/class_registry.h"
#include "richtext/document/editor_interfaces.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/reader_writer.h"
#include "richtext/document/rtf_text.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

// Each test gets a fresh engine state.
class EngineTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so this member opens the state before the
    // body runs and releases it only after the body's locals are gone.
    EngineUse use;
};

TEST_F(EngineTest, StartUpState) {
    const EngineState& e = lks::richtext::Engine();
    EXPECT_EQ(e.AutoColor(), platform::colors::kBlack);
    EXPECT_EQ(e.MergeOpenChar(), u'«');
    EXPECT_EQ(e.MergeCloseChar(), u'»');
    EXPECT_EQ(e.HighlightColor(), platform::colors::kRed);
    EXPECT_EQ(e.PageSizeLookup()(11906, 16783).PaperId, 9);
    EXPECT_EQ(e.LanguageOffset(), 0);
    EXPECT_EQ(e.MetricsCacheSize(), 50);
    EXPECT_EQ(e.DefaultFontSize(), 10);
    EXPECT_EQ(e.BulletChar(), u'l');
    EXPECT_EQ(e.BulletFont(), "WingDings");
    EXPECT_EQ(e.DefaultReaderWriter().TextWriterName, "TRtTextWriter");
    EXPECT_EQ(e.DefaultReaderWriter().RTFWriterName, "TRtRTFWriter");
    EXPECT_EQ(e.DefaultReaderWriter().HTMLWriterName, "TRtHTMLWriter");
    EXPECT_EQ(e.DefaultReaderWriter().TextReaderName, "TRtTextReader");
    EXPECT_EQ(e.DefaultReaderWriter().RTFReaderName, "TRtRTFReader");
    EXPECT_EQ(e.DefaultReaderWriter().HTMLReaderName, "TRtHTMLReader");
    EXPECT_EQ(e.EngineDecimalChar(), u'.');  // the C locale's separator
    EXPECT_EQ(kBitMasks[0], 1u);
    EXPECT_EQ(kBitMasks[31], 0x80000000u);
}

TEST_F(EngineTest, StateLivesUntilTheLastUserLeaves) {
    // Differs from the start value 0, so a state rebuilt by the second user would show.
    lks::richtext::Engine().SetLanguageOffset(5);
    {
        EngineUse second;
        EXPECT_EQ(lks::richtext::Engine().LanguageOffset(), 5);
    }
    EXPECT_EQ(lks::richtext::Engine().LanguageOffset(), 5);  // one user is still there
}

// A plain TEST without the fixture, because the fixture's own EngineUse would outlast the inner
// block and keep the state alive. Here no user is left after the block, and the next one must find
// 0, not 7.
TEST(EngineLifetime, LastShutdownDropsTheState) {
    {
        EngineUse use;
        lks::richtext::Engine().SetLanguageOffset(7);
    }
    EngineUse again;
    EXPECT_EQ(lks::richtext::Engine().LanguageOffset(), 0);
}

TEST_F(EngineTest, Messages) {
    struct Case {
        int id;
        const char* text;
    };
    // The language offset is 0 here, so the ids are looked up as they stand. An id without an
    // entry gives an empty string, not an error, even between ids that have one, as 56514 lies
    // between 56513 and 56518.
    const Case cases[] = {
        {56501,
         "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
         "(*.txt)|*.TXT|All files (*.*)|*.*"},
        {56502, "Do you want to abort operation?"},
        {56507, "formatting ..."},
        {56513, "Delete all tab stops?"},
        {56518, "Graphic Files (*.BMP,*.WMF)|*.BMP;*.WMF"},
        {56520, "Textfiles (*.TXT)|*.TXT"},
        {56522, "Graphic support was not linked. Please include unit RtEmOBJ to project."},
        {56528, "Wrong ScreenResMode in object "},
        {56529, "Text not found"},
        {56530, "Insertpoint not defined. Provide tag or fieldname"},
        {56535, "Text-Writer class not found "},
        {56536, "Text-Reader class not found "},
        {56537, "Incorrect IO Class :"},
        {56538, "Mode not supported"},
        {56552, "Paste"},
        {56565, "No"},
        {56514, ""},  // not in the table
        {56539, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadEngineString(c.id), c.text) << c.id;
}

TEST_F(EngineTest, UndoKindNames) {
    const char* names[] = {"Changes",
                           "Input",
                           "Delete",
                           "Attribute Modification",
                           "Indent Modification",
                           "Spacing Modification",
                           "Alignment Modification",
                           "Tabs Modification",
                           "Border Modification",
                           "Deletion",
                           "Drag and Drop",
                           "Paste"};
    // Kind k is message 56540 + k, so kind 12 is message 56552, the same "Paste" that the message
    // test expects. The array starts at kind 1, hence kind - 1.
    for (int kind = 1; kind <= 12; ++kind) EXPECT_EQ(LoadUndoKindName(kind), names[kind - 1]);
    EXPECT_EQ(LoadUndoKindName(0), "");
}

TEST_F(EngineTest, LanguageOffsetAndReplaceableLoader) {
    lks::richtext::Engine().SetLanguageOffset(12);
    EXPECT_EQ(LoadEngineString(56517), "Text not found");  // 56517 + 12
    EXPECT_EQ(LoadUndoKindName(0), "Paste");               // 56540 + 0 + 12
    lks::richtext::Engine().SetLanguageOffset(0);
    EXPECT_EQ(EngineString(msgTextNotFound), "Text not found");
    // The replacement returns the id it was asked for behind a '#', so the result shows both that
    // it was called and that msgTextNotFound reached it as 56529.
    lks::richtext::Engine().SetEngineStringLoader([](int id) { return "#" + std::to_string(id); });
    EXPECT_EQ(EngineString(msgTextNotFound), "#56529");
}

TEST_F(EngineTest, FormatGroupCaption) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Outer blanks go first, then the trailing colons, then one blank is put on each side: "
    // Tabs: " becomes "Tabs:", "Tabs" and " Tabs ". Nothing is trimmed after the colons, and an
    // empty or blank caption keeps just the two added blanks.
    const Case cases[] = {
        {"  Tabs: ", " Tabs "},
        {"Borders", " Borders "},
        {"Tabs::", " Tabs "},
        {"Tabs :", " Tabs  "},  // blanks before the colon stay
        {"", "  "},
        {"   ", "  "},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGroupCaption(c.in), c.out) << '"' << c.in << '"';
    EXPECT_EQ(MaxInteger(-3, 2), 2);
}

TEST_F(EngineTest, DelimiterAndHexTables) {
    for (char16_t c : {u' ', u',', u':', u'.', u'!', u'\t', u'@', u'\0'}) {
        EXPECT_TRUE(IsDelimiter(c)) << int(c);
    }
    // Punctuation is not always a delimiter: '@', just before 'A', is one, while '[' and '_',
    // after 'Z', are not. The last two characters lie beyond 255, so a table with one entry per
    // byte value cannot answer for them.
    for (char16_t c : {u'0', u'9', u'A', u'Z', u'a', u'[', u'_', u'é', u'Ł', u'東'}) {
        EXPECT_FALSE(IsDelimiter(c)) << int(c);
    }
    const char* digits = "0123456789ABCDEFabcdef";
    const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                          11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (int i = 0; digits[i] != 0; ++i) {
        EXPECT_TRUE(IsHexDigit(digits[i]));
        EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
    }
    // 0 is also the value of the digit '0', so a caller needs IsHexDigit to tell the two apart.
    // The cast keeps '\xff' at 255 where plain char is signed and would make it -1.
    for (char c : {'g', 'G', ' ', '\\', '\xff'}) {
        EXPECT_FALSE(IsHexDigit(static_cast<unsigned char>(c)));
        EXPECT_EQ(HexDigitValue(static_cast<unsigned char>(c)), 0);
    }
}

TEST_F(EngineTest, UsedColorIndexes) {
    TColorTable table;
    table.ResetToDefaults();
    table.Entries()[3].Used = false;  // 0..15 count anyway
    table.Entries()[40].Used = true;
    const auto used = UsedColorIndexes(table);
    // 16 fixed entries plus index 40 make 17. Clearing entry 3 removes nothing, and since the list
    // ascends, used[3] is still 3 and 40 comes last.
    ASSERT_EQ(used.size(), 17u);
    EXPECT_EQ(used[3], 3);
    EXPECT_EQ(used.back(), 40);
}

// --- class registry ---

class NullWriter : public TRtCustomTextWriter {
  public:
    std::string ClassName() const override { return "TNullWriter"; }
    void WriteNumber(std::string& out, int64_t n) override { out += std::to_string(n); }
    void WriteHexByte(std::string&, uint8_t) override {}
    int WriteHexBlock(std::span<const uint8_t>) override { return 0; }
    void Init() override { calls.push_back("init"); }
    int WriteHeader(std::ostream& s) override {
        calls.push_back("header");
        s << "H";
        return headerResult;
    }
    int WriteBody(std::ostream& s) override {
        calls.push_back("body");
        s << "B";
        return kWriteOk;
    }
    int WriteTrailer() override {
        calls.push_back("trailer");
        return kWriteOk;
    }
    void WriteEscaped(std::u16string_view, std::string&) override {}

    std::vector<std::string> calls;
    int headerResult = kWriteOk;
};

// Differs from NullWriter only in the name it reports, which is enough to see which of two
// registrations made an object.
class OtherWriter : public NullWriter {
  public:
    std::string ClassName() const override { return "TOtherWriter"; }
};

TEST_F(EngineTest, RegisterOnceAndCreateByName) {
    EXPECT_TRUE(RegisterClassOnce(ClassInfoOf<NullWriter>("TNullWriter")));
    // A different class under a name already taken: the call returns false and changes nothing, or
    // the object created below would call itself TOtherWriter.
    EXPECT_FALSE(RegisterClassOnce(ClassInfoOf<OtherWriter>("TNullWriter")));
    auto& registry = lks::richtext::Engine().ClassRegistry();
    auto created = registry.CreateByName("tnullwriter");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->ClassName(), "TNullWriter");  // the first registration stays
    EXPECT_NE(dynamic_cast<TRtCustomTextWriter*>(created.get()), nullptr);
    EXPECT_EQ(registry.CreateByName("TRtHTMLWriter"), nullptr);

    const ClassInfo list[] = {ClassInfoOf<OtherWriter>("TOtherWriter"),
                              ClassInfoOf<NullWriter>("TNullWriter")};
    RegisterClassList(list);
    EXPECT_NE(registry.FindClass("TOtherWriter"), nullptr);
}

TEST_F(EngineTest, WriterRunsItsStepsWhileTheResultIsOk) {
    NullWriter w;
    std::ostringstream out;
    EXPECT_EQ(w.Execute(out), kWriteOk);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"init", "header", "body", "trailer"}));
    EXPECT_EQ(out.str(), "HB");

    // The first step whose result is not kWriteOk ends the run: body and trailer are skipped and
    // Execute returns the header's error. Init has no result to check.
    NullWriter failing;
    failing.headerResult = kWriteError;
    std::ostringstream out2;
    EXPECT_EQ(failing.Execute(out2), kWriteError);
    EXPECT_EQ(failing.calls, (std::vector<std::string>{"init", "header"}));
}

// --- reference printer ---

class FakeDevice : public platform::PrinterMeasureDevice {
  public:
    FakeDevice(int dpi, bool characterStream) : dpi_(dpi), characterStream_(characterStream) {}
    int PixelsPerInchX() const override { return dpi_; }
    int PixelsPerInchY() const override { return dpi_; }
    bool IsCharacterStream() const override { return characterStream_; }
    const platform::FontMetrics& Metrics() const override { return metrics_; }

  private:
    int dpi_;
    bool characterStream_;
    platform::FixedFontMetrics metrics_;
};

// A printer system with four printers, told apart by name: Laser has 600 dpi, Inkjet and Teletype
// have 300, Teletype is a character device, and Broken is listed but cannot be opened. A test can
// change names and throws between two calls.
class FakeCatalog : public platform::PrinterCatalog {
  public:
    std::vector<std::string> PrinterNames() const override {
        if (throws) throw std::runtime_error("printer system down");
        return names;
    }
    std::string DefaultPrinterName() const override { return names.empty() ? "" : names[0]; }
    std::unique_ptr<platform::PrinterMeasureDevice> OpenMeasureDevice(
        std::string_view name) override {
        opened.emplace_back(name);
        if (name == "Broken") return nullptr;
        return std::make_unique<FakeDevice>(name == "Laser" ? 600 : 300, name == "Teletype");
    }
    std::vector<std::string> names{"Laser", "Inkjet", "Teletype", "Broken"};
    std::vector<std::string> opened;
    bool throws = false;
};

// One printer object goes through all the steps, so each result depends on the calls before it.
// IsOpen and NoPrinter are separate answers: after "NONE" the device is closed by choice, yet the
// flag stays false because printers exist.
TEST_F(EngineTest, ReferencePrinter) {
    FakeCatalog catalog;
    TReferencePrinter printer;
    printer.OpenDefaultPrinterDC();  // no catalog: no printer
    EXPECT_TRUE(printer.NoPrinter());
    EXPECT_FALSE(printer.IsOpen());

    printer.SetCatalog(&catalog);
    printer.OpenDefaultPrinterDC();
    EXPECT_FALSE(printer.NoPrinter());
    ASSERT_TRUE(printer.IsOpen());
    EXPECT_EQ(printer.DeviceName(), "Laser");
    EXPECT_EQ(printer.PixelsPerInchX(), 600);
    ASSERT_NE(printer.ReferenceCanvas(), nullptr);

    printer.OpenReferencePrinterDC("Inkjet");
    EXPECT_EQ(printer.DeviceName(), "Inkjet");
    EXPECT_EQ(printer.PixelsPerInchY(), 300);

    printer.OpenReferencePrinterDC("NONE");
    EXPECT_FALSE(printer.IsOpen());
    EXPECT_FALSE(printer.NoPrinter());

    printer.OpenReferencePrinterDC("Unknown");  // keeps the printer chosen before
    EXPECT_EQ(printer.DeviceName(), "Inkjet");

    printer.OpenReferencePrinterDC("Teletype");  // character devices are let go again
    EXPECT_FALSE(printer.IsOpen());
    EXPECT_EQ(printer.ReferenceCanvas(), nullptr);

    // A listed printer whose device comes back null ends up closed, but the catalog still has
    // printers, so the flag stays false.
    printer.OpenReferencePrinterDC("Broken");
    EXPECT_FALSE(printer.IsOpen());
    EXPECT_FALSE(printer.NoPrinter());

    // An exception from the catalog must not leave the call; it shows as the flag instead.
    catalog.throws = true;
    printer.OpenReferencePrinterDC("Laser");
    EXPECT_TRUE(printer.NoPrinter());

    catalog.throws = false;
    catalog.names.clear();
    printer.OpenDefaultPrinterDC();
    EXPECT_TRUE(printer.NoPrinter());
}

// The engine's own printer has no catalog yet, so opening the default sets its flag. The text has
// to be created afterwards, as it is a new text that takes the flag over.
TEST_F(EngineTest, NewTextTakesTheNoPrinterFlag) {
    lks::richtext::Engine().ReferencePrinter().OpenDefaultPrinterDC();
    TRtRTFText text;
    EXPECT_TRUE(text.Options().NoPrinter);
}

// --- editor and tool-control bases ---

class FakeEditor : public TRtCustomRtfEditClass {
  public:
    void InputCharAt(char16_t) override {}
    void SaveToStreamAndClear(std::ostream&) override {}
    void ExecuteToolCommand(int, int) override {}
    void UpdateToolState() override {}
    void SaveToStream(std::ostream&) override {}
    void AdjustToClientArea() override {}
};

class FakeTool : public TRtCustomToolCtrl {
  public:
    void UpdateStringValue(int, std::u16string_view) override {}
    void SelectButton(int) override {}
    void DeselectButton(int) override {}
    void EnableButton(int, bool) override {}
    void UpdateComboValue(int, int) override {}
    void HandleEditorMessage(int, int) override {}
};

TEST_F(EngineTest, ToolControlReportsItsNewEditor) {
    FakeEditor editor;
    FakeTool tool;
    std::vector<TRtCustomRtfEditClass*> seen;
    // Called with the tool and its new editor; detaching is reported too, with a null editor. The
    // lambda holds references to tool and seen, so both have to outlive the calls.
    tool.SetRTFEditChanged([&](TRtCustomToolCtrl& t, TRtCustomRtfEditClass* e) {
        EXPECT_EQ(&t, &tool);
        seen.push_back(e);
    });
    tool.AttachEditor(&editor);
    tool.AttachEditor(nullptr);
    EXPECT_EQ(seen, (std::vector<TRtCustomRtfEditClass*>{&editor, nullptr}));
    EXPECT_EQ(tool.Editor(), nullptr);
}

TEST_F(EngineTest, StyleCollectionClients) {
    FakeEditor a, b;
    auto first = std::make_unique<TRtCustomStyleCollection>();
    TRtCustomStyleCollection second;
    a.SetRtStyleCollection(first.get());
    b.SetRtStyleCollection(first.get());
    a.SetRtStyleCollection(first.get());  // the same one again: nothing
    EXPECT_EQ(first->Clients().size(), 2u);
    // Moving to another collection updates both sides: a leaves the first list and joins the
    // second.
    a.SetRtStyleCollection(&second);
    EXPECT_EQ(first->Clients(), std::vector<TRtCustomRtfEditClass*>{&b});
    EXPECT_EQ(second.Clients(), std::vector<TRtCustomRtfEditClass*>{&a});
    first.reset();  // freed: its clients forget it
    EXPECT_EQ(b.RtStyleCollection(), nullptr);
    {
        FakeEditor c;
        c.SetRtStyleCollection(&second);
    }
    EXPECT_EQ(second.Clients().size(), 1u);  // a destroyed editor leaves the list
    // Null detaches. second is declared after a and so destroyed before it, when a no longer
    // refers to it.
    a.SetRtStyleCollection(nullptr);
}

}  // namespace
}  // namespace lks::richtext
