/*
 * Turns a rich text document into RTF in three steps that build on each other: the header, the
 * body, then the trailer that closes the outer group. The header step numbers the colours and the
 * lists, and the body looks those numbers up, so it has to run first. The body walks the paragraph
 * chain, writing for each paragraph its properties, its lines and its end. Words collect in one
 * buffer that is emptied into the stream now and then, while binary data goes to the stream as
 * hexadecimal. The first stream error is kept and stops later output. The writer also remembers
 * the attribute words, groups and row definition last written, so that it repeats nothing and
 * closes what it opened.
 */
#include "richtext/document/rtf_writer.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/utf16.h"
#include "platform/windows1252.h"
#include "richtext/document/par_objects.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_charset.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/special_text.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/text_object.h"
#include "richtext/document/units.h"

namespace lks::richtext {

namespace {

// Takes 64 bits so that the table sums below can be printed without narrowing. A minus sign comes
// out directly before the digits, as a control word's parameter needs it.
std::string Num(int64_t n) {
    return std::to_string(n);
}

// A table's offsets, gap and width as written. They are worked out in 64 bits and kept on
// the paper: a table the model holds wider than the page (read from a damaged file) is
// written cut to it, and its edges stay sane numbers.
struct RowOnPaper {
    // In twips from the left margin; negative when the table reaches out into the margin.
    int64_t Left = 0;
    // How far the right edge stays short of the right margin; negative when it passes it.
    int64_t Right = 0;
    int64_t Gap = 0;
    int64_t Width = 0;  // from the left offset to the right edge
};

// With a page of 12240 twips and margins of 1440 the text is 9360 wide. Offsets of 100 on the left
// and 200 on the right give a right edge of 9160, so Left is 100, Right 200 and Width 9060. A left
// offset of 20000 would be cut to 12240.
RowOnPaper PlaceRow(const TTextHeader& header, const TableItem& item) {
    // At least 1, because std::clamp needs its lower bound not above the upper one, and a negative
    // page width would swap them.
    const int64_t paper = std::max(header.PageWidth(), 1);
    const auto onPaper = [paper](int64_t twips) {
        return std::clamp<int64_t>(twips, -paper, paper);
    };
    // The first operand is widened, so both subtractions run in 64 bits.
    const int64_t textWidth =
        int64_t{header.PageWidth()} - header.LeftMargin() - header.RightMargin();
    RowOnPaper row;
    row.Left = onPaper(item.LeftOffset);
    const int64_t rightEdge = onPaper(textWidth - item.RightOffset);
    // Taken back from the clamped edge rather than copied from the item, so that Right and Width
    // describe the same table.
    row.Right = textWidth - rightEdge;
    row.Gap = onPaper(item.Gap);
    row.Width = rightEdge - row.Left;
    return row;
}

// The high nibble alone decides and the low one is masked off: 0x22 counts as 0x20 and gives
// "\fswiss". Values without a case of their own fall to "\fnil".
const char* FamilyWord(int32_t family) {
    switch (family & 0xF0) {
        case 0x20:
            return "\\fswiss";
        case 0x30:
            return "\\fmodern";
        case 0x40:
            return "\\fscript";
        case 0x50:
            return "\\fdecor";
        default:
            return "\\fnil";
    }
}

// A name (UTF-8) as RTF text: backslash and braces behind a backslash, printable ASCII as it
// is, anything else as "\uN?", which reads the same in any font and code page.
std::string EscapeName(std::string_view name) {
    std::string out;
    for (const char16_t c : platform::Utf8ToUtf16(name)) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 32 && c <= 126) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\u" + Num(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

}  // namespace

// Puts the writer back to the state before a document, with no group open and nothing written. The
// row's table number needs no reset: an empty row definition differs from every built one, which
// starts with "\trowd", so the first row is written in any case.
void TRtRtfWriter::Init() {
    TRtTextWriter::Init();
    buffer_.clear();
    haveAttr_ = rawRun_ = mergeOpen_ = insertPointOpen_ = scriptOpen_ = false;
    // Bookmark numbers are indexes that start at 0, so -1 stands for none open.
    bookmark_ = -1;
    listOf_.clear();
    lastTableId_ = 0;
    rowDefinition_.clear();
    result_ = kWriteOk;
    owner_ = ooBody;
}

// The first failure sticks: later calls skip the stream and return the same result. The buffer is
// emptied either way, so after an error the text is dropped instead of piling up.
int TRtRtfWriter::Flush() {
    if (result_ == kWriteOk && !buffer_.empty()) result_ = Put(buffer_);
    buffer_.clear();
    return result_;
}

// Opens the document group, which stays open until WriteTrailer, and fills colorMap_ and listOf_
// for the body. Without a source it returns kWriteNothing and writes nothing.
int TRtRtfWriter::WriteHeader(std::ostream& stream) {
    Output = &stream;
    if (Source() == nullptr) return kWriteNothing;
    const TTextHeader& header = Source()->Header();
    colorMode256_ = Source()->Options().ColorMode256;
    // Matches the "\ansi" below: until a run's attributes choose another code page, AppendChar may
    // write header text as Windows-1252 bytes.
    fontCodePage_ = 1252;
    buffer_ = "{\\rtf1\\ansi\\deff0\\deftab" + Num(header.DefaultTabstop());

    buffer_ += "{\\fonttbl";
    const FontTable& fonts = header.Fonts();
    for (int i = 0; i < kFontTableFull; ++i) {
        const std::string& name = fonts.FontNames()[static_cast<std::size_t>(i)];
        // The table ends at the first empty name. A font keeps its index as its "\f" number, so
        // the body can write a run's FontNr without a lookup.
        if (name.empty()) break;
        const int32_t charset = fonts.FontCharsets()[static_cast<std::size_t>(i)];
        buffer_ += "{\\f" + Num(i) + FamilyWord(fonts.FontFamilies()[static_cast<std::size_t>(i)]);
        buffer_ += charset < 1 ? std::string("\\fcharset0") : "\\fcharset" + Num(charset);
        buffer_ += " ";
        // Blanks stay blanks, so that other readers find the font by its name.
        for (char16_t c : platform::Utf8ToUtf16(name)) {
            // AppendChar would turn a TAB into a word and drop codes up to 3; as "\'hh" such a
            // character stays part of the name.
            if (c < 32) {
                buffer_ += "\\'";
                WriteHexByte(buffer_, static_cast<uint8_t>(c));
            } else {
                AppendChar(buffer_, c, false);
            }
        }
        // The semicolon ends the font's name and the brace its entry.
        buffer_ += ";}";
    }
    buffer_ += "}";

    const bool noColorTable = header.StoreOptions().Contains(TOneStoreOption::soNoColorTableInRTF);
    // An index that gets no entry below is written as 0, the first entry of the table.
    colorMap_.fill(0);
    // White, for the pattern colour of shadings; the document's table is left as it is.
    int white = -1;
    for (int i = 0; i < 255 && white < 0; ++i) {
        const ColorEntry& e = header.ColorTable().Entries()[static_cast<std::size_t>(i)];
        // The same test as in the loop that writes the table, so that a white found here has an
        // entry there. The search ends at the first match.
        if ((i < 16 || (colorMode256_ && e.Used)) && e.Red == 255 && e.Green == 255 &&
            e.Blue == 255)
            white = i;
    }
    if (noColorTable) {
        // Without a colour table in the file there is nothing to renumber: the document's own
        // indexes are written unchanged.
        for (int i = 0; i < 256; ++i) colorMap_[static_cast<std::size_t>(i)] = i;
        whiteIndex_ = white;
    } else {
        buffer_ += "{\\colortbl";
        int written = 0;
        // Entries are numbered as they are written, without gaps. If 16 to 19 are unused and 20 is
        // used in 256-colour mode, the sixteen fixed entries take 0 to 15 and colour 20 becomes
        // 16.
        for (int i = 0; i < 255; ++i) {
            const ColorEntry& e = header.ColorTable().Entries()[static_cast<std::size_t>(i)];
            if (i < 16 || (colorMode256_ && e.Used)) {
                buffer_ +=
                    "\\red" + Num(e.Red) + "\\green" + Num(e.Green) + "\\blue" + Num(e.Blue) + ";";
                colorMap_[static_cast<std::size_t>(i)] = written++;
            }
        }
        buffer_ += "}";
        // Translated to the number in the file; -1 says that the table holds no white.
        whiteIndex_ = white >= 0 ? colorMap_[static_cast<std::size_t>(white)] : -1;
    }

    // Fills listOf_ along the way, which WriteNumbering needs for its "\ls" words, so it has to
    // come before the body.
    WriteListTable();
    // Announces the "\rtlin" words that EndLine adds after each line under the same option.
    if (StoredLineBreaks()) buffer_ += "\\rtformatted1";
    if (!header.StoreOptions().Contains(TOneStoreOption::soNoPageFormatInRTF)) {
        if (header.Landscape()) buffer_ += "\\landscape";
        // Pagination settings exist on this kind of source alone; for another kind the word is
        // left out.
        if (const auto* io = dynamic_cast<const TRtRTFTextIo*>(Source()))
            buffer_ += "\\rtprheadfoot" + Num(static_cast<int>(io->Pagination().PrintHeaderFooter));
        buffer_ +=
            "\\paperw" + Num(header.OrientedWidth()) + "\\paperh" + Num(header.OrientedHeight());
        buffer_ += "\\margl" + Num(header.LeftMargin()) + "\\margr" + Num(header.RightMargin());
        buffer_ += "\\margt" + Num(header.TopMargin()) + "\\margb" + Num(header.BottomMargin());
        buffer_ += "\\margh" + Num(header.MarginHeader()) + "\\margf" + Num(header.MarginFooter());
        WriteBackgroundBitmap();
    }
    // An empty value writes no group at all. The word passed in ends with a blank, which separates
    // it from the text.
    const auto group = [this](std::string_view word, const std::string& value) {
        if (value.empty()) return;
        buffer_ += "{";
        buffer_ += word;
        WriteEscaped(platform::Utf8ToUtf16(value), buffer_);
        buffer_ += "}";
    };
    group("\\title ", header.Title());
    group("\\subject ", header.Subject());
    if (!header.Databases().empty()) {
        // "\*" lets a reader that does not know the word skip the whole group instead of showing
        // its contents as text.
        buffer_ += "{\\*\\rtdatabases{";
        WriteEscaped(platform::Utf8ToUtf16(header.Databases()), buffer_);
        buffer_ += "}}";
    }
    if (!header.InitCode().empty()) {
        buffer_ += "{\\*\\rtinitcode{";
        WriteEscaped(platform::Utf8ToUtf16(header.InitCode()), buffer_);
        buffer_ += "}}";
    }
    group("\\comment ", header.Comment());
    buffer_ += "\r\n";
    // With compatibility text alone the "\pn" groups are left out of the paragraphs too, see
    // WriteNumbering, so the level table goes with them.
    if (!header.StoreOptions().Contains(TOneStoreOption::soNoOutlineStyleTable) &&
        !header.StoreOptions().Contains(TOneStoreOption::soOnlyNumberCompatibilityText))
        WriteOutlineTable();
    return Flush();
}

bool TRtRtfWriter::StoredLineBreaks() const {
    return Source() != nullptr &&
           Source()->Header().StoreOptions().Contains(TOneStoreOption::soWordwrapInformation);
}

// Called between the page words of the header. With no bitmap it writes nothing.
void TRtRtfWriter::WriteBackgroundBitmap() {
    const std::string& bitmap = Source()->BackgroundBitmap();
    if (bitmap.empty()) return;
    buffer_ += "{\\*\\rtbackbmp{";
    // The hexadecimal data goes past the buffer straight to the stream, so the opening words must
    // be there before it. The closing braces can wait in the buffer again.
    Flush();
    if (result_ == kWriteOk)
        result_ = WriteHexBlock(
            std::span(reinterpret_cast<const uint8_t*>(bitmap.data()), bitmap.size()));
    buffer_ += "}}";
}

// Gives the kind words of a "\pn" group, for the outline table and for single paragraphs alike.
// Bullets name their font and have no start number; the others start at 1, and a kind without a
// case of its own counts in decimal.
void TRtRtfWriter::WriteNumberStyleWords(const NumberStyleRec& style) {
    switch (StyleKind(style)) {
        case TRtNumberStyle::wp_bullet:
            buffer_ += "\\pnlvlblt\\pnf" + Num(style.BulletFont);
            break;
        case TRtNumberStyle::wp_lg_a:
            buffer_ += "\\pnucltr\\pnstart1";
            break;
        case TRtNumberStyle::wp_a:
            buffer_ += "\\pnlcltr\\pnstart1";
            break;
        case TRtNumberStyle::wp_lg_i:
            buffer_ += "\\pnucrm\\pnstart1";
            break;
        case TRtNumberStyle::wp_i:
            buffer_ += "\\pnlcrm\\pnstart1";
            break;
        default:
            buffer_ += "\\pndec\\pnstart1";
            break;
    }
}

void TRtRtfWriter::WriteOutlineTable() {
    buffer_ += "\\sectd\r\n";
    const auto& styles = Source()->OutlineStyles();
    for (int level = 1; level <= kOutlineLevels; ++level) {
        // Levels count from 1 in the file and from 0 in the array.
        const NumberStyleRec& style = styles[static_cast<std::size_t>(level - 1)];
        buffer_ += "{\\*\\pnseclvl" + Num(level);
        WriteNumberStyleWords(style);
        buffer_ += "\\pnhang\\pnindent" + Num(style.Indent);
        // An empty text leaves the bare word in its group, "{\pntxtb}"; otherwise the text gets a
        // group of its own inside, as in "{\pntxtb{(}}".
        const auto affix = [this](const char* word, const std::u16string& text) {
            buffer_ += "{";
            buffer_ += word;
            if (!text.empty()) {
                buffer_ += "{";
                AppendText(buffer_, text);
                buffer_ += "}";
            }
            buffer_ += "}";
        };
        affix("\\pntxtb", style.TextBefore);
        affix("\\pntxta", style.TextAfter);
        buffer_ += "}\r\n";
        if (buffer_.size() > 512) Flush();
    }
}

namespace {

// A number style's number format in a list level ("\\levelnfc").
int LevelFormat(TRtNumberStyle kind) {
    // These are the format codes of the RTF list table. Each kind has to agree with its word in
    // WriteNumberStyleWords, since a reader may follow either one: wp_lg_i is 1 here and "\pnucrm"
    // there, both upper-case Roman.
    switch (kind) {
        case TRtNumberStyle::wp_lg_i:
            return 1;
        case TRtNumberStyle::wp_i:
            return 2;
        case TRtNumberStyle::wp_lg_a:
            return 3;
        case TRtNumberStyle::wp_a:
            return 4;
        case TRtNumberStyle::wp_bullet:
            return 23;
        default:
            return 0;
    }
}

// Writes the low eight bits as two digits: 10 becomes "\'0a". The list table uses it for lengths,
// level numbers and positions, which are counts and not characters.
std::string HexByte(std::size_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string("\\'") + kDigits[(value >> 4) & 0x0F] + kDigits[value & 0x0F];
}

}  // namespace

// Works in two passes. The first sorts the numbered paragraphs outside tables into lists and notes
// each one's list number in listOf_; the second writes the list table and, beside it, one override
// for each list. A partial range writes neither, and then listOf_ stays as Init left it.
void TRtRtfWriter::WriteListTable() {
    if (Source() == nullptr || RangeStart().Par != nullptr) return;
    auto& text = const_cast<TRtRTFText&>(*Source());
    // Each list has one slot for each level. The slots hold pointers, so the styles have to stay
    // where they are until the second pass has read them.
    std::vector<std::array<const NumberStyleRec*, kOutlineLevels>> lists;
    bool inRun = false;
    // A damaged chain that links back into itself ends where the slow pointer meets it.
    const TParagraph* slow = Source()->FirstPar();
    bool advanceSlow = false;
    for (const TParagraph* p = Source()->FirstPar(); p != nullptr; p = p->Next().get()) {
        // The slow pointer moves at every second paragraph. In a straight chain it stays behind
        // and never equals the next one; in a cycle the walk catches up with it.
        if (advanceSlow) {
            slow = slow->Next().get();
            if (slow == p->Next().get()) break;
        }
        advanceSlow = !advanceSlow;
        // The low nibble holds the level; 0 means that the paragraph has none.
        const int level = p->OutlineLevel() & 0x0F;
        if (p->NumberStyle() == 0 || level < 1 || level > kOutlineLevels ||
            TRtRTFText::CellDataOf(const_cast<TParagraph&>(*p)) != nullptr) {
            // A paragraph without a number style ends the run, so the next numbered one starts a
            // new list. A numbered one that is passed over, in a table cell for example, leaves
            // the run as it is.
            inRun = inRun && p->NumberStyle() != 0;
            continue;
        }
        // Another look at a level starts another list, as the numbering starts again.
        const NumberStyleRec* style = &text.GetParNumberStyle(*p);
        // The style this level already has in the current list, or null while the level is still
        // open.
        const NumberStyleRec* before =
            inRun ? lists.back()[static_cast<std::size_t>(level - 1)] : nullptr;
        // With "1." on level 1, "a)" on level 2 and "1." on level 1 again, all three share a list.
        // A following "A." on level 1 differs from the style in its slot and opens the next list,
        // whose slots start empty.
        if (!inRun || (before != nullptr && !(*before == *style)))
            lists.emplace_back().fill(nullptr);
        inRun = true;
        auto& levels = lists.back();
        if (levels[static_cast<std::size_t>(level - 1)] == nullptr)
            levels[static_cast<std::size_t>(level - 1)] = style;
        // List numbers count from 1 and are the size of the vector at this point, which matches
        // the id of i + 1 written below.
        listOf_[p] = static_cast<int>(lists.size());
    }
    if (lists.empty()) return;
    // Collected aside because the overrides form a group of their own after the list table. List
    // and override share one number, so "\ls2" leads to the list with id 2.
    std::string overrides = "{\\*\\listoverridetable";
    buffer_ += "{\\*\\listtable";
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::string id = Num(static_cast<int32_t>(i + 1));
        buffer_ += "{\\list\\listtemplateid" + id + "\\listhybrid";
        const NumberStyleRec* last = nullptr;
        for (int l = 0; l < kOutlineLevels; ++l) {
            const NumberStyleRec* style = lists[i][static_cast<std::size_t>(l)];
            // A level nobody used takes the style of the nearest level above it. Levels before the
            // first used one have none and are written as decimal numbers followed by a full stop.
            if (style == nullptr) style = last;
            last = style;
            const TRtNumberStyle kind = style != nullptr ? StyleKind(*style) : TRtNumberStyle::wp_1;
            // A null style was given the kind wp_1 just above, so style is not null in this
            // branch.
            if (kind == TRtNumberStyle::wp_none) {
                // A level that shows no label: only what follows it.
                buffer_ += "{\\listlevel\\levelnfc255\\leveljc0\\levelfollow" + Num(style->Follow) +
                           "\\levelstartat1{\\leveltext\\'00;}{\\levelnumbers;}\\fi0\\li0}";
                continue;
            }
            buffer_ += "{\\listlevel\\levelnfc" + Num(LevelFormat(kind)) +
                       "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext";
            const std::u16string before = style != nullptr ? style->TextBefore : u"";
            const std::u16string after = style != nullptr ? style->TextAfter : u".";
            if (kind == TRtNumberStyle::wp_bullet) {
                // Level text begins with its own length. A bullet has no number in it, so the
                // length covers the texts alone and "\levelnumbers" stays empty.
                buffer_ += HexByte(before.size() + after.size());
                AppendText(buffer_, before + after);
                buffer_ += ";}{\\levelnumbers;}\\f" + Num(style->BulletFont);
            } else {
                // The number takes one place in the text, filled by a byte with the level's index,
                // and "\levelnumbers" gives that place counted from 1. For "(" and ")" on index 1
                // this gives length 3, then "(", "\'01", ")", and position 2.
                buffer_ += HexByte(before.size() + 1 + after.size());
                AppendText(buffer_, before);
                buffer_ += HexByte(static_cast<std::size_t>(l));
                AppendText(buffer_, after);
                buffer_ += ";}{\\levelnumbers" + HexByte(before.size() + 1) + ";}";
            }
            // Each level moves in by another 720 twips, with the label hanging 360 before the
            // text: index 2 gets "\li2160".
            buffer_ += "\\fi-360\\li" + Num(720 * (l + 1)) + "}";
        }
        buffer_ += "\\listid" + id + "}";
        overrides.append("{\\listoverride\\listid").append(id);
        overrides.append("\\listoverridecount0\\ls").append(id).append("}");
    }
    buffer_ += "}" + overrides + "}\r\n";
}

// Writes up to three forms of the same numbering: the label as text, a "\pn" group, and a
// reference to the list table. It runs while the paragraph's properties are written, after
// "\pard".
void TRtRtfWriter::WriteNumbering(const TParagraph& par) {
    if (par.NumberStyle() == 0 && (par.OutlineLevel() & 0x0F) == 0) return;
    // An empty numbered paragraph is written numbered too: it stays in its list, so the
    // paragraphs after it keep their numbers when the letter is read back.
    if (par.FirstLine() == nullptr) return;
    auto& text = const_cast<TRtRTFText&>(*Source());
    auto& paragraph = const_cast<TParagraph&>(par);
    const NumberStyleRec& style = text.GetParNumberStyle(par);
    const TStoreOptions options = Source()->Header().StoreOptions();
    const int level = par.OutlineLevel() & 0x0F;
    if (StyleKind(style) == TRtNumberStyle::wp_none) {
        // No label to write: the list and the level alone.
        const auto list = listOf_.find(&par);
        // Paragraphs that the list table passed over, those in table cells for example, have no
        // entry; for them nothing is written.
        if (list == listOf_.end() || level < 1) return;
        buffer_ += "\\ls" + Num(list->second) + "\\ilvl" + Num(level - 1) + " ";
        return;
    }
    const bool onlyCompatibility = options.Contains(TOneStoreOption::soOnlyNumberCompatibilityText);
    // The option that asks for compatibility text alone wins over the one that forbids it, so a
    // document with both still gets its labels.
    if (!options.Contains(TOneStoreOption::soNoNumberCompatibilityText) || onlyCompatibility) {
        const bool bullet = StyleKind(style) == TRtNumberStyle::wp_bullet;
        // The label takes the font of the paragraph's first character, or of its end when
        // it has none.
        const TLine& first = *par.FirstLine();
        const bool empty = first.Length() == 0 && !first.Next();
        const int font = bullet             ? style.BulletFont
                         : empty            ? par.EndAttr().FontNr
                         : first.HasAttrs() ? first.Attrs()[0].FontNr
                                            : 0;
        // Holds the label as finished text for readers that cannot number by themselves; a reader
        // that understands "\pn" skips this group.
        buffer_ += "{\\pntext\\f" + Num(font) + " ";
        AppendText(buffer_, text.GetNumberingText(paragraph));
        buffer_ += "\\tab}";
    }
    // With the label as plain text the work is done: neither a "\pn" group nor a list reference
    // may follow.
    if (onlyCompatibility) return;
    // Every paragraph starts with "\\pard", which ends the numbering: each numbered
    // paragraph carries its own group.
    // A list of its own style nested in another keeps its own labels: numbered as the body,
    // its depth given as the list level.
    const bool ownStyle = par.NumberStyle() != 0;
    buffer_ += "{\\*\\pn ";
    // An outline paragraph on level 2 without a style of its own gets "\pnlvl2"; one with its own
    // style, or on level 0, gets "\pnlvlbody". Bullets get "\pnlvlblt" from WriteNumberStyleWords
    // instead.
    if (StyleKind(style) != TRtNumberStyle::wp_bullet)
        buffer_ += level == 0 || ownStyle ? std::string("\\pnlvlbody") : "\\pnlvl" + Num(level);
    WriteNumberStyleWords(style);
    // No TAB before the texts: other readers take one in the group for the label's text.
    buffer_ += "\\pnhang\\pnindent" + Num(style.Indent);
    if (!style.TextBefore.empty()) {
        buffer_ += "{\\pntxtb{";
        AppendText(buffer_, style.TextBefore);
        buffer_ += "}}";
    }
    if (!style.TextAfter.empty()) {
        buffer_ += "{\\pntxta{";
        AppendText(buffer_, style.TextAfter);
        buffer_ += "}}";
    }
    buffer_ += "}";
    if (ownStyle && level >= 1) {
        const auto list = listOf_.find(&par);
        if (list != listOf_.end()) buffer_ += "\\ls" + Num(list->second);
        // "\ilvl" counts from 0, the document's levels from 1.
        buffer_ += "\\ilvl" + Num(level - 1) + " ";
    }
}

// Records where the layout broke the line. A positive height says that the paragraph goes on, a
// negative one marks its last line: 16 pixels at 96 dots per inch are 16 * 1440 / 96 = 240 twips,
// so "\rtlin240" inside the paragraph and "\rtlin-240" at its end.
void TRtRtfWriter::EndLine(const TParagraph& par, const TLine& line, bool lastOfParagraph) {
    if (StoredLineBreaks()) {
        const int32_t resolution = Source()->Header().ResolutionY();
        int32_t height =
            resolution > 0 ? MulDiv(line.Height(), 1440, resolution) : line.TwipsHeight();
        // A height of 0 would read as the paragraph's last line.
        if (!lastOfParagraph) height = std::max(height, 1);
        buffer_ += "\\rtlin" + Num(lastOfParagraph ? -height : height) + " ";
    }
    // With hard line breaks each laid-out line becomes a paragraph. The last line is left out
    // because EndParagraph writes that "\par".
    if (!lastOfParagraph && par.Next() != nullptr &&
        Source()->Header().StoreOptions().Contains(TOneStoreOption::soHardLineBreaks))
        buffer_ += "\\par ";
}

// Follows WriteHeader and leaves the document group open for WriteTrailer. Without a source or a
// first paragraph it returns kWriteNothing.
int TRtRtfWriter::WriteBody(std::ostream& stream) {
    Output = &stream;
    if (Source() == nullptr) return kWriteNothing;
    // The labels of numbered paragraphs are written as the text numbers them now, whether or
    // not it was laid out since its last change.
    if (auto* io = dynamic_cast<const TRtRTFTextIo*>(Source()))
        const_cast<TRtRTFTextIo*>(io)->UpdateNumbering();
    // A selected range is written as body text alone; headers and footers go with the whole
    // document.
    const bool whole = RangeStart().Par == nullptr;
    if (whole && !Source()->Header().StoreOptions().Contains(TOneStoreOption::soNoHeaderText))
        WriteHeaderFooters();
    // The start of the range comes first, then a chain set on the writer, then the document's own
    // text.
    const TParagraph* first = RangeStart().Par != nullptr ? RangeStart().Par
                              : FirstPar() != nullptr     ? FirstPar()
                                                          : Source()->FirstPar();
    if (first == nullptr) return kWriteNothing;
    return WriteChain(first, RangeEnd().Par);
}

// Has to be the last call: it closes what the body may have left open, from the inside out, and
// then the group that WriteHeader opened.
int TRtRtfWriter::WriteTrailer() {
    CloseMergeRun();
    CloseScriptRun();
    // A bookmark normally ends at the first character outside it. One that runs to the end of the
    // text meets no such character and is ended here, under the name its start was written with.
    if (bookmark_ >= 0) {
        const auto& names = Source()->Bookmarks();
        buffer_ += "{\\*\\bkmkend " +
                   EscapeName(bookmark_ < static_cast<int32_t>(names.size())
                                  ? names[static_cast<std::size_t>(bookmark_)]
                                  : "BM" + Num(bookmark_)) +
                   "}";
        bookmark_ = -1;
    }
    buffer_ += "\r\n}";
    return Flush();
}

// Maps the document's page ranges to the header words of RTF, which knows a first, a left and a
// right page or one common header. It must come before the body text.
void TRtRtfWriter::WriteHeaderFooters() {
    const auto find = [this](uint8_t range, bool isHeader) -> const TParagraph* {
        const TRtSpecialTextProperty* hf = Source()->FindHeaderFooter(range, isHeader);
        return hf != nullptr ? hf->FirstPar() : nullptr;
    };
    // Once a first-page or left and right group is in use, the common header is not written; a
    // range without its own part therefore takes the one for all pages here.
    const auto either = [&](uint8_t range, bool isHeader) {
        const TParagraph* p = find(range, isHeader);
        return p != nullptr ? p : find(hfAllPages, isHeader);
    };
    const auto exists = [&](uint8_t range) {
        return find(range, true) != nullptr || find(range, false) != nullptr;
    };
    if (Source()->GetHeaderFooterCount() == 0) return;
    // RTF has no words for last and middle pages. They travel in the right and left groups, and
    // "\rtspecialhf" tells that these groups mean something else.
    const bool special = exists(hfLastPage) || exists(hfMiddlePages);
    const uint8_t right = special ? hfLastPage : hfOddPages;
    const uint8_t left = special ? hfMiddlePages : hfEvenPages;
    const bool title = exists(hfFirstPage);
    // If there is just a header for odd pages, the right group holds it and the left group falls
    // back to the one for all pages.
    const bool facing = special || exists(right) || exists(left);
    buffer_ += "\\endnhere\\sectdefaultcl";
    if (special) buffer_ += "\\rtspecialhf";
    if (title) buffer_ += "\\titlepg";
    if (facing) buffer_ += "\\facingp";
    buffer_ += "\r\n";
    if (title) {
        WriteHeaderFooterGroup("\\headerf", either(hfFirstPage, true));
        WriteHeaderFooterGroup("\\footerf", either(hfFirstPage, false));
    }
    if (facing) {
        WriteHeaderFooterGroup("\\headerr", either(right, true));
        WriteHeaderFooterGroup("\\headerl", either(left, true));
        WriteHeaderFooterGroup("\\footerr", either(right, false));
        WriteHeaderFooterGroup("\\footerl", either(left, false));
    } else {
        WriteHeaderFooterGroup("\\header", find(hfAllPages, true));
        WriteHeaderFooterGroup("\\footer", find(hfAllPages, false));
    }
}

// Writes one chain as a group of its own. No chain, or a single paragraph without text, writes
// nothing.
void TRtRtfWriter::WriteHeaderFooterGroup(std::string_view word, const TParagraph* first) {
    if (first == nullptr) return;
    if (first->Next() == nullptr && ParagraphTextLength(*first) == 0) return;
    buffer_ += "{";
    buffer_ += word;
    buffer_ += " ";
    // Tells WriteParagraphObjects whose objects to write. The prefix test also covers "\headerf",
    // "\headerl" and "\headerr".
    owner_ = word.starts_with("\\header") ? ooHeader : ooFooter;
    WriteChain(first, nullptr);
    owner_ = ooBody;
    // Groups opened inside the header have to be closed before its own brace, or that brace would
    // close one of them instead.
    CloseMergeRun();
    CloseScriptRun();
    buffer_ += "}\r\n";
    // At the brace a reader returns to the formatting from before the group, so what was written
    // inside no longer counts as known.
    haveAttr_ = false;
    rowDefinition_.clear();
    Flush();
}

// The common walk for the body, headers and footers. It ends at the chain's end, after rangeEnd,
// at a paragraph met again or at the first write error.
int TRtRtfWriter::WriteChain(const TParagraph* first, const TParagraph* rangeEnd) {
    // A damaged chain may link back into itself: the walk stops at a paragraph met again
    // (the slow pointer meets the fast one inside a cycle).
    const TParagraph* slow = first;
    bool advanceSlow = false;
    // Objects are anchored by the paragraph's place in its text.
    int32_t number = 0;
    // Counts the paragraphs before the first one, so a range that starts at the third paragraph
    // begins with number 2. The upper limit ends the count in a chain whose backward links form a
    // cycle.
    for (const TParagraph* p = first->Prev(); p != nullptr && number < 1 << 24; p = p->Prev())
        ++number;
    for (const TParagraph* p = first; p != nullptr && result_ == kWriteOk; p = p->Next().get()) {
        const bool endPar = p == rangeEnd;
        BeginParagraph(*p);
        WriteParagraphObjects(number++);
        const TLine* startLine = p == RangeStart().Par && RangeStart().Line != nullptr
                                     ? RangeStart().Line
                                     : p->FirstLine().get();
        for (const TLine* l = startLine; l != nullptr; l = l->Next().get()) {
            const int32_t from = l == RangeStart().Line ? RangeStart().Pos : 0;
            const bool endLine = endPar && l == RangeEnd().Line;
            // The end position is cut to the line's length, so a position past the line cannot run
            // over its characters.
            const int32_t to = endLine ? std::min(RangeEnd().Pos, l->Length()) : l->Length();
            WriteLine(*p, *l, from, to);
            // Leaves before EndLine: the range stops inside this line, so no line end belongs to
            // it.
            if (endLine) break;
            EndLine(*p, *l, l->Next() == nullptr);
        }
        const TParagraph* next = p->Next().get();
        // At the end of a range no "\par" follows, even though the text goes on.
        EndParagraph(*p, next != nullptr && !endPar);
        if (endPar) break;
        if (advanceSlow) slow = slow->Next().get();
        advanceSlow = !advanceSlow;
        if (next != nullptr && next == slow) break;
        if (buffer_.size() > 512) Flush();
    }
    return Flush();
}

// Starts with "\pard", which clears the properties of the paragraph before, and then writes the
// full set again. For a cell, the table's group and the row definition come ahead of "\intbl".
void TRtRtfWriter::BeginParagraph(const TParagraph& par) {
    CloseMergeRun();
    // After a table row other readers take "\\page" for the row, and between cells for its
    // end: there, and in a cell, the paragraph's own word breaks the page.
    const bool ownWord = par.IsTableCell() || (par.Prev() != nullptr && par.Prev()->IsTableCell());
    const bool pageBreak = par.HasFlag(kParPageBreak) && par.Prev() != nullptr;
    if (pageBreak && !ownWord) buffer_ += "\\page\r\n";
    buffer_ += "\\pard";
    if (pageBreak && ownWord) buffer_ += "\\pagebb";
    // Forces the first run to write its attribute words in full, whatever the last paragraph ended
    // with.
    haveAttr_ = false;
    // Read by WriteLine and AppendChar, for which a line break means something else inside a cell.
    inTableCell_ = par.IsTableCell();
    if (par.IsTableCell()) {
        const TParObjectTable* cell = TRtRTFText::CellDataOf(par);
        if (cell != nullptr && cell->TableId() != lastTableId_) {
            std::string name;
            TableItem item;
            // Only a name needs the group, or a table right after another one's last row,
            // which a reader would take for more rows of it: the offsets are those of the row
            // definition, which a reader takes them from, and a reader makes an entry for every
            // table anyway.
            const bool afterRow = par.Prev() != nullptr && par.Prev()->IsTableCell();
            if (Source()->TableList().GetItem(&name, &item, cell->TableId()) &&
                (!name.empty() || afterRow)) {
                buffer_ += "{\\*\\rttable";
                const RowOnPaper row = PlaceRow(Source()->Header(), item);
                if (row.Left != 0) buffer_ += "\\tblleft" + Num(row.Left);
                if (row.Right != 0) buffer_ += "\\tblright" + Num(row.Right);
                buffer_ += " " + EscapeName(name) + "}";
            }
            // Set whether or not the group was written, so the table is looked up once at its
            // first cell and not again for each further one.
            lastTableId_ = cell->TableId();
        }
        // A cell without a left neighbour opens a row, and the definition has to stand before the
        // row's text.
        if (!par.HasFlag(kParCellHasLeft)) WriteRowDefinition(par);
        buffer_ += "\\intbl";
    } else {
        // Ordinary text ends the table, so the next row needs its definition even if it is the
        // same as the last one.
        rowDefinition_.clear();
    }
    WriteParagraphProperties(par);
}

// Gathers "\trowd" and one "\cellx" for each cell up to the end of the row. The result is written
// if it differs from the last row's or belongs to another table; otherwise the reader goes on with
// the definition it has.
void TRtRtfWriter::WriteRowDefinition(const TParagraph& firstCell) {
    const TParObjectTable* firstData = TRtRTFText::CellDataOf(firstCell);
    TableItem item;
    if (firstData == nullptr ||
        !Source()->TableList().GetItem(nullptr, &item, firstData->TableId()))
        item = TableItem{};
    const RowOnPaper row = PlaceRow(Source()->Header(), item);
    // The definition is built aside: a buffer flush may not split it from the comparison.
    std::string definition = "\\trowd\\trgaph" + Num(row.Gap) + "\\trleft" + Num(row.Left);
    // WriteBorder and WriteShading append to buffer_. With the two strings swapped they add to the
    // definition, while the waiting output rests in the local string until the second swap.
    std::swap(definition, buffer_);
    int count = 0;
    // Ends at the row's last cell, at a paragraph outside the table, or after 50 cells.
    for (const TParagraph* c = &firstCell; c != nullptr && c->IsTableCell() && count < 50;
         c = c->Next().get(), ++count) {
        const TParObjectTable* data = TRtRTFText::CellDataOf(*c);
        // Cell positions are in 255ths of the row's width, and the edge is at least 1 so that no
        // cell ends at the row's start.
        const int32_t edge =
            data != nullptr ? std::max(data->CellLeft() + data->CellWidth(), 1) : 1;
        if ((c->Border().Flags & kBorderPresent) != 0 && (Flags() & kWriterNoBorders) == 0)
            WriteBorder(c->Border(), true);
        if (c->ShadingColor() != 0) WriteShading(true, c->ShadingColor(), c->ShadingValue());
        // With a left offset of 100 and a width of 9060, a cell that ends at 85 of 255 gets its
        // edge at 100 + 85 * 9060 / 255 = 3120. The product is taken in 64 bits.
        buffer_ += "\\cellx" + Num(row.Left + edge * row.Width / 255);
        if (!c->HasFlag(kParCellHasRight)) break;
    }
    std::swap(definition, buffer_);
    const int32_t table = firstData != nullptr ? firstData->TableId() : 0;
    if (definition == rowDefinition_ && table == rowTableId_) return;
    rowDefinition_ = definition;
    rowTableId_ = table;
    buffer_ += definition;
}

// Serves cells and paragraphs with the same words: "cl" is put before a cell's, so "\brdrt"
// becomes "\clbrdrt". Spacing, bar and between lines are for paragraphs alone.
void TRtRtfWriter::WriteBorder(const TBorder& border, bool cell) {
    const std::string style = (border.Flags & kBorderDouble) != 0 ? "\\brdrdb" : "\\brdrs";
    const std::string prefix = cell ? "\\cl" : "\\";
    const bool colors16 = !colorMode256_;
    const auto side = [&](const char* word, uint8_t color) {
        buffer_ += prefix + word + style;
        if (border.Flags & kBorderHairline) buffer_ += "\\brdrhair";
        if (border.Flags & kBorderDotted) buffer_ += "\\brdrdot";
        buffer_ += "\\brdrw" + Num(border.Width);
        // Colour 0 gets no word and leaves the reader its default colour.
        if (color != 0) buffer_ += "\\brdrcf" + Num(colorMap_[color]);
    };
    // In 16-colour mode one byte holds two colours: TopColor 0x42 means 2 for the top and 4 for
    // the bottom, and LeftColor holds left and right in the same way. In 256-colour mode each side
    // has its own byte.
    const uint8_t top = colors16 ? border.TopColor & 0x0F : border.TopColor;
    const uint8_t bottom = colors16 ? border.TopColor >> 4 : border.BottomColor;
    const uint8_t leftColor = colors16 ? border.LeftColor & 0x0F : border.LeftColor;
    const uint8_t rightColor = colors16 ? border.LeftColor >> 4 : border.RightColor;
    const bool betweenOnly =
        !cell && (border.Flags & kBorderBetweenOnly) != 0 &&
        (border.Flags & (kBorderTop | kBorderBottom | kBorderLeft | kBorderRight)) == 0;
    if (betweenOnly) {
        // The line between paragraphs alone, as it was read: no box around them.
        side("brdrbtw", top);
    } else {
        if (!cell && (border.Flags & kBorderBetween) != 0) buffer_ += "\\brdrbtw" + style;
        // A line between paragraphs brings the top line with it, unless it stands alone as handled
        // above.
        if (border.Flags & (kBorderTop | kBorderBetween)) side("brdrt", top);
    }
    if (border.Flags & kBorderBottom) side("brdrb", bottom);
    if (border.Flags & kBorderLeft) side("brdrl", leftColor);
    if (border.Flags & kBorderRight) side("brdrr", rightColor);
    if (!cell) {
        if (border.Flags & kBorderBar) buffer_ += "\\brdrbar";
        if (border.Flags & kBorderTableLine) buffer_ += "\\brdrtablin";
        // The spacing is held in points, the word takes twips: 4 becomes "\brsp80".
        if (border.Spacing != 0) buffer_ += "\\brsp" + Num(20 * border.Spacing);
    }
}

void TRtRtfWriter::WriteShading(bool cell, uint8_t color, uint8_t value) {
    // In 16-colour mode the byte holds the background in its high nibble and the pattern
    // colour in its low one; in 256-colour mode it is the background alone.
    const int back = colorMode256_ ? color : color >> 4;
    const int fore = colorMode256_ ? 0 : color & 0x0F;
    buffer_ += cell ? "\\clshdng" : "\\shading";
    // The word counts in hundredths of a percent and the other way round: a value of 25 gives
    // 7500, a value of 100 gives 0.
    buffer_ += Num(10000 - value * 100);
    if (back != 0) buffer_ += (cell ? "\\clcbpat" : "\\cbpat") + Num(colorMap_[back]);
    if (fore != 0) buffer_ += (cell ? "\\clcfpat" : "\\cfpat") + Num(colorMap_[fore]);
}

// The paragraph holds one bit for each tab stop it uses, and the header keeps the positions and
// kinds that the bits point to. Bits 0 and 2 write the first and third stop of that table.
void TRtRtfWriter::WriteTabs(const TParagraph& par) {
    const TTextHeader& header = Source()->Header();
    const uint64_t bits = par.TabSet().Bits();
    for (int i = 0; i < 64 && i < kTabTableSize; ++i) {
        if ((bits & (uint64_t{1} << i)) == 0) continue;
        // The kind has to stand before its "\tx", which closes the stop; a stop without a kind
        // word is a left one.
        switch (header.TabKinds()[static_cast<std::size_t>(i)]) {
            case tkRight:
                buffer_ += "\\tqr";
                break;
            case tkCenter:
                buffer_ += "\\tqc";
                break;
            case tkDecimal:
                buffer_ += "\\tqdec";
                break;
            default:
                break;
        }
        buffer_ += "\\tx" + Num(header.TabPositions()[static_cast<std::size_t>(i)]);
    }
}

// Expects a "\pard" just before it, since it writes just what is set and takes nothing back.
// WriteNestedCellEnd uses it again to return to the outer cell's properties.
void TRtRtfWriter::WriteParagraphProperties(const TParagraph& par) {
    if (par.StyleNr() > 0) buffer_ += "\\s" + Num(par.StyleNr());
    // A cell's border and shading are part of the row definition, so here they are written for
    // ordinary paragraphs.
    if (!par.IsTableCell() && (par.Border().Flags & kBorderPresent) != 0 &&
        (Flags() & kWriterNoBorders) == 0)
        WriteBorder(par.Border(), false);
    // A cell's paragraph with lines of its own inside the cell's.
    if (const TParObjectTable* cell = par.IsTableCell() ? TRtRTFText::CellDataOf(par) : nullptr;
        cell != nullptr && (cell->OwnBorder().Flags & kBorderPresent) != 0 &&
        (Flags() & kWriterNoBorders) == 0)
        WriteBorder(cell->OwnBorder(), false);
    if (!par.IsTableCell() && par.ShadingColor() != 0 &&
        !Source()->Header().StoreOptions().Contains(TOneStoreOption::soNoShadingInformation)) {
        WriteShading(false, par.ShadingColor(), par.ShadingValue());
    }
    if (par.HasFlag(kParMergeStart | kParMergeEnd)) {
        if (TParBandObject* band = Source()->GetParBand(const_cast<TParagraph&>(par))) {
            std::string bandText;
            band->GetBandText(bandText);
            buffer_ += "{\\*\\rtmergepar{";
            WriteEscaped(platform::Utf8ToUtf16(bandText), buffer_);
            buffer_ += "}}";
        }
        // Written whether or not a band was found, so the start or end mark survives without its
        // text.
        buffer_ += par.HasFlag(kParMergeStart) ? "\\rtmergestart" : "\\rtmergeend";
    }
    if (par.HasFlag(kParKeepTogether)) buffer_ += "\\keep";
    if (par.HasFlag(kParKeepWithNext)) buffer_ += "\\keepn";
    if (par.HasFlag(kParWidowControl)) buffer_ += "\\widctlpar";
    if (par.HasFlag(kParNoLines)) buffer_ += "\\rtnoparlines";
    if (par.HasFlag(kParProtected)) buffer_ += "\\rtparprot";
    WriteTabs(par);
    WriteNumbering(par);
    static constexpr const char* kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    // The mask keeps the index inside the four entries of the table.
    buffer_ += kAlign[static_cast<int>(par.Alignment()) & 3];
    if (par.ParId() > 0) buffer_ += "\\rtparid" + Num(par.ParId());
    if (par.HasFlag(kParHidden)) buffer_ += "\\rtparhide";
    if (par.HasFlag(kParNoWordWrap)) buffer_ += "\\rtparnowwrap";
    buffer_ += "\\li" + Num(par.IndentLeft()) + "\\fi" + Num(par.IndentFirst()) + "\\ri" +
               Num(par.IndentRight()) + "\\sb" + Num(par.SpaceBefore()) + "\\sl";
    // A spacing of 0 leaves "\sl" without a number. With "\slmult1" the number counts in 240ths of
    // a single line, so 360 reads as one and a half lines.
    if (par.LineSpacing() != 0) {
        buffer_ += Num(par.LineSpacing());
        if (par.HasFlag(kParLineSpacingMultiple)) buffer_ += "\\slmult1";
    }
    buffer_ += "\\sa" + Num(par.SpaceAfter());
    if (par.HasFlag(kParContentsEntry)) buffer_ += "\\toc1";
    // The blank ends the last control word; a letter or digit of the text right behind it would be
    // read as part of the word.
    buffer_ += " ";
}

// Writes the end mark with its attribute and closes the paragraph's groups. The last paragraph
// written gets no "\par", while a table cell gets its "\cell" in any case.
void TRtRtfWriter::EndParagraph(const TParagraph& par, bool hasNext) {
    CloseMergeRun();
    // The paragraph end keeps its own attribute.
    if (hasNext || par.IsTableCell()) WriteAttributes(par.EndAttr(), nullptr);
    if (!par.IsTableCell() && hasNext && scriptOpen_) {
        // A raised or lowered paragraph end keeps its group over the "\\par": the end takes
        // the attribute in force where the word stands.
        buffer_ += "\\par";
        CloseScriptRun();
        buffer_ += "\r\n";
        Flush();
        return;
    }
    // So does a raised or lowered cell end over the "\\cell".
    const bool raisedCellEnd = par.IsTableCell() && scriptOpen_;
    if (!raisedCellEnd) CloseScriptRun();
    if (par.IsTableCell()) {
        if (const TParObjectTable* cell = TRtRTFText::CellDataOf(par)) {
            // The word passed in opens two groups, and the two braces here close them.
            const auto group = [this](const char* word, const std::string& value) {
                if (value.empty()) return;
                buffer_ += word;
                WriteEscaped(platform::Utf8ToUtf16(value), buffer_);
                buffer_ += "}}";
            };
            group("{\\*\\rtcellname{", cell->CellName());
            group("{\\*\\rtcellcom{", cell->CellCommand());
            if (cell->CellFormat() != 0) buffer_ += "\\rtcellfrm" + Num(cell->CellFormat());
        }
        buffer_ += "\\cell";
        if (raisedCellEnd) CloseScriptRun();
        // Every row ends with "\row", a row of a single cell too: readers leave the row
        // open without it.
        const TParagraph* next = par.Next().get();
        // The row is over when the next paragraph is no cell, when it is a cell without a left
        // neighbour, or when there is none.
        if (next == nullptr || !next->IsTableCell() || !next->HasFlag(kParCellHasLeft))
            buffer_ += "\\row";
        buffer_ += "\r\n";
    } else if (hasNext) {
        buffer_ += "\\par\r\n";
    }
    Flush();
}

namespace {

// Whether the text after index of line, up to the next line break of its paragraph, is a
// cell of a table inside the cell being written.
bool NestedCellFollows(const TLine& line, int32_t index) {
    const TLine* l = &line;
    // An index of -1 starts the search at the line's first character, which is how WriteLine asks
    // about a cell's whole text.
    int32_t i = index + 1;
    while (l != nullptr) {
        for (; i < l->Length(); ++i) {
            if (l->Chars()[static_cast<std::size_t>(i)] != u'\n') continue;
            // The first line break decides: its own attribute tells whether the text before it was
            // an inner cell. Without attributes the answer is no.
            return l->HasAttrs() && l->Attrs()[static_cast<std::size_t>(i)].Style.Contains(
                                        TOneWrtStyle::afsNestedCell);
        }
        // A cell's text may run over several laid-out lines, so the search goes on at the start of
        // the next one.
        l = l->Next().get();
        i = 0;
    }
    return false;
}

}  // namespace

// Called for a line break marked as the end of an inner cell, so the line is known to have
// attributes. It closes the cell, and the row where that ends, and then sets up the paragraph that
// follows.
void TRtRtfWriter::WriteNestedCellEnd(const TParagraph& par, const TLine& line, int32_t i) {
    const TAttr& attr = line.Attrs()[static_cast<std::size_t>(i)];
    buffer_ += "\\nestcell ";
    // For a nested row RTF wants the definition after the cells, so it is written when the row's
    // last cell ends.
    if (attr.Style.Contains(TOneWrtStyle::afsNestedRow)) {
        buffer_ += "{\\*\\nesttableprops\\trowd";
        if (const NestedRowRec* row = Source()->FindNestedRow(attr.Tag)) {
            static constexpr std::pair<uint8_t, const char*> kSides[] = {
                {kNestedTop, "t"}, {kNestedLeft, "l"}, {kNestedBottom, "b"}, {kNestedRight, "r"}};
            for (std::size_t i = 0; i < row->CellRights.size(); ++i) {
                // A row with fewer border entries than cells has no lines on the remaining cells.
                const uint8_t sides = i < row->CellBorders.size() ? row->CellBorders[i] : 0;
                for (const auto& [side, name] : kSides)
                    if ((sides & side) != 0)
                        buffer_ += std::string("\\clbrdr") + name + "\\brdrs\\brdrw10";
                buffer_ += "\\cellx" + Num(row->CellRights[i]);
            }
        }
        // Readers that know nested tables skip the last group; the others take its "\par" and keep
        // the rows apart.
        buffer_ += "\\nestrow}{\\nonesttables\\par}\r\n";
    }
    // The next cell of the inner table, or the outer cell's text again.
    if (NestedCellFollows(line, i)) {
        buffer_ += "\\pard\\intbl\\itap2 ";
    } else {
        // The "\pard" has cleared the outer cell's properties too, so they are written again
        // before its text goes on.
        buffer_ += "\\pard\\intbl";
        WriteParagraphProperties(par);
        if (buffer_.empty() || buffer_.back() != ' ') buffer_ += " ";
    }
}

// Writes the characters from "from" up to but not including "to". Each one gets its attributes
// first and then goes one of several ways: line break of an inner table, footnote, object, merge
// field marker or plain text.
void TRtRtfWriter::WriteLine(const TParagraph& par, const TLine& line, int32_t from, int32_t to) {
    const bool hideMarkers = (Flags() & kWriterHideInsertPoints) != 0;
    const bool hideAutomatic = (Flags() & kWriterHideAutomatic) != 0;
    // With stored line breaks a hanging-indent TAB keeps its own word.
    const auto hangingTab = [&](int32_t i) {
        return StoredLineBreaks() && Source()->IsHangingIndentTab(par, line, i);
    };
    for (int32_t i = from; i < to; ++i) {
        const char16_t c = line.Chars()[static_cast<std::size_t>(i)];
        // Without attributes the characters simply go on in the words written last.
        if (!line.HasAttrs()) {
            if (hangingTab(i))
                buffer_ += "\\rttab ";
            else
                WriteChar(c, false);
            continue;
        }
        const TAttr& attr = line.Attrs()[static_cast<std::size_t>(i)];
        const TAttr* next =
            i + 1 < line.Length() ? &line.Attrs()[static_cast<std::size_t>(i) + 1] : nullptr;
        // Passed over before WriteAttributes, so a hidden character leaves no words, bookmarks or
        // groups behind either.
        if (hideMarkers && attr.Style.Contains(TOneWrtStyle::afsIsInsertpoint)) continue;
        if (hideAutomatic && attr.Style.Contains(TOneWrtStyle::afsAutomatic)) continue;
        // A table inside a cell: its cells are paragraphs of the inner level, each row closed
        // by its definition.
        if (inTableCell_ && i == 0 && &line == par.FirstLine().get() && NestedCellFollows(line, -1))
            buffer_ += "\\itap2 ";
        WriteAttributes(attr, next);
        // A line break in a cell has three meanings: the end of an inner cell, the last break
        // before an inner table starts, or an ordinary break that falls through to WriteChar.
        if (c == u'\n' && inTableCell_) {
            if (attr.Style.Contains(TOneWrtStyle::afsNestedCell)) {
                WriteNestedCellEnd(par, line, i);
                continue;
            }
            if (NestedCellFollows(line, i)) {
                buffer_ += "\\par\\pard\\intbl\\itap2 ";
                continue;
            }
        }
        if (attr.Style.Contains(TOneWrtStyle::afsIsFootnote)) {
            // A number of several digits is one anchor.
            const TAttr* before =
                i > from ? &line.Attrs()[static_cast<std::size_t>(i - 1)] : nullptr;
            // Two digits "12" with the same tag write one footnote: the second finds its neighbour
            // with the tag and is skipped. Two notes side by side have different tags and are both
            // written.
            if (before == nullptr || !before->Style.Contains(TOneWrtStyle::afsIsFootnote) ||
                before->Tag != attr.Tag)
                WriteFootnote(attr, c);
            continue;
        }
        // Both the style and the character must agree; an object style on other text is written as
        // text.
        if (attr.Style.Contains(TOneWrtStyle::afsIsObject) && c == kObjectChar) {
            WriteObject(attr.Tag);
            continue;
        }
        if (attr.Style.Contains(TOneWrtStyle::afsIsInsertpoint) && !hideMarkers) {
            WriteMergeStart(attr, c, next);
            continue;
        }
        if (hangingTab(i))
            buffer_ += "\\rttab ";
        else
            WriteChar(c, attr.Style.Contains(TOneWrtStyle::afsIsRTFCode));
        if (buffer_.size() > 90) Flush();
    }
}

// Builds the full set of words for a run, starting with "\plain", and writes it if it differs from
// the last. That way a style that ends needs no word to switch it off. It also opens and closes
// the groups that follow the runs: raw RTF, merge fields, bookmarks and raised or lowered text.
void TRtRtfWriter::WriteAttributes(const TAttr& attr, const TAttr* next) {
    (void)next;
    const bool raw = attr.Style.Contains(TOneWrtStyle::afsIsRTFCode);
    // Inside a run of raw RTF no words may come between its characters, which are passed on as
    // they stand.
    if (rawRun_ && raw) return;
    if (rawRun_) {
        buffer_ += "\\rtrtf0 ";
        rawRun_ = false;
    }
    // The value of a merge field is marked automatic, so the first character without that mark
    // ends the field.
    if (!attr.Style.Contains(TOneWrtStyle::afsAutomatic)) CloseMergeRun();

    // Bookmarks: a run of characters with one bookmark number.
    const bool marked = attr.Style.Contains(TOneWrtStyle::afsBookmark);
    const auto bookmarkName = [this](int32_t tag) {
        const auto& names = Source()->Bookmarks();
        return tag < static_cast<int32_t>(names.size()) ? names[static_cast<std::size_t>(tag)]
                                                        : "BM" + Num(tag);
    };
    // The end comes before a new start, so where bookmark 3 touches bookmark 4 the file ends 3
    // first and then starts 4.
    if (bookmark_ >= 0 && (!marked || attr.Tag != bookmark_)) {
        buffer_ += "{\\*\\bkmkend " + EscapeName(bookmarkName(bookmark_)) + "}";
        bookmark_ = -1;
    }
    if (marked && bookmark_ < 0) {
        bookmark_ = attr.Tag;
        buffer_ += "{\\*\\bkmkstart " + EscapeName(bookmarkName(bookmark_)) + "}";
    }

    const int32_t charset = attr.FontNr < kFontTableFull
                                ? Source()->Header().Fonts().FontCharsets()[attr.FontNr]
                                : kCharsetAnsi;
    // Set even when no words follow, as AppendChar decides by it how to write characters above
    // 126. A font number past the table counts as ANSI.
    fontCodePage_ = CodePageOfCharset(charset, 1252);
    std::string words = "\\plain\\f" + Num(attr.FontNr);
    // "\fs" counts half points: size 11 is written as 22, and size 0 as 20, which is 10 points.
    words += "\\fs" + Num(attr.Size == 0 ? 20 : 2 * attr.Size);
    words += "\\cf" + Num(colorMap_[static_cast<std::size_t>(TextColorIndex(attr, colorMode256_))]);
    const int back = BackColorIndex(attr, colorMode256_);
    if (back != 0) words += "\\cb" + Num(colorMap_[static_cast<std::size_t>(back)]);
    const TWrtStyle s = attr.Style;
    if (s.Contains(TOneWrtStyle::afsBold)) words += "\\b";
    if (s.Contains(TOneWrtStyle::afsItalic)) words += "\\i";
    if (s.Contains(TOneWrtStyle::afsUnderline)) words += "\\ul";
    if (s.Contains(TOneWrtStyle::afsHyperLink)) words += "\\uldb";
    // Other readers take a raised or lowered run up to the end of its group: each such run
    // has a group of its own.
    const bool script = s.Contains(TOneWrtStyle::afsSuper) || s.Contains(TOneWrtStyle::afsSub);
    if (s.Contains(TOneWrtStyle::afsSuper))
        words += "\\super";
    else if (s.Contains(TOneWrtStyle::afsSub))
        words += "\\sub";
    if (s.Contains(TOneWrtStyle::afsStrikeOut)) words += "\\strike";
    if (s.Contains(TOneWrtStyle::afsProtected) && (Flags() & kWriterNoShadowWords) == 0)
        words += "\\shad";
    if (s.Contains(TOneWrtStyle::afsHidden)) words += "\\v";
    if (raw) words += "\\rtrtf1";
    // Inside a merge field or an open insert point the text is known to be automatic already and
    // needs no word of its own.
    const bool automatic = s.Contains(TOneWrtStyle::afsAutomatic) &&
                           (Flags() & kWriterHideAutomatic) == 0 && !mergeOpen_ &&
                           !insertPointOpen_;
    if (automatic) words += "\\inaut1";
    // Has to come before the comparison below: closing the group puts lastWords_ back to the words
    // outside it, which are in force again for the reader.
    if (scriptOpen_ && words != lastWords_) CloseScriptRun();
    if (script && !scriptOpen_) {
        // Kept for CloseScriptRun, together with whether the group lies inside a merge field,
        // which decides the order of closing. Clearing haveAttr_ makes the new group begin with
        // its full words.
        scriptOuterWords_ = lastWords_;
        scriptOuterHave_ = haveAttr_;
        scriptInsideMerge_ = mergeOpen_;
        scriptOpen_ = true;
        haveAttr_ = false;
        buffer_ += "{";
    }
    if (haveAttr_ && words == lastWords_) return;
    haveAttr_ = true;
    lastWords_ = words;
    rawRun_ = raw;
    buffer_ += words;
    buffer_ += " ";
}

// Starts a merge field at its marker. The text after it goes into the group opened here until
// CloseMergeRun ends it. A field still open is closed first, so fields do not nest.
void TRtRtfWriter::WriteMergeStart(const TAttr& attr, char16_t marker, const TAttr* next) {
    CloseMergeRun();
    std::string name;
    // The list is only read; the text hands it out for changes only.
    const TRtList<MergeFieldData>& fields = const_cast<TRtRTFText*>(Source())->MergeFieldList();
    // A marker without a field name becomes a numbered insert point. "\inaut" is written when
    // automatic text follows, and CloseMergeRun takes it back with "\inaut0".
    if (!fields.GetItem(&name, nullptr, attr.Tag) || name.empty()) {
        buffer_ += "\\inspnt" + Num(attr.Tag) + " ";
        WriteChar(marker, false);
        insertPointOpen_ = next != nullptr && next->Style.Contains(TOneWrtStyle::afsAutomatic);
        if (insertPointOpen_) buffer_ += "\\inaut ";
        return;
    }
    // In quotes, a name such as "Last Name" stays one argument of MERGEFIELD.
    const bool quoted = name.find(' ') != std::string::npos;
    // The words in force outside the field. CloseMergeRun puts them back, since a reader forgets
    // the inner ones at the closing brace.
    groupWords_ = lastWords_;
    buffer_ += "{\\field{\\*\\fldinst{MERGEFIELD ";
    if (quoted) buffer_ += "\"";
    buffer_ += EscapeName(name);
    if (quoted) buffer_ += "\"";
    // The marker and value go in the field's result, where other readers look for its text.
    buffer_ += " }}{\\fldrslt ";
    WriteChar(marker, false);
    mergeOpen_ = true;
    // Without automatic text behind the marker there is no value, and the field ends at once.
    if (next == nullptr || !next->Style.Contains(TOneWrtStyle::afsAutomatic)) CloseMergeRun();
}

// Hands an object's standard RTF form to the writer: words through its buffer, data as
// hexadecimal straight to the stream.
class TRtRtfWriter::ObjectOutput final : public RtfObjectOutput {
  public:
    explicit ObjectOutput(TRtRtfWriter& writer) : writer_(writer) {}
    void Write(std::string_view rtf) override { writer_.buffer_ += rtf; }
    void WriteData(std::span<const uint8_t> data) override {
        // Words written before the data have to reach the stream ahead of it. After an error the
        // data is skipped.
        writer_.Flush();
        if (writer_.result_ == kWriteOk) writer_.result_ = writer_.WriteHexBlock(data);
    }

  private:
    TRtRtfWriter& writer_;
};

// An object in the text is found by the tag of its character. A tag without a record, or a record
// without an object, writes nothing.
void TRtRtfWriter::WriteObject(uint16_t id) {
    const auto& records = Source()->TextObjects();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [id](const TTextObj& r) { return r.Id == id; });
    if (found == records.end() || found->Object == nullptr) return;
    WritePlacement(*found);
}

// Writes the objects anchored to the paragraph that was just begun. Each header and footer chain
// counts its paragraphs from 0 again, so the owner is compared along with the number.
void TRtRtfWriter::WriteParagraphObjects(int32_t number) {
    for (const TTextObj& record : Source()->TextObjects()) {
        if (record.ObjMode != omParagraph || record.ObjAnchor != number ||
            record.ObjOwner != owner_ || dynamic_cast<TRtObject*>(record.Object.get()) == nullptr)
            continue;
        WritePlacement(record);
    }
}

namespace {

// A picture with its data in the document; a linked one has no standard form in a shape.
bool HasEmbeddedPicture(const TRtObject& object) {
    const auto* image = dynamic_cast<const TRtOImage*>(&object);
    return image != nullptr && image->Kind() != PictureKind::Empty && image->FileName().empty() &&
           image->StreamName().empty();
}

// The shape words of a placement anchored to its paragraph: its rectangle from the left
// margin and the paragraph's top, and how the text flows around it. Wrap 1 keeps the text
// on the object's right, 2 on its left, 0 on the wider side; 3 lets it run across.
std::string ShapeWords(const TTextObj& record) {
    // Leaves four groups open, for the shape, its instructions, the property and its value;
    // WritePlacement closes them after the picture. The right and bottom edges are added in 64
    // bits: an offset of 100 and a width of 2000 give 2100.
    std::string words = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(record.XOffset) +
                        "\\shptop" + std::to_string(record.YOffset) + "\\shpright" +
                        std::to_string(int64_t{record.XOffset} + record.Width) + "\\shpbottom" +
                        std::to_string(int64_t{record.YOffset} + record.Height) +
                        "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore";
    switch (record.WrapMode) {
        case 1:
            words += "\\shpwr2\\shpwrk2";
            break;
        case 2:
            words += "\\shpwr2\\shpwrk1";
            break;
        case kWrapNone:
            words += "\\shpwr3\\shpwrk0";
            break;
        default:
            words += "\\shpwr2\\shpwrk3";
            break;
    }
    words += "\\shpfblwtxt0\\shpz0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv ";
    return words;
}

}  // namespace

// Writes one placement of an object. A field becomes an RTF field with its current text. Other
// objects are written in the engine's own stream form, in standard RTF, or in both, as the options
// and the object ask.
void TRtRtfWriter::WritePlacement(const TTextObj& record) {
    auto* object = dynamic_cast<TRtObject*>(record.Object.get());
    if (object == nullptr) return;
    if (auto* field = dynamic_cast<TRtObjectField*>(object);
        field != nullptr && !field->StreamOnly()) {
        buffer_ += field->Locked() ? "{\\field\\fldlock" : "{\\field";
        buffer_ += "{\\*\\fldinst{" + EscapeName(field->FieldName());
        if (!field->FieldMask().empty()) buffer_ += " " + EscapeName(field->FieldMask());
        buffer_ += "}}{\\fldrslt{";
        // What the field shows now, so that every reader shows it too.
        std::u16string shown;
        field->GetFieldText(false, shown);
        // Without a result the field shows its own name in angle brackets, such as "<DATE>". That
        // is a placeholder, and the result group stays empty instead.
        if (!field->HasResult() && shown == u"<" + platform::Utf8ToUtf16(field->FieldName()) + u">")
            shown.clear();
        for (char16_t c : shown) AppendChar(buffer_, c, false);
        buffer_ += "}}}";
        return;
    }
    using Global = TRtObjectWriteRTFModeGlobal;
    using Own = TRtObjectWriteRTFMode;
    const Global mode = Source()->Options().ObjectWriteMode;
    const Own own = object->WriteRTFMode();
    // The document's mode decides, unless it leaves the choice to the object. An object that
    // exists as a stream alone takes this form whatever the mode says, and not the other.
    const bool streamForm = object->StreamOnly() || mode == Global::wobStandard ||
                            mode == Global::wobStandardAndRTF ||
                            (mode == Global::wobDependingOnObject &&
                             (own == Own::wobOnlyStandard || own == Own::wobBoth));
    const bool rtfForm =
        !object->StreamOnly() &&
        (mode == Global::wobRTF || mode == Global::wobStandardAndRTF ||
         (mode == Global::wobDependingOnObject && (own == Own::wobOnlyRTF || own == Own::wobBoth)));

    // Both forms are written with the placement's size.
    const int32_t width = object->WidthTW();
    const int32_t height = object->HeightTW();
    // Set on the object itself, because both forms read their size from it. The old size is put
    // back at the end, so no path from here on may return early.
    object->SetWidthTW(record.Width);
    object->SetHeightTW(record.Height);
    std::ostringstream stream;
    if (streamForm) object->SaveObjectStream(stream);
    if (streamForm) {
        // Each case opens two groups, closed together after the data. The offsets go with
        // paragraph and page placements, the wrapping with paragraph ones.
        switch (record.ObjMode) {
            case omParagraph:
                buffer_ += "{\\*\\rttools\\ppar\\relx" + Num(record.XOffset) + "\\rely" +
                           Num(record.YOffset) + "\\picwrap" + Num(record.WrapMode) + "{";
                break;
            case omPage:
                buffer_ += "{\\*\\rttools\\ppag\\relx" + Num(record.XOffset) + "\\rely" +
                           Num(record.YOffset) + "{";
                break;
            default:
                buffer_ += "{\\*\\rttools{";
                break;
        }
        // The data goes past the buffer, so the words before it are sent first.
        Flush();
        const std::string bytes = std::move(stream).str();
        if (result_ == kWriteOk)
            result_ = WriteHexBlock(
                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        buffer_ += "}}";
    }
    // In standard form a placement on a page writes nothing. One in the line is written in place,
    // and one at a paragraph needs an embedded picture to fill the shape.
    if (rtfForm && record.ObjMode == omParagraph) {
        // Other readers take the picture as a shape anchored to the paragraph; the engine's
        // own words for the placement stay inside its picture.
        if (HasEmbeddedPicture(*object)) {
            buffer_ += ShapeWords(record);
            ObjectOutput output(*this);
            object->WriteRTF(output, record);
            buffer_ += "}}}}";
        }
    } else if (rtfForm && record.ObjMode == omInLine) {
        ObjectOutput output(*this);
        object->WriteRTF(output, record);
    }
    object->SetWidthTW(width);
    object->SetHeightTW(height);
}

// Closes the group of a raised or lowered run and goes back to the words and flags from before it,
// as the reader does at the brace.
void TRtRtfWriter::CloseScriptRun() {
    if (!scriptOpen_) return;
    // A field opened inside this group has to end first. In the opposite nesting CloseMergeRun
    // calls this method; scriptInsideMerge_ lets just one of the two call the other, so they
    // cannot go round in circles.
    if (mergeOpen_ && !scriptInsideMerge_) CloseMergeRun();
    buffer_ += "}";
    scriptOpen_ = false;
    lastWords_ = scriptOuterWords_;
    haveAttr_ = scriptOuterHave_;
    // Raw RTF begun inside the group ended with its brace, so no "\rtrtf0" is due any more.
    if (rawRun_ && !lastWords_.ends_with("\\rtrtf1")) rawRun_ = false;
}

// Ends whatever marker text is open, a merge field or an insert point; with neither open it does
// nothing. A raised run inside the field is closed before the field's own braces.
void TRtRtfWriter::CloseMergeRun() {
    if (scriptOpen_ && scriptInsideMerge_ && mergeOpen_) CloseScriptRun();
    if (insertPointOpen_) buffer_ += "\\inaut0 ";
    if (mergeOpen_) {
        // One brace for the result, one for the field.
        buffer_ += "}}";
        lastWords_ = groupWords_;  // the group's words end with it
    }
    insertPointOpen_ = mergeOpen_ = false;
}

// Finds the note by the tag of its mark and writes both in one group. A tag without a note writes
// nothing, not even the mark.
void TRtRtfWriter::WriteFootnote(const TAttr& attr, char16_t mark) {
    const auto& notes = Source()->Footnotes();
    const auto found = std::find_if(notes.begin(), notes.end(),
                                    [&](const FootnoteRec& n) { return n.Key == attr.Tag; });
    if (found == notes.end()) return;
    const FootnoteRec* note = &*found;
    std::string markText;
    WriteEscaped(std::u16string_view(&mark, 1), markText);
    // The footnote text keeps the type it was read in, else takes the font and size of its
    // mark.
    const int fontNr = note->TextFont >= 0 ? note->TextFont : attr.FontNr;
    const int size = note->TextSize != 0 ? note->TextSize : attr.Size;
    // The same rule as for runs of text: half points, and 10 points where no size is given.
    const std::string font = "\\f" + Num(fontNr) + "\\fs" + Num(size == 0 ? 20 : 2 * size);
    // A numbered footnote's anchor is its number, which every reader counts for itself.
    const bool numbered = note->Number != 0 && !note->CustomMark;
    if (numbered) markText = "\\chftn ";
    // The note stands in its mark's group, where other readers take a mark of its own for
    // the note's mark.
    buffer_ += "{\\super " + markText + "{\\*\\footnote ";
    if (note->Endnote) buffer_ += "\\ftnalt ";
    if (numbered) buffer_ += "\\rtfnnr" + Num(note->Number) + " ";
    buffer_ += "\\pard\\plain \\widctlpar " + font + " {\\super " + markText + "}\r\n";
    // A stored body is RTF already and goes out unchanged. Otherwise the note's plain text is
    // escaped character by character.
    if (!note->Body.empty()) {
        buffer_ += note->Body;
    } else {
        bool first = true;
        for (std::string_view paragraph : NoteParagraphs(*note)) {
            // "\par" stands between paragraphs: the first one writes none, so three paragraphs get
            // two.
            if (!std::exchange(first, false)) buffer_ += "\\par ";
            for (char16_t c : platform::Utf8ToUtf16(paragraph)) WriteChar(c, false);
        }
    }
    buffer_ += "}}";
}

// Keeps blanks and control codes as "\'hh", where AppendChar would drop some of them or make them
// words: "a b" becomes "a\'20b" and a TAB "\'09". It suits stored values that must come back
// character for character.
void TRtRtfWriter::WriteEscaped(std::u16string_view text, std::string& out) {
    for (char16_t c : text) {
        if (c <= 32) {
            out += "\\'";
            WriteHexByte(out, static_cast<uint8_t>(c));
        } else {
            AppendChar(out, c, false);
        }
    }
}

// Unlike WriteEscaped it leaves out codes below 32 and keeps blanks as they are, which suits
// labels that are shown.
void TRtRtfWriter::AppendText(std::string& out, std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 32) AppendChar(out, c, false);
    }
}

void TRtRtfWriter::WriteChar(char16_t c, bool raw) {
    AppendChar(buffer_, c, raw);
}

// Writes one UTF-16 unit by the first test that fits. The result depends on the code page of the
// current font, on whether a cell is being written and on the store options, so the caller's state
// has to be up to date.
void TRtRtfWriter::AppendChar(std::string& out, char16_t c, bool raw) {
    const bool hardBreaks = Source() != nullptr && Source()->Header().StoreOptions().Contains(
                                                       TOneStoreOption::soHardLineBreaks);
    if (c == u'\\' || c == u'{' || c == u'}') {
        // In raw text backslashes and braces are RTF code and must reach the reader as such.
        if (!raw) out.push_back('\\');
        out.push_back(static_cast<char>(c));
    } else if (c == u'\t') {
        out += "\\tab ";
    } else if (c == u'\n') {
        if (inTableCell_ && Source() != nullptr &&
            Source()->Header().StoreOptions().Contains(TOneStoreOption::soNewParInTableCell))
            out += "\\par ";
        else if (!hardBreaks)
            out += "\\line ";
    } else if (c >= 32 && c <= 126) {
        out.push_back(static_cast<char>(c));
    } else if (c <= 3) {
        // Object characters are written by their objects.
    } else if (c == u'\u00A0' && !raw) {
        out += "\\~";
    } else if (c == u'\u00AD' && !raw) {
        out += "\\-";
    } else if (c == u'\u2011' && !raw) {
        out += "\\_";
    } else if (const auto byte = platform::UnicodeToWindows1252(c);
               byte && c < 256 && (fontCodePage_ == 1252 || fontCodePage_ == 0)) {
        // A font of a national set reads "\'hh" in its own code page: such text goes as
        // "\uN" there.
        out += "\\'";
        WriteHexByte(out, *byte);
    } else {
        // Written as a signed number, as in EscapeName: U+F020 is 61472 and comes out as -4064.
        out += "\\u" + Num(static_cast<int16_t>(c)) + "?";
    }
}

}  // namespace lks::richtext
