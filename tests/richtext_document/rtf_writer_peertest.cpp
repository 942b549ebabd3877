// RTF we write opens in LibreOffice with the text of the model it was written from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/document/form_controls.h"
#include "richtext/document/picture_codecs.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/shape_object.h"
#include "richtext/document/text_writer.h"
#include "tests/richtext_document/libreoffice_support.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

using testing::Lines;
using testing::ModelLines;
using testing::ReadFile;

// LibreOffice's text export of a run of blanks read from RTF puts a six-per-em space (U+2006)
// before each blank; the blanks themselves are kept.
std::vector<std::string> WithoutSixPerEmSpaces(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        for (std::size_t at = line.find("\u2006"); at != std::string::npos;
             at = line.find("\u2006", at))
            line.erase(at, 3);
    }
    return lines;
}

void WriteRtfFile(const TRtRTFText& text, const fs::path& path) {
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ofstream out(path, std::ios::binary);
    ASSERT_EQ(writer.Execute(out), kWriteOk);
}

TEST(RtfWriterLibreOffice, OurRtfConvertsToTheSameText) {
    const testing::LibreOffice office;
    const std::vector<fs::path> sources = testing::RtfFixtureDocuments();
    ASSERT_GE(sources.size(), 4u);
    ASSERT_EQ(office.Convert(sources, "rtf", office.Folder() / "theirs"), 0);

    // Their documents read into the model, then written by us.
    std::vector<fs::path> ours;
    std::vector<std::vector<std::string>> expected;
    for (const fs::path& s : sources) {
        TRtRTFText text;
        testing::ReadRtf(
            text, ReadFile(office.Folder() / "theirs" / s.filename().replace_extension(".rtf")));
        fs::create_directories(office.Folder() / "ours");
        ours.push_back(office.Folder() / "ours" / s.filename().replace_extension(".rtf"));
        WriteRtfFile(text, ours.back());
        expected.push_back(ModelLines(text));
    }
    ASSERT_EQ(office.Convert(ours, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(ours[i].filename().string());
        const fs::path txt = office.Folder() / "txt" / ours[i].filename().replace_extension(".txt");
        EXPECT_EQ(WithoutSixPerEmSpaces(Lines(ReadFile(txt))), expected[i]);
    }
}

// A font tagged with a national character set: LibreOffice reads its text as we wrote it, next
// to text in an ANSI font.
TEST(RtfWriterLibreOffice, TextInAFontOfANationalCharacterSetReadsBack) {
    const testing::LibreOffice office;
    TRtRTFText text;
    testing::ReadRtf(text,
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Times New "
                     "Roman;}{\\f2\\fcharset161 Arial;}}caf\\'e9 {\\f1 \\'cf\\'f0\\'e8 "
                     "na\\u239?ve} {\\f2 \\'e1\\'e2}\\par}");
    const fs::path ours = office.Folder() / "charsets.rtf";
    WriteRtfFile(text, ours);
    ASSERT_EQ(office.Convert({ours}, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    const std::vector<std::string> lines =
        Lines(ReadFile(office.Folder() / "txt" / "charsets.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "café При naïve αβ");
}

// A letter in fonts whose names hold blanks and an accent: LibreOffice sets its text in those
// fonts by name.
TEST(RtfWriterLibreOffice, FontNamesReadBackByName) {
    const testing::LibreOffice office;
    TRtRTFText text;
    testing::ReadRtf(text,
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 "
                     "Caf\\'e9 Sans;}}{\\f1 Dear Anna,}\\par {\\f2 Yours}\\par}");
    const fs::path ours = office.Folder() / "fonts.rtf";
    WriteRtfFile(text, ours);
    ASSERT_NE(ReadFile(ours).find("Times New Roman;"), std::string::npos);
    ASSERT_EQ(office.Convert({ours}, "fodt", office.Folder() / "fodt"), 0);
    const std::string fodt = ReadFile(office.Folder() / "fodt" / "fonts.fodt");
    for (const std::string name : {"Times New Roman", "Caf\u00e9 Sans"}) {
        SCOPED_TRACE(name);
        // A declared font face, and a text style that uses it.
        EXPECT_NE(fodt.find("<style:font-face style:name=\"" + name + "\""), std::string::npos);
        EXPECT_NE(fodt.find("style:font-name=\"" + name + "\""), std::string::npos);
    }
}

// A merge field in a letter: LibreOffice shows the field's text where it stands, read from the
// field's result.
TEST(RtfWriterLibreOffice, AMergeFieldShowsItsText) {
    const testing::LibreOffice office;
    TRtRTFText text;
    testing::ReadRtf(text,
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f1\\fs28 Dear "
                     "{\\field{\\*\\fldinst MERGEFIELD First}{\\fldrslt \\'abFirst\\'bb}}, thank "
                     "you.\\par}");
    const fs::path ours = office.Folder() / "merge.rtf";
    WriteRtfFile(text, ours);
    EXPECT_NE(ReadFile(ours).find("{\\fldrslt "), std::string::npos);
    ASSERT_EQ(office.Convert({ours}, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    const std::vector<std::string> lines = Lines(ReadFile(office.Folder() / "txt" / "merge.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Dear \u00abFirst\u00bb, thank you.");
}

// A letter from LibreOffice whose bookmark and merge field are named with an umlaut: written
// back by us, LibreOffice finds them under the same names.
TEST(RtfWriterLibreOffice, NamesWithAnUmlautReadBackAsTheyWere) {
    const testing::LibreOffice office;
    TRtRTFText text;
    ASSERT_FALSE(testing::ReadRtf(text, ReadFile(fs::path(LKS_TEST_SOURCE_DIR) /
                                                 "tests/fixtures/rtf/field_names_libreoffice.rtf"))
                     .Partial);
    const fs::path ours = office.Folder() / "names.rtf";
    WriteRtfFile(text, ours);
    ASSERT_EQ(office.Convert({ours}, "fodt", office.Folder() / "fodt"), 0);
    const std::string fodt = ReadFile(office.Folder() / "fodt" / "names.fodt");
    for (const std::string name :
         {"<text:bookmark-start text:name=\"Stra\u00dfe\"/>", "text:column-name=\"Stra\u00dfe\"",
          "text:ref-name=\"Stra\u00dfe\""}) {
        EXPECT_NE(fodt.find(name), std::string::npos) << name;
    }
}

// A 24-bit bitmap file of width x height pixels, all of one colour.
std::string BitmapFile(int32_t width, int32_t height) {
    std::string dib(40, '\0');
    const auto put32 = [&dib](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = 24;
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    dib += std::string(row * static_cast<std::size_t>(height), '\x40');
    return BitmapFileFromDib(dib);
}

TEST(RtfWriterLibreOffice, MultiPageLetterConvertsToAPdfOfItsPages) {
    const testing::LibreOffice office;
    // A letter of three pages: a header, forced page breaks, a table and a picture.
    TRtRTFTextIo text;
    std::string body =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\header\\pard Larkspur Letterhead\\par}"
        "\\pard\\fs24 Dear Anna,\\par ";
    for (int i = 0; i < 12; ++i) body += "First page paragraph " + std::to_string(i) + ".\\par ";
    body +=
        "\\page Second page.\\par\\trowd\\cellx3000\\cellx6000 Cell one\\cell Cell two\\cell\\row"
        "\\pard\\page Third page X\\par Yours sincerely}";
    std::istringstream in(body);
    text.LoadFromStream(in);
    ASSERT_EQ(text.LastIOResult(), 0);
    // The picture stands in the last paragraph, in place of the X.
    auto image = std::make_shared<TRtOImage>();
    image->SetBitmapFile(BitmapFile(48, 24));
    TTextObj* record = text.AddTextObject(image);
    record->Width = 1440;
    record->Height = 720;
    TParagraph* last = text.FirstPar();
    while (last->Next()->Next()) last = last->Next().get();
    TLine& line = *last->FirstLine();
    const auto x = line.Text().find(u'X');
    ASSERT_NE(x, std::u16string::npos);
    line.Chars()[x] = kObjectChar;
    line.Attrs()[x].Style.Include(TOneWrtStyle::afsIsObject);
    line.Attrs()[x].Tag = record->Id;

    const fs::path rtf = office.Folder() / "letter.rtf";
    text.SaveToFile(rtf);
    ASSERT_EQ(office.Convert({rtf}, "pdf", office.Folder() / "pdf"), 0);
    const std::string pdf = (office.Folder() / "pdf" / "letter.pdf").string();
    const std::string info = testing::ProgramOutput({"pdfinfo", pdf});
    EXPECT_NE(info.find("\nPages:"), std::string::npos) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +3\n"))) << info << ReadFile(rtf);
    const std::string words = testing::ProgramOutput({"pdftotext", pdf, "-"});
    for (const char* expected : {"Larkspur Letterhead", "Dear Anna,", "Second page.", "Cell one",
                                 "Cell two", "Third page", "Yours sincerely"})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << "\n" << words;
    const std::string images = testing::ProgramOutput({"pdfimages", "-list", pdf});
    EXPECT_NE(images.find(" 48 "), std::string::npos) << images;  // the picture's width
}

// The pixels of a binary PPM file (P6, 8 bits) as rows of RGB triples; empty when it is not one.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::string rgb;
    bool Red(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return static_cast<uint8_t>(rgb[at]) > 200 && static_cast<uint8_t>(rgb[at + 1]) < 60 &&
               static_cast<uint8_t>(rgb[at + 2]) < 60;
    }
};

Pixmap ReadPpm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int max = 0;
    Pixmap map;
    in >> magic >> map.width >> map.height >> max;
    in.get();
    if (magic != "P6" || max != 255 || map.width <= 0 || map.height <= 0) return {};
    map.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (map.rgb.size() < static_cast<std::size_t>(map.width) * map.height * 3) return {};
    return map;
}

// A floating picture opens in LibreOffice where it stands in the letter, with the text beside
// it and not through it.
TEST(RtfWriterLibreOffice, AFloatingPictureStandsAtItsPlaceWithTheTextBesideIt) {
    const testing::LibreOffice office;
    TRtRTFTextIo text;
    std::string body =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\paperh15840\\margl1440"
        "\\margr1440\\margt1440\\margb1440\\pard\\fs24 ";
    for (int i = 0; i < 4; ++i)
        body += "Words that wrap around the picture on its left side, line after line. ";
    body += "\\par Closing paragraph.}";
    std::istringstream in(body);
    text.LoadFromStream(in);
    ASSERT_EQ(text.LastIOResult(), 0);
    // One inch of red, three inches from the left margin, at the first paragraph's top.
    std::string dib(40, '\0');
    const auto put32 = [&dib](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 16);
    put32(8, 16);
    dib[12] = 1;
    dib[14] = 24;
    for (int i = 0; i < 16 * 16; ++i) dib += std::string("\x00\x00\xFF", 3);
    auto image = std::make_shared<TRtOImage>();
    image->SetBitmapFile(BitmapFileFromDib(dib));
    TTextObj* record = text.AddTextObject(image);
    record->Width = record->Height = 1440;
    record->ObjMode = omParagraph;
    record->ObjAnchor = 0;
    record->XOffset = 4320;
    record->YOffset = 0;
    record->WrapMode = 2;  // the text on its left

    const fs::path rtf = office.Folder() / "floating.rtf";
    text.SaveToFile(rtf);
    ASSERT_EQ(office.Convert({rtf}, "pdf", office.Folder() / "pdf"), 0);
    const fs::path pdf = office.Folder() / "pdf" / "floating.pdf";
    const std::string images = testing::ProgramOutput({"pdfimages", "-list", pdf.string()});
    EXPECT_NE(images.find(" 16 "), std::string::npos) << images << ReadFile(rtf);

    // The page at 72 pixels per inch: one pixel a point.
    const fs::path root = office.Folder() / "page";
    testing::ProgramOutput(
        {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.string(), root.string()});
    const Pixmap page = ReadPpm(ReadFile(root.string() + ".ppm"));
    ASSERT_GT(page.width, 0);
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.Red(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no red on the page\n" << ReadFile(rtf);
    EXPECT_NEAR(left, 72 + 216, 6);
    EXPECT_NEAR(right - left + 1, 72, 4);
    EXPECT_NEAR(bottom - top + 1, 72, 4);
    EXPECT_NEAR(top, 72, 12);
    // No word of the text lies on the picture.
    const std::string words =
        testing::ProgramOutput({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
        "yMax=\"([0-9.]+)\">([^<]*)<");
    int count = 0;
    for (auto it = std::sregex_iterator(words.begin(), words.end(), word);
         it != std::sregex_iterator(); ++it, ++count) {
        const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]);
        const double x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
        const bool overlaps = x1 > left + 1 && x0 < right - 1 && y1 > top + 1 && y0 < bottom - 1;
        EXPECT_FALSE(overlaps) << (*it)[5] << " at " << x0 << "," << y0;
    }
    EXPECT_GT(count, 40) << words;
}

// Form controls and shapes have no standard RTF form: another reader skips their object
// streams and keeps the text around them.
TEST(RtfWriterLibreOffice, FormControlsLeaveTheTextAroundThemWhole) {
    const testing::LibreOffice office;
    TRtRTFText text;
    testing::ReadRtf(text,
                     "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24 Name: X, agreed: "
                     "X\\par Notes: X X end}");
    std::vector<std::shared_ptr<TRtObject>> objects;
    auto edit = std::make_shared<TRtOEdit>();
    edit->SetText("Smith");
    auto check = std::make_shared<TRtOCheckBox>();
    check->SetChecked(true);
    auto memo = std::make_shared<TRtOMemo>();
    memo->SetLines({"one", "two"});
    auto shape = std::make_shared<TRtOShape>();
    shape->SetCaption("Stamp");
    objects = {edit, check, memo, shape};
    auto next = objects.begin();
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        TLine& line = *p->FirstLine();
        for (int32_t i = 0; i < line.Length() && next != objects.end(); ++i) {
            if (line.Chars()[static_cast<std::size_t>(i)] != u'X') continue;
            TTextObj* record = text.AddTextObject(*next++);
            record->Width = 1440;
            record->Height = 300;
            line.Chars()[static_cast<std::size_t>(i)] = kObjectChar;
            line.Attrs()[static_cast<std::size_t>(i)].Style.Include(TOneWrtStyle::afsIsObject);
            line.Attrs()[static_cast<std::size_t>(i)].Tag = record->Id;
        }
    }
    ASSERT_EQ(next, objects.end());
    const fs::path rtf = office.Folder() / "form.rtf";
    WriteRtfFile(text, rtf);
    ASSERT_EQ(office.Convert({rtf}, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    EXPECT_EQ(WithoutSixPerEmSpaces(Lines(ReadFile(office.Folder() / "txt" / "form.txt"))),
              (std::vector<std::string>{"Name: , agreed: ", "Notes:   end"}))
        << ReadFile(rtf);
}

}  // namespace
}  // namespace lks::richtext

namespace lks::richtext {
namespace {

// A table inside a table cell, made by LibreOffice: we keep its rows and write them back as
// a table inside the cell, which LibreOffice reads as two tables with the same text.
TEST(RtfWriterLibreOffice, ATableInsideACellIsWrittenBackAsATable) {
    const testing::LibreOffice office;
    const fs::path html = office.Folder() / "nested.html";
    std::ofstream(html) << "<html><body><p>Before</p><table border=\"1\"><tr><td>Outer A"
                           "<table border=\"1\"><tr><td>In1</td><td>In2</td></tr>"
                           "<tr><td>In3</td><td>In4 long</td></tr></table>After inner</td>"
                           "<td>Outer B</td></tr></table><p>After</p></body></html>";
    ASSERT_EQ(office.Convert({html}, "rtf:Rich Text Format", office.Folder() / "theirs"), 0);
    const fs::path theirs = office.Folder() / "theirs" / "nested.rtf";
    TRtRTFText text;
    testing::ReadRtf(text, ReadFile(theirs));
    // Two rows of two cells each, every row with its cell edges.
    int cells = 0, rows = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; i < l->Length() && l->HasAttrs(); ++i) {
                const TAttr& a = l->Attrs()[static_cast<std::size_t>(i)];
                if (!a.Style.Contains(TOneWrtStyle::afsNestedCell)) continue;
                ++cells;
                if (!a.Style.Contains(TOneWrtStyle::afsNestedRow)) continue;
                ++rows;
                const NestedRowRec* row = text.FindNestedRow(a.Tag);
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->CellRights.size(), 2u);
            }
    EXPECT_EQ(cells, 4);
    EXPECT_EQ(rows, 2);

    const fs::path ours = office.Folder() / "ours" / "nested.rtf";
    fs::create_directories(ours.parent_path());
    WriteRtfFile(text, ours);
    ASSERT_EQ(office.Convert({theirs}, "txt:Text (encoded):UTF8", office.Folder() / "theirs"), 0);
    ASSERT_EQ(office.Convert({ours}, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    ASSERT_EQ(office.Convert({ours}, "html", office.Folder() / "html"), 0);
    const std::string back = ReadFile(office.Folder() / "html" / "nested.html");
    std::size_t tables = 0;
    for (std::size_t at = back.find("<table"); at != std::string::npos;
         at = back.find("<table", at + 1))
        ++tables;
    EXPECT_EQ(tables, 2u) << ReadFile(ours);
    // The text: each inner cell on a line of its own, as LibreOffice gives it, from its file
    // and from ours.
    const std::vector<std::string> expected =
        Lines(ReadFile(office.Folder() / "theirs" / "nested.txt"));
    EXPECT_EQ(ModelLines(text), expected);
    EXPECT_EQ(Lines(ReadFile(office.Folder() / "txt" / "nested.txt")), expected);
}

// Headings of LibreOffice's outline, whose levels show no number: our plain text indents them
// as LibreOffice's text export does, and LibreOffice reads them back from our RTF the same.
TEST(RtfWriterLibreOffice, HeadingsOfAnOutlineWithoutNumbersKeepTheirIndentation) {
    const testing::LibreOffice office;
    const fs::path source = office.Folder() / "headings.fodt";
    std::ofstream(source)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document"
           " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\""
           " office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body>"
           "<office:text><text:h text:outline-level=\"1\">Your Name</text:h>"
           "<text:p>Address</text:p><text:h text:outline-level=\"3\">Education</text:h>"
           "<text:p>School</text:p><text:h text:outline-level=\"2\">Skills</text:h>"
           "<text:p>End</text:p></office:text></office:body></office:document>";
    ASSERT_EQ(office.Convert({source}, "rtf:Rich Text Format", office.Folder() / "theirs"), 0);
    const fs::path theirs = office.Folder() / "theirs" / "headings.rtf";
    TRtRTFTextIo text;
    testing::ReadRtf(text, ReadFile(theirs));
    TRtTextWriter plain;
    plain.SetSource(&text);
    plain.SetFlags(kWriterOmitNul);
    std::ostringstream shown;
    ASSERT_EQ(plain.Execute(shown), kWriteOk);

    const fs::path ours = office.Folder() / "ours" / "headings.rtf";
    fs::create_directories(ours.parent_path());
    WriteRtfFile(text, ours);
    ASSERT_EQ(office.Convert({theirs}, "txt:Text (encoded):UTF8", office.Folder() / "theirs"), 0);
    ASSERT_EQ(office.Convert({ours}, "txt:Text (encoded):UTF8", office.Folder() / "txt"), 0);
    const std::vector<std::string> expected =
        Lines(ReadFile(office.Folder() / "theirs" / "headings.txt"));
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[2], std::string(15, ' ') + "Education");
    EXPECT_EQ(Lines(shown.str()), expected);
    EXPECT_EQ(Lines(ReadFile(office.Folder() / "txt" / "headings.txt")), expected)
        << ReadFile(ours);
}

}  // namespace
}  // namespace lks::richtext
