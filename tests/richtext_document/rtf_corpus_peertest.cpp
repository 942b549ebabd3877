// Documents the tests write, turned into RTF by LibreOffice, AbiWord and pandoc or written as
// RTF as other word processors write it: read whole,
// written back whole, and the same to LibreOffice before and after.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/text_writer.h"
#include "tests/richtext_document/corpus_support.h"
#include "tests/richtext_document/libreoffice_support.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/shell/child_process.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;

std::string PlainText(const TRtRTFText& text) {
    TRtTextWriter writer;
    writer.SetSource(&text);
    writer.SetFlags(kWriterOmitNul);
    std::ostringstream out;
    writer.Execute(out);
    return out.str();
}

std::string RtfText(const TRtRTFText& text) {
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    writer.Execute(out);
    return out.str();
}

int PdfPages(const fs::path& pdf) {
    const std::string info = testing::ProgramOutput({"pdfinfo", pdf.string()});
    std::smatch m;
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

int PdfPictures(const fs::path& pdf) {
    const std::vector<std::string> lines =
        Lines(testing::ProgramOutput({"pdfimages", "-list", pdf.string()}));
    // Two header lines, then one line an image; soft masks are not pictures of their own.
    int count = 0;
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (lines[i].find(" smask ") == std::string::npos) ++count;
    return count;
}

// One RTF of the corpus: who made it, and what the tests found.
struct CorpusFile {
    std::string Origin;  // "libreoffice", "abiword", "pandoc" or "written" by the tests
    std::string Name;    // the source's stem
    std::string NotLaidOut;
    fs::path Original;  // the peer's RTF
    fs::path Ours;      // the same, read and written by us
    ReadStatus Status;
    std::string OurText;  // our plain text of the original
    std::string Stem() const { return Origin + "_" + Name; }
};

// Converts the corpus once for all the tests: each peer in one run.
class RtfCorpus : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        office_ = std::make_unique<testing::LibreOffice>();
        const fs::path dir = office_->Folder();
        const std::vector<testing::CorpusSource> office = testing::OfficeCorpus();
        const std::vector<testing::CorpusSource> web = testing::WebCorpus();
        const std::vector<fs::path> officeSources = testing::WriteCorpus(office, dir / "src");
        const std::vector<fs::path> webSources = testing::WriteCorpus(web, dir / "src");
        fs::create_directories(dir / "all");

        ASSERT_EQ(office_->ConvertCached(officeSources, "rtf", dir / "lo"), 0) << "soffice failed";
        for (const testing::CorpusSource& s : office) {
            const std::string stem = fs::path(s.Name).stem().string();
            Add("libreoffice", stem, s.NotLaidOut, dir / "lo" / (stem + ".rtf"));
        }
        for (const testing::CorpusSource& s : web) {
            const std::string stem = fs::path(s.Name).stem().string();
            const fs::path abi = dir / "abi" / (stem + ".rtf");
            const fs::path pan = dir / "pandoc" / (stem + ".rtf");
            fs::create_directories(abi.parent_path());
            fs::create_directories(pan.parent_path());
            ASSERT_EQ(lks::testing::RunProgram({"abiword", "--to=rtf", "--to-name=" + abi.string(),
                                                (dir / "src" / s.Name).string()}),
                      0);
            ASSERT_EQ(lks::testing::RunProgram({"pandoc", "-s", "-f", "html", "-t", "rtf", "-o",
                                                pan.string(), (dir / "src" / s.Name).string()}),
                      0);
            Add("abiword", stem, s.NotLaidOut, abi);
            Add("pandoc", stem, s.NotLaidOut, pan);
        }

        const std::vector<testing::CorpusSource> written = testing::WrittenCorpus();
        for (const fs::path& source : testing::WriteCorpus(written, dir / "written"))
            Add("written", source.stem().string(), "", source);

        std::vector<fs::path> both;
        for (const CorpusFile& f : files_) {
            both.push_back(f.Original);
            both.push_back(f.Ours);
        }
        ASSERT_EQ(office_->ConvertCached(both, "txt:Text (encoded):UTF8", dir / "txt"), 0);
        ASSERT_EQ(office_->ConvertCached(both, "pdf", dir / "pdf"), 0);
    }

    static void TearDownTestSuite() {
        files_.clear();
        office_.reset();
    }

    // Reads a peer's RTF, keeps our plain text of it and writes it back as ours.
    static void Add(const std::string& origin, const std::string& name,
                    const std::string& notLaidOut, const fs::path& made) {
        const fs::path dir = office_->Folder() / "all";
        CorpusFile f{origin, name, notLaidOut, {}, {}, {}, {}};
        f.Original = dir / (f.Stem() + ".rtf");
        f.Ours = dir / (f.Stem() + "_ours.rtf");
        std::error_code ec;
        fs::copy_file(made, f.Original, fs::copy_options::overwrite_existing, ec);
        TRtRTFTextIo text;
        f.Status = testing::ReadRtf(text, ReadFile(f.Original));
        text.UpdateNumbering();
        f.OurText = PlainText(text);
        std::ofstream(f.Ours, std::ios::binary) << RtfText(text);
        files_.push_back(std::move(f));
    }

    static fs::path Output(const fs::path& rtf, const char* extension) {
        return office_->Folder() / (extension + 1) / rtf.filename().replace_extension(extension);
    }

    static std::vector<std::string> OfficeLines(const fs::path& rtf) {
        return testing::ComparableLines(Lines(ReadFile(Output(rtf, ".txt"))));
    }

    static std::unique_ptr<testing::LibreOffice> office_;
    static std::vector<CorpusFile> files_;
};

std::unique_ptr<testing::LibreOffice> RtfCorpus::office_;
std::vector<CorpusFile> RtfCorpus::files_;

TEST_F(RtfCorpus, EveryPeerMadeItsFiles) {
    ASSERT_EQ(files_.size(), testing::OfficeCorpus().size() + 2 * testing::WebCorpus().size() +
                                 testing::WrittenCorpus().size());
    for (const CorpusFile& f : files_) {
        SCOPED_TRACE(f.Stem());
        EXPECT_GT(fs::file_size(f.Original), 0u);
        EXPECT_FALSE(f.Status.Partial) << f.Status.Reason << " at " << f.Status.Offset;
    }
}

// LibreOffice 7.4 loses the text after a table inside a table cell when it reads its own RTF
// back: there its text is no measure, and our own text is checked instead.
bool OfficeLosesText(const CorpusFile& f) {
    return f.Origin == "libreoffice" && f.Name == "nested";
}

// LibreOffice 7.4 reads a note's own mark in its RTF both as text and as the note's mark, and
// shows it twice ("Starred**"): there the text has each mark once.
bool OfficeDoublesMarks(const CorpusFile& f) {
    return f.Origin == "libreoffice" && f.Name == "marks";
}

TEST_F(RtfCorpus, OurPlainTextIsLibreOfficesText) {
    for (const CorpusFile& f : files_) {
        SCOPED_TRACE(f.Stem());
        if (OfficeDoublesMarks(f)) {
            EXPECT_EQ(Lines(f.OurText),
                      (std::vector<std::string>{"Starred*, numbered1 and daggered\u2020."}));
            continue;
        }
        if (OfficeLosesText(f)) {
            // The inner table's cells apart, and the text after the tables there.
            EXPECT_EQ(Lines(f.OurText),
                      (std::vector<std::string>{"Outer:", "left", "n1", "n2", "After."}));
            continue;
        }
        // LibreOffice's lists are written as its text export writes them, blank for blank.
        if (f.Origin == "libreoffice")
            EXPECT_EQ(Lines(f.OurText), Lines(ReadFile(Output(f.Original, ".txt"))));
        else
            EXPECT_EQ(testing::ComparableLines(Lines(f.OurText)), OfficeLines(f.Original));
    }
}

TEST_F(RtfCorpus, WhatWeWriteBackIsTheSameTextToLibreOffice) {
    for (const CorpusFile& f : files_) {
        SCOPED_TRACE(f.Stem());
        if (OfficeLosesText(f)) continue;
        EXPECT_EQ(OfficeLines(f.Ours), OfficeLines(f.Original));
    }
}

TEST_F(RtfCorpus, WhatWeWriteBackHasTheSamePagesAndPicturesInLibreOffice) {
    for (const CorpusFile& f : files_) {
        SCOPED_TRACE(f.Stem());
        const fs::path original = Output(f.Original, ".pdf");
        const fs::path ours = Output(f.Ours, ".pdf");
        ASSERT_GT(PdfPages(original), 0);
        EXPECT_EQ(PdfPages(ours), PdfPages(original));
        EXPECT_EQ(PdfPictures(ours), PdfPictures(original));
    }
    // The corpus holds pictures, and they are there after our round trip.
    const auto pictures = std::find_if(files_.begin(), files_.end(),
                                       [](const CorpusFile& f) { return f.Name == "pictures"; });
    ASSERT_NE(pictures, files_.end());
    EXPECT_GE(PdfPictures(Output(pictures->Ours, ".pdf")), 2);
}

// The text of each note, paragraph by paragraph, in a flat document LibreOffice wrote.
std::vector<std::vector<std::string>> OfficeNotes(const std::string& fodt) {
    auto plain = [](std::string xml) {
        xml = std::regex_replace(xml, std::regex("<text:tab/>"), "\t");
        xml = std::regex_replace(xml, std::regex("<text:s/>"), " ");
        xml = std::regex_replace(xml, std::regex("<[^>]*>"), "");
        const std::pair<const char*, const char*> entities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [entity, c] : entities)
            xml = std::regex_replace(xml, std::regex(entity), c);
        return xml;
    };
    std::vector<std::vector<std::string>> notes;
    const std::regex body("<text:note-body>([\\s\\S]*?)</text:note-body>");
    const std::regex paragraph("<text:p\\b[^>]*?(/>|>([\\s\\S]*?)</text:p>)");
    for (std::sregex_iterator n(fodt.begin(), fodt.end(), body), end; n != end; ++n) {
        const std::string inner = (*n)[1];
        std::vector<std::string>& note = notes.emplace_back();
        for (std::sregex_iterator p(inner.begin(), inner.end(), paragraph); p != end; ++p)
            note.push_back(plain((*p)[2]));
    }
    return notes;
}

// Our notes' paragraphs.
std::vector<std::vector<std::string>> OurNotes(const fs::path& rtf) {
    TRtRTFTextIo text;
    testing::ReadRtf(text, ReadFile(rtf));
    std::vector<std::vector<std::string>> notes;
    for (const FootnoteRec& note : text.Footnotes()) {
        std::vector<std::string>& paragraphs = notes.emplace_back();
        for (std::string_view p : NoteParagraphs(note)) paragraphs.emplace_back(p);
    }
    return notes;
}

// A note of several paragraphs keeps them, read and written back, as LibreOffice reads them.
TEST_F(RtfCorpus, NotesKeepTheirParagraphs) {
    std::vector<fs::path> withNotes;
    for (const CorpusFile& f : files_) {
        if (f.Origin != "libreoffice" || OfficeDoublesMarks(f) ||
            ReadFile(f.Original).find("\\footnote") == std::string::npos)
            continue;
        withNotes.push_back(f.Original);
        withNotes.push_back(f.Ours);
    }
    ASSERT_GE(withNotes.size(), 4u);
    const fs::path dir = office_->Folder() / "notes";
    ASSERT_EQ(office_->ConvertCached(withNotes, "fodt", dir), 0);
    bool several = false;
    for (std::size_t i = 0; i < withNotes.size(); i += 2) {
        SCOPED_TRACE(withNotes[i].filename().string());
        auto flat = [&](const fs::path& rtf) {
            return ReadFile(dir / rtf.filename().replace_extension(".fodt"));
        };
        const std::vector<std::vector<std::string>> theirs = OfficeNotes(flat(withNotes[i]));
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(OurNotes(withNotes[i]), theirs);
        EXPECT_EQ(OfficeNotes(flat(withNotes[i + 1])), theirs);
        for (const auto& note : theirs) several = several || note.size() > 1;
    }
    EXPECT_TRUE(several);  // the corpus holds a note of several paragraphs
}

// Damage to every file of the corpus: cut short, braces added, bytes broken. Reading keeps
// what it read and says the read is partial; a file cut before its last brace loses nothing.
TEST_F(RtfCorpus, DamagedFilesReadInPartAndSaySo) {
    for (const CorpusFile& f : files_) {
        const std::string rtf = ReadFile(f.Original);
        // In the middle, before a control word or group, not inside one.
        const std::size_t middle = std::min(rtf.find_first_of("\\{", rtf.size() / 2), rtf.size());
        const std::pair<const char*, std::string> damage[] = {
            {"cut in the middle", rtf.substr(0, middle)},
            {"NUL bytes", rtf.substr(0, middle) + std::string(3, '\0') + rtf.substr(middle)},
            {"a brace too many", rtf.substr(0, middle) + "}}" + rtf.substr(middle)},
            {"a broken escape", rtf.substr(0, middle) + "\\'zq" + rtf.substr(middle)},
            {"a huge number", rtf.substr(0, middle) + "\\fs999999999999 " + rtf.substr(middle)},
        };
        for (const auto& [what, bytes] : damage) {
            SCOPED_TRACE(f.Stem() + ": " + what);
            TRtRTFText text;
            EXPECT_TRUE(testing::ReadRtf(text, bytes).Partial);
        }
        SCOPED_TRACE(f.Stem() + ": cut before its last brace");
        TRtRTFText whole, cut;
        testing::ReadRtf(whole, rtf);
        EXPECT_TRUE(testing::ReadRtf(cut, rtf.substr(0, rtf.rfind('}'))).Partial);
        EXPECT_EQ(PlainText(cut), PlainText(whole));
    }
}

// Fixture RTFs of one document (as a program wrote it, and as LibreOffice wrote it back):
// LibreOffice's text of each, of what we write back from each and our own text of each are
// all the same. Answers that text.
std::vector<std::string> OneTextEverywhere(const std::vector<std::string>& names) {
    const fs::path fixtures = fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/rtf";
    const testing::LibreOffice office;
    const fs::path& dir = office.Folder();
    std::vector<fs::path> files;
    for (const std::string& name : names) {
        files.push_back(fixtures / name);
        TRtRTFTextIo text;
        EXPECT_FALSE(testing::ReadRtf(text, ReadFile(files.back())).Partial);
        text.UpdateNumbering();
        files.push_back(dir / ("ours_" + name));
        std::ofstream(files.back(), std::ios::binary) << RtfText(text);
        std::ofstream(dir / ("ours_" + fs::path(name).stem().string() + ".txt"), std::ios::binary)
            << PlainText(text);
    }
    EXPECT_EQ(office.ConvertCached(files, "txt:Text (encoded):UTF8", dir / "txt"), 0);
    std::vector<std::string> shown =
        Lines(ReadFile(dir / "txt" / files.front().filename().replace_extension(".txt")));
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string stem = file.stem().string();
        // LibreOffice's text of its own RTF and of ours.
        EXPECT_EQ(Lines(ReadFile(dir / "txt" / (stem + ".txt"))), shown);
        // Our text of the file.
        if (stem.rfind("ours_", 0) == 0) {
            EXPECT_EQ(Lines(ReadFile(dir / (stem + ".txt"))), shown);
        }
    }
    return shown;
}

// A list with bullets in symbol fonts (Symbol's "\\'b7", Wingdings' "\\'a7") as Word writes
// it, and the same list as LibreOffice writes it back (the bullets as private-use characters):
// the bullets LibreOffice shows.
TEST(RtfListsOfOtherPrograms, BulletsOfSymbolFontsAreTheBulletsLibreOfficeShows) {
    const std::vector<std::string> shown =
        OneTextEverywhere({"word_bullets.rtf", "word_bullets_libreoffice.rtf"});
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1], "    \u2022 Your member card");
    EXPECT_EQ(shown[3], "            \u25AA With its photo");
}

// A list whose nested level shows the number of the level around it ("1.1"), as LibreOffice
// writes it: each level indented as LibreOffice's text has it.
TEST(RtfListsOfOtherPrograms, NestedLevelsWithTheOuterNumbersKeepTheirIndentation) {
    const std::vector<std::string> shown = OneTextEverywhere({"nested_numbers_libreoffice.rtf"});
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[2], "        1.1 Fees");
}

}  // namespace
}  // namespace lks::richtext

namespace lks::richtext {
namespace {

// The lines LibreOffice gives a paragraph of a flat document and the cell that holds it, by
// the paragraph's text: "top bottom left right" of each, "-" for a side without a line.
struct ShownLines {
    std::string Paragraph;
    std::string Cell;
};

std::string SidesOf(const std::string& fodt, const std::string& style, const char* family) {
    const std::regex definition("<style:style style:name=\"" + style +
                                "\"[^>]*>[\\s\\S]*?<style:" + family + "-properties([^>]*)>");
    std::smatch m;
    if (!std::regex_search(fodt, m, definition)) return "?";
    const std::string properties = m[1];
    std::string sides;
    for (const char* side : {"top", "bottom", "left", "right"}) {
        std::smatch value;
        const bool lined =
            std::regex_search(properties, value,
                              std::regex(std::string("fo:border(-") + side + ")?=\"([^\"]*)\"")) &&
            value[2] != "none";
        sides += std::string(sides.empty() ? "" : " ") + (lined ? side : "-");
    }
    return sides;
}

ShownLines LinesAround(const std::string& fodt, const std::string& text) {
    std::smatch m;
    if (!std::regex_search(fodt, m,
                           std::regex("<table:table-cell table:style-name=\"([^\"]*)\"[^>]*>\\s*"
                                      "<text:p text:style-name=\"([^\"]*)\">(<text:span[^>]*>)?" +
                                      text + "<")))
        return {"?", "?"};
    return {SidesOf(fodt, m[2], "paragraph"), SidesOf(fodt, m[1], "table-cell")};
}

// A ruled paragraph in a framed cell, as LibreOffice writes it: the paragraph's lines and
// the cell's frame both stay, read by us and written back.
TEST(RtfTablesOfOtherPrograms, ACellsParagraphKeepsItsLinesInsideTheCellsFrame) {
    const fs::path fixture =
        fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/rtf/cell_borders_libreoffice.rtf";
    const testing::LibreOffice office;
    const fs::path& dir = office.Folder();
    TRtRTFTextIo text;
    ASSERT_FALSE(testing::ReadRtf(text, ReadFile(fixture)).Partial);
    const TParagraph* ruled = text.ParagraphAt(1);
    ASSERT_NE(ruled, nullptr);
    ASSERT_TRUE(ruled->IsTableCell());
    EXPECT_EQ(TRtRTFText::CellDataOf(*ruled)->OwnBorder().Flags,
              kBorderPresent | kBorderTop | kBorderBottom);
    const uint16_t box = kBorderTop | kBorderBottom | kBorderLeft | kBorderRight;
    EXPECT_EQ(ruled->Border().Flags & box, box);
    const fs::path ours = dir / "ours_cell_borders.rtf";
    std::ofstream(ours, std::ios::binary) << RtfText(text);
    ASSERT_EQ(office.ConvertCached({fixture, ours}, "fodt", dir / "fodt"), 0);
    for (const fs::path& rtf : {fixture, ours}) {
        SCOPED_TRACE(rtf.filename().string());
        const std::string fodt = ReadFile(dir / "fodt" / rtf.filename().replace_extension(".fodt"));
        const ShownLines ruledLines = LinesAround(fodt, "Ruled");
        EXPECT_EQ(ruledLines.Paragraph, "top bottom - -");
        EXPECT_EQ(ruledLines.Cell, "top bottom left right");
        const ShownLines plainLines = LinesAround(fodt, "Plain");
        EXPECT_EQ(plainLines.Paragraph, "- - - -");
        EXPECT_EQ(plainLines.Cell, "top bottom left right");
    }
}

}  // namespace
}  // namespace lks::richtext
