/*
 * Turns a stream of RTF bytes into a chain of paragraphs. Parse prepares the state and runs
 * ParseLoop, which sorts bytes into braces, control words and text according to the character mode
 * and destination_. BeginGroup pushes the formatting and destination on groups_ and EndGroup
 * brings them back, so a control word's effect normally ends with its group. Text passes through
 * HandleDecoded to HandleChar, which routes it by destination_; visible text goes on through
 * AddTextChar to InsertCharacter. Font, colour and list tables have to be read before the text
 * that refers to them, since later code looks numbers up in the maps they fill. Damage is recorded
 * with Fail and reading goes on where it can.
 */
#include "richtext/document/rtf_reader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/text_case.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/special_text.h"
#include "richtext/document/symbol_bullets.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/units.h"

namespace lks::richtext {

namespace {

// What the handlers return to ParseLoop: kContinue keeps the loop going and another value ends it.
// For kUnbalanced the loop records the damage itself; for kEndOfInput ReadControlWord has already
// done so.
constexpr int kContinue = 0;
constexpr int kUnbalanced = 2;
constexpr int kEndOfInput = 5;
// Bounds on what one field keeps: its instruction and its result.
constexpr std::size_t kFieldInstructionMax = 4000;
// Counted in UTF-16 units, whereas the limit on the instruction counts UTF-8 bytes. Characters
// past either limit are dropped while the field goes on being read.
constexpr std::size_t kFieldResultMax = 4000;
// How far past the last brace reading looks for the rest of a document closed too early.
constexpr std::size_t kLookAheadMax = 64 * 1024 * 1024;

// Clamps instead of wrapping: 300 becomes 255, where a plain cast would give 44, and -5 becomes 0.
uint8_t ToByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 255));
}

// Tests ASCII ranges on an int, so the negative value for the end of input and bytes from 0x80 up
// are no letters and end a control word whatever the locale.
bool IsLetter(int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

}  // namespace

TRtRtfReader::TRtRtfReader() = default;
TRtRtfReader::~TRtRtfReader() = default;

// Notes the damage and where it was met, then returns. It does not stop the read: the caller
// decides whether to drop a byte, go on or leave.
void TRtRtfReader::Fail(const char* what) {
    MarkPartial(status_, what, BytesConsumed());
}

// The chain itself is the flag: StartHeaderFooter creates it and EndHeaderFooter hands it to the
// text, so it is set just while a header or footer is being read.
bool TRtRtfReader::InHeaderFooter() const {
    return hfChain_ != nullptr;
}

// ------------------------------------------------------------------ reading

void TRtRtfReader::Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) {
    // These members start afresh with each call. A label still pending, an anchor line or cell
    // edges left from an earlier read would otherwise be applied to the first paragraphs of this
    // document.
    SetErrorCode(0);
    pageBreaks_ = 0;
    autoFootnotes_ = 0;
    autoEndnotes_ = 0;
    shapePictureDepth_ = 0;
    shapePictureRead_ = false;
    shape_ = ShapeInfo{};
    noteAnchorLine_ = nullptr;
    footnoteAnchorLine_ = nullptr;
    nestedCellLine_ = nullptr;
    cellOpenAfterInnerRow_ = false;
    nestedRights_.clear();
    listText_.clear();
    listTextPending_ = false;
    sectionBreakPar_ = nullptr;
    sectionHasText_ = false;
    keepRunDepth_ = -1;
    keepRunActive_ = false;
    // Marks the entries of the colour table that count as automatic for SetShadingColor. Entry 0
    // does from the start; CompleteColorEntry adds the entry that a pure white maps to.
    automaticColor_.fill(false);
    automaticColor_[0] = true;
    if (Header() == nullptr || Text() == nullptr)
        throw std::invalid_argument("Wrong Arguments in\tTRtRTFReader");

    // Text inserted into an existing document must leave that document's page setup, colour mode,
    // headers and footers alone, and keeps its last paragraph even when empty. Those steps all
    // test this flag.
    wholeDocument_ = !Inserting();
    // page_ is a working copy of the header's page settings. Parse writes it back after the loop
    // has ended normally, so an exception leaves these header fields as they were.
    page_.Width = Header()->OrientedWidth();
    page_.Height = Header()->OrientedHeight();
    page_.Left = Header()->LeftMargin();
    page_.Right = Header()->RightMargin();
    page_.Top = Header()->TopMargin();
    page_.Bottom = Header()->BottomMargin();
    page_.DefaultTab = Header()->DefaultTabstop();
    page_.HeaderDistance = Header()->MarginHeader();
    page_.FooterDistance = Header()->MarginFooter();
    page_.Landscape = Header()->Landscape();
    specialHeaders_ = false;
    const bool ignorePageSize = Header()->LoadOptions().Contains(TOneLoadOption::loIgnorePageSize);
    // A whole document is read starting from upright paper, so the orientation of the earlier
    // settings does not carry over to a file that asks for none. A landscape page of 15840 by
    // 12240 starts as 12240 by 15840.
    if (wholeDocument_ && !KeepDocumentSettings() && !ignorePageSize && page_.Landscape) {
        std::swap(page_.Width, page_.Height);
        page_.Landscape = false;
    }
    // A stream already set as Input takes precedence over the argument and stays set afterwards.
    // The argument is used, and Input cleared at the end, when none was set.
    const bool ownStream = Input == nullptr;
    if (ownStream) SetStream(&stream);
    StartProgress();

    CurrentAttr = StartAttr();
    CurrentAttr.Size = static_cast<uint8_t>(Engine().DefaultFontSize());
    CurrentAttr.Color = 0;
    CurrentAttr.BackColor = 0;
    if (AutomaticText()) CurrentAttr.Style.Include(TOneWrtStyle::afsAutomatic);

    BeginChain(first, 400);
    // With a target paragraph the text joins one that exists and keeps its flags. A newly begun
    // first paragraph instead loses the flags for line suppression, protection and merging.
    if (TargetPar() != nullptr) {
        tabsStarted_ = true;
    } else {
        CurrentPar->SetParFlags(CurrentPar->ParFlags() &
                                ~(kParNoLines | kParProtected | kParMergeStart | kParMergeEnd));
    }
    firstPar_ = CurrentPar;
    // The least number of characters by which InsertCharacter enlarges a full line, unless
    // storedLines_ is set, where the step is at least 400.
    LineCapacity = 60;
    // With both maps zeroed, a font number the file uses without defining it has charset 0 and
    // maps to font 0 of the header's table.
    fileCharsets_.fill(0);
    fontMap_.fill(0);

    try {
        ParseLoop();
    } catch (...) {
        // After an exception the paragraphs read so far are still finished as after a normal read,
        // because the caller holds their chain through first and receives it together with the
        // exception.
        RestoreStreamPosition();
        FinishParagraphs(firstPar_);
        ReadFinished(firstPar_);
        EndProgress();
        SetErrorCode(5);
        // A header or footer still open is not attached to the document; its separate chain goes
        // back to the text that created it.
        if (hfChain_) Text()->FreeParagraphChain(std::move(hfChain_));
        throw;
    }

    // What is still open when reading stops belongs to the document all the same.
    if (hfChain_) EndHeaderFooter();
    // Both checks look at CurrentPar, so they have to follow EndHeaderFooter, which moves the
    // reading position from the header's chain back to the body.
    DropParagraphAfterLastRow();
    DropParagraphAfterLastPar();
    // Styles are normally resolved when the style sheet's group closes in EndGroup. The flag is
    // still set here when the input ended inside that group.
    if (inStyleSheet_) ResolveStyles();
    if (!Header()->LoadOptions().Contains(TOneLoadOption::loDontLockAttrDifferentToStyle))
        MarkStyleDifferences(firstPar_);
    FinishParagraphs(firstPar_);
    ReadFinished(firstPar_);
    EndProgress();
    RestoreStreamPosition();
    pictureData_.clear();
    styles_.clear();
    stylesByNumber_.clear();
    // The same three conditions as for the upright start above, without the orientation. The
    // header therefore gets the page settings back exactly when the read was free to replace them.
    if (wholeDocument_ && !KeepDocumentSettings() && !ignorePageSize) {
        Header()->SetLandscape(page_.Landscape);
        Header()->SetOrientedWidth(page_.Width);
        Header()->SetOrientedHeight(page_.Height);
        Header()->SetLeftMargin(page_.Left);
        Header()->SetRightMargin(page_.Right);
        Header()->SetTopMargin(page_.Top);
        Header()->SetBottomMargin(page_.Bottom);
        Header()->SetMarginHeader(page_.HeaderDistance);
        Header()->SetMarginFooter(page_.FooterDistance);
        Header()->SetDefaultTabstop(page_.DefaultTab);
    }
    if (ownStream) Input = nullptr;
}

// A document that ends in a table ends with its last row: the paragraph the reader opened
// after it holds nothing and nothing began it, so it was never written.
void TRtRtfReader::DropParagraphAfterLastRow() {
    const TParagraph* last = CurrentPar;
    // The paragraph goes when a row has just ended, the paragraph before it is a table cell, and
    // nothing follows it or is attached to it. Testing Prev also ensures that
    // DropLastParagraphIfEmpty has a paragraph to fall back to.
    if (!wholeDocument_ || !rowJustEnded_ || last == nullptr || last->Prev() == nullptr ||
        !last->Prev()->IsTableCell() || last->Next() != nullptr || last->ParObjects() != nullptr)
        return;
    DropLastParagraphIfEmpty();
}

// Other programs end every paragraph with "par", the last one too: a document whose last
// "par" is followed by nothing but the closing braces ends with the paragraph it closed.
// (The paragraph that "par" opened is never empty in what this program writes: its own
// words follow.)
void TRtRtfReader::DropParagraphAfterLastPar() {
    const TParagraph* last = CurrentPar;
    // parJustEnded_ survives closing braces and white space in ParseLoop, so it still holds at the
    // end of "text\par }". A page break shows even on an empty paragraph and keeps it, and the
    // neighbourhood of table cells is left to the rule for last rows.
    if (!wholeDocument_ || !parJustEnded_ || last == nullptr || last->Prev() == nullptr ||
        last->Next() != nullptr || last->ParObjects() != nullptr || last->HasFlag(kParPageBreak) ||
        last->IsTableCell() || last->Prev()->IsTableCell())
        return;
    DropLastParagraphIfEmpty();
}

// The last paragraph leaves the document when it holds no text and nothing is anchored to it.
void TRtRtfReader::DropLastParagraphIfEmpty() {
    // Both callers have made sure that a previous paragraph exists and that none follows; the
    // removal below relies on the first.
    TParagraph* last = CurrentPar;
    for (const TLine* l = last->FirstLine().get(); l != nullptr; l = l->Next().get())
        if (l->Length() != 0) return;
    // The index the last paragraph has among the anchors of the text's objects. A single record
    // anchored there keeps the paragraph, since its removal would leave the object without one.
    const int32_t index = ParIndexStart() + ParCount;
    for (const TTextObj& record : Text()->TextObjects())
        if (record.ObjAnchor == index) return;
    TParagraph* previous = last->Prev();
    std::unique_ptr<TParagraph> detached = UnlinkParagraph(previous->Next(), last);
    (void)detached;
    // The detached paragraph is destroyed when this function returns, so the reading position and
    // the count have to move back to the previous paragraph here. firstPar_ stays valid, as the
    // removed paragraph had one before it.
    CurrentPar = previous;
    CurrentLine = Text()->GetLastLine(previous);
    --ParCount;
}

// A byte is offered to the special cases in a fixed order: picture digits, colour separators,
// literal text, raw code, hex escapes and last the RTF syntax. An earlier case takes the byte
// whatever it would mean later, so a brace inside a quoted picture file name is text and opens no
// group.
void TRtRtfReader::ParseLoop() {
    // The seven characters that end raw mode. They are matched one byte at a time, with
    // rawMatched_ holding how many have been seen so far.
    static constexpr char kRawEnd[] = "\\rtrtf0";
    for (;;) {
        const int b = NextByte();
        // Input that ends with groups open is recorded as damage, yet the loop returns normally,
        // so Parse keeps what was read.
        if (b < 0) {
            if (depth_ > 0) Fail("the document ends before its last group closes");
            return;
        }
        // A short way for picture data, which is mostly long runs of digits. Letters of a control
        // word are not mistaken for digits here, because ReadControlWord takes the whole word
        // after its backslash.
        if (destination_ == DestinationState::PictureData && IsHexDigit(static_cast<uint8_t>(b))) {
            AccumulateHex(static_cast<uint8_t>(b));
            continue;
        }
        ReportProgress();
        if (depth_ < 0) return;
        // Anything but a closing brace or white space means that the paragraph opened by the last
        // "par" is in use, so DropParagraphAfterLastPar has to leave it.
        if (b != '}' && b != ' ' && b != '\t' && b != '\n' && b != '\r') parJustEnded_ = false;
        // The semicolon completes an entry even when no colour words came before it. A table that
        // begins with a semicolon thus has an entry 0 whose parts are all 0, and the entries after
        // it keep the numbers the text uses.
        if (destination_ == DestinationState::ColorTable && b == ';') {
            CompleteColorEntry();
            continue;
        }
        int result = kContinue;
        if (charMode_ == CharacterMode::Literal) {
            result = HandleChar(static_cast<char16_t>(b));
        } else if (rawMode_) {
            if (b == kRawEnd[rawMatched_]) {
                if (++rawMatched_ == 7) {
                    rawMode_ = false;
                    rawMatched_ = 0;
                    CurrentAttr.Style.Exclude(TOneWrtStyle::afsIsRTFCode);
                }
            } else {
                // The bytes held back as a possible end mark turn out to be text and are passed on
                // first. In "\rtx" three characters had matched, so they go out before the x.
                for (int i = 0; i < rawMatched_; ++i) HandleChar(static_cast<char16_t>(kRawEnd[i]));
                rawMatched_ = 0;
                result = HandleChar(static_cast<char16_t>(b));
            }
        } else if (charMode_ == CharacterMode::HexPair) {
            if (IsHexDigit(static_cast<uint8_t>(b))) {
                // The first digit is the high one: for "\'e9" the value goes from 14 to 14 * 16 +
                // 9 = 233. The result is a byte in the current code page, not yet a character, and
                // so goes to HandleDecoded.
                hexValue_ = hexValue_ * 16 + HexDigitValue(static_cast<uint8_t>(b));
                if (++hexDigits_ == 2) {
                    charMode_ = CharacterMode::Normal;
                    result = HandleDecoded(static_cast<uint8_t>(hexValue_));
                }
            } else {
                // A broken escape is dropped; the byte is read again as what it is.
                Fail("a hexadecimal character escape is broken");
                // The mode has to be left before the byte goes back. Otherwise the loop would read
                // the same byte in this branch again without end.
                charMode_ = CharacterMode::Normal;
                UnreadByte();
            }
        } else {
            switch (b) {
                case 0:
                    // Damage in the middle: the byte is dropped and the rest still read.
                    Fail("the document holds a NUL byte");
                    break;
                // Line ends and tabs written as plain bytes only lay out the RTF source and are no
                // text; in RTF a tab that belongs to the text comes as a control word.
                case '\t':
                case '\n':
                case '\r':
                    break;
                case '{':
                    result = BeginGroup();
                    // Before the first brace the depth is 0 as well. This flag lets the check at
                    // the end of the loop tell a document that has closed from one that has not
                    // begun.
                    groupOpened_ = true;
                    break;
                case '}':
                    if ((destination_ == DestinationState::PictureData ||
                         destination_ == DestinationState::PictureFile) &&
                        pictureActive_)
                        FinishPictureData();
                    result = EndGroup();
                    break;
                case '\\':
                    if (destination_ == DestinationState::FieldInstruction) {
                        // Inside an instruction hex escapes are decoded on the spot instead of
                        // through charMode_. A byte that is no apostrophe goes back, so that
                        // ReadControlWord sees the word from its first character.
                        const int next = NextByte();
                        if (next == '\'') {
                            int value = 0;
                            int digits = 0;
                            for (; digits < 2; ++digits) {
                                const int d = NextByte();
                                if (d < 0 || !IsHexDigit(static_cast<uint8_t>(d))) {
                                    // The byte that broke the escape may be the brace that closes
                                    // the instruction, so it is read again as syntax.
                                    if (d >= 0) UnreadByte();
                                    break;
                                }
                                value = value * 16 + HexDigitValue(static_cast<uint8_t>(d));
                            }
                            if (digits == 2) {
                                result = HandleDecoded(static_cast<uint8_t>(value));
                            } else {
                                Fail("a hexadecimal character escape is broken");
                            }
                            break;
                        }
                        if (next >= 0) UnreadByte();
                    }
                    result = ReadControlWord();
                    break;
                default:
                    // Control bytes other than the ones handled above have no meaning in RTF text;
                    // one is dropped and recorded, and reading goes on with the next byte.
                    if (b < 0x20) {
                        Fail("the document holds a stray control byte");
                        break;
                    }
                    result = HandleDecoded(static_cast<uint8_t>(b));
                    break;
            }
        }
        if (result != kContinue) {
            if (result == kUnbalanced) Fail("more groups close than were opened");
            return;
        }
        if (groupOpened_ && depth_ == 0) {
            // The document ends here, and the stream stands after it. Only RTF that closes
            // more groups than it opens shows a brace too many closed the document early:
            // what follows is read all the same.
            if (!ClosedEarly(PeekAhead(kLookAheadMax))) return;
            Fail("more groups close than were opened");
            // Puts a group in the place of the one the surplus brace closed. The last brace of the
            // remaining text then brings the depth back to 0 instead of below it.
            BeginGroup();
        }
    }
}

// Counts braces in the text that follows, passing over the character after a backslash so that
// escaped braces do not count. "x{y}z}" goes to 1, 0 and then -1 and shows a brace too many; "{y}"
// comes back to 0, is taken as something separate, and stays in the stream.
bool TRtRtfReader::ClosedEarly(std::string_view rest) {
    int depth = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\') {
            ++i;
        } else if (rest[i] == '{') {
            ++depth;
        } else if (rest[i] == '}' && --depth < 0) {
            return true;
        }
    }
    return false;
}

// A name in the font table is encoded in the charset of its own entry, which is not in
// fileCharsets_ until CompleteFontEntry has run. Elsewhere the charset of the current font
// decides, with 0 for a font number outside 0 to 99.
int TRtRtfReader::CurrentCodePage() const {
    if (destination_ == DestinationState::FontTable)
        return CodePageOfCharset(fontEntryCharset_, ansiCodePage_);
    const int32_t charset = fileFont_ >= 0 && fileFont_ < 100 ? fileCharsets_[fileFont_] : 0;
    return CodePageOfCharset(charset, ansiCodePage_);
}

// Entry for bytes that stand for characters in a code page, whether they came plain or as hex
// escapes. While skipFallback_ counts down, the bytes are the substitute for a Unicode character
// already given and are dropped.
int TRtRtfReader::HandleDecoded(uint8_t byte) {
    if (skipFallback_ > 0) {
        --skipFallback_;
        return kContinue;
    }
    // An ASCII byte is its own character except as the second half of a two-byte one. In code page
    // 932 the bytes 0x83 0x41 are a single character, so with 0x83 pending the 0x41 has to reach
    // the decoder and not become an A.
    if (byte < 0x80 && !decoder_.Pending()) return HandleChar(byte);
    decoded_.clear();
    decoder_.Feed(CurrentCodePage(), byte, decoded_);
    int result = kContinue;
    // One byte may yield no character, as the first half of a pair does, or several. A result that
    // ends the loop is passed up at once.
    for (char16_t c : decoded_) {
        result = HandleChar(c);
        if (result != kContinue) break;
    }
    return result;
}

// Called with the backslash already read. A character that is no letter makes a control symbol of
// just that character, without number or delimiter. Letters make a word, with an optional sign and
// number after it.
int TRtRtfReader::ReadControlWord() {
    int b = NextByte();
    if (b < 0) {
        Fail("the document ends inside a control word");
        return kEndOfInput;
    }
    if (!IsLetter(b)) {
        const char name[2] = {static_cast<char>(b), 0};
        return DispatchControlWord(std::string_view(name, 1), 0, false);
    }
    char name[kControlWordLetters + 1];
    std::size_t length = 0;
    while (b >= 0 && IsLetter(b)) {
        // Letters beyond the buffer are still read but not stored, so an overlong word does not
        // spill its tail into the text. Digits past their limit below are treated alike.
        if (length < kControlWordLetters) name[length++] = static_cast<char>(b);
        b = NextByte();
    }
    bool negative = false;
    bool hasNumber = false;
    int64_t number = 0;
    std::size_t digits = 0;
    bool tooLarge = false;
    if (b == '-') {
        negative = true;
        b = NextByte();
    }
    while (b >= '0' && b <= '9') {
        hasNumber = true;
        if (digits < kControlWordDigits) {
            ++digits;
            number = number * 10 + (b - '0');
            // The cap is one above INT32_MAX so that -2147483648 still passes. A positive
            // 2147483648 is caught by the test after the sign has been applied, recorded and
            // clamped to 2147483647.
            if (number > int64_t{INT32_MAX} + 1) {
                number = int64_t{INT32_MAX} + 1;
                tooLarge = true;
            }
        }
        b = NextByte();
    }
    if (negative) number = -number;
    if (number > INT32_MAX || number < INT32_MIN) tooLarge = true;
    if (tooLarge) {
        Fail("a control word's number is too large");
        number = std::clamp<int64_t>(number, INT32_MIN, INT32_MAX);
    }
    // One blank after a word is its delimiter and disappears with it: "\b text" gives "text".
    // Another byte, such as a brace or the next backslash, has its own meaning and goes back.
    if (b >= 0 && b != ' ') UnreadByte();
    return DispatchControlWord(std::string_view(name, length), static_cast<int32_t>(number),
                               hasNumber);
}

int TRtRtfReader::DispatchControlWord(std::string_view name, int32_t number, bool hasNumber) {
    // The list table sees the word first and the general handling still runs. That is needed
    // because the characters of a level's text may come as hex escapes, which reach the table as
    // decoded characters through HandleChar.
    if (destination_ == DestinationState::ListTable) listTable_.Word(name, number, hasNumber);
    if (name == "'") {
        charMode_ = CharacterMode::HexPair;
        hexValue_ = 0;
        hexDigits_ = 0;
        return kContinue;
    }
    if (name == "{" || name == "}" || name == "\\")
        return HandleChar(static_cast<char16_t>(name[0]));
    if (name == "~") return HandleChar(u'\u00A0');  // non-breaking space
    if (name == "-") return HandleChar(u'\u00AD');  // soft hyphen
    if (name == "_") return HandleChar(u'\u2011');  // non-breaking hyphen
    // Typographic characters are the characters they name.
    static constexpr std::pair<std::string_view, char16_t> kSymbols[] = {
        {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"lquote", u'\u2018'},
        {"rquote", u'\u2019'},    {"endash", u'\u2013'},    {"emdash", u'\u2014'},
        {"enspace", u'\u2002'},   {"emspace", u'\u2003'},   {"bullet", u'\u2022'}};
    // These names are settled before the control word table is searched, so the characters given
    // here win over what that table may hold for the same names.
    for (const auto& [symbol, c] : kSymbols)
        if (name == symbol) return HandleChar(c);
    const RtfControlWord* word = FindControlWord(name);
    if (word == nullptr) {
        // An unknown word normally has no effect and the text after it is read. After the
        // ignorable mark it makes the rest of its group be skipped, until EndGroup restores the
        // destination.
        if (ignorable_) destination_ = DestinationState::Skip;
        ignorable_ = false;
        return kContinue;
    }
    ignorable_ = false;
    switch (word->Kind) {
        case ControlWordKind::Character:
            if (word->Action == RtfAction::Nothing) return kContinue;
            if (word->Action == RtfAction::LineBreak) {
                if (destination_ == DestinationState::Body ||
                    destination_ == DestinationState::HeaderText ||
                    destination_ == DestinationState::FooterText) {
                    // Goes to InsertCharacter directly, because AddTextChar drops line feeds as
                    // white space of the source. In other destinations, such as a title, the break
                    // becomes a blank.
                    if (!skipNumberText_) InsertCharacter(u'\n');
                    return kContinue;
                }
                return HandleChar(u' ');
            }
            return HandleChar(static_cast<char16_t>(word->Value));
        case ControlWordKind::Destination:
            // A value fixed in the word table takes precedence over a number in the file.
            // StartHeaderFooter receives its page range letter as such a value.
            return BeginDestination(word->Action,
                                    word->FixedValue ? word->Value : (hasNumber ? number : 0));
        case ControlWordKind::Property:
            if (destination_ == DestinationState::Skip) return kContinue;
            // Inside the properties of a nested row borders, cell edges and the end of the row
            // count. Other property words stop here, so that they do not change the outer row or
            // paragraph.
            if (destination_ == DestinationState::NestedRowProps) {
                if (word->Action == RtfAction::Border) ReadNestedBorderWord(*word);
                if (word->Action == RtfAction::CellEdge && hasNumber && nestedRights_.size() < 64) {
                    // nestedRights_ and nestedBorders_ grow together and share their index. Border
                    // words come before the edge of their cell, so the sides collected since the
                    // last edge belong to this one, and the exchange empties them for the next
                    // cell.
                    nestedRights_.push_back(ClampTwips(number));
                    nestedBorders_.push_back(std::exchange(nestedSides_, 0));
                }
                if (word->Action == RtfAction::NestedRow) FinishNestedRow();
                return kContinue;
            }
            // A word without a number takes the value from the word table. If that value is 1, the
            // word alone gives 1 while the same word followed by 0 gives 0. hasNumber lets
            // ApplyProperty tell the two cases apart.
            return ApplyProperty(*word, word->FixedValue || !hasNumber ? word->Value : number,
                                 hasNumber);
        case ControlWordKind::Special:
            return HandleSpecial(word->Action);
    }
    return kContinue;
}

int TRtRtfReader::HandleSpecial(RtfAction action) {
    if (destination_ == DestinationState::Skip) return kContinue;
    if (action == RtfAction::HexChar) {
        charMode_ = CharacterMode::HexPair;
        hexValue_ = 0;
        hexDigits_ = 0;
    } else if (action == RtfAction::Ignorable) {
        // Holds until the next control word is looked up: DispatchControlWord clears it, and if it
        // does not know that word the group is skipped.
        ignorable_ = true;
    }
    return kContinue;
}

// ------------------------------------------------------------------ groups

int TRtRtfReader::BeginGroup() {
    // Saves what a group may change until its closing brace. The paragraph properties are copied
    // into a paragraph of their own, since ParTemplate itself goes on changing inside the group.
    GroupState state;
    state.Attr = CurrentAttr;
    state.Template = std::make_unique<TParagraph>();
    CopyParagraphProperties(*state.Template, ParTemplate);
    state.Destination = destination_;
    state.Mode = charMode_;
    state.TabsStarted = tabsStarted_;
    state.InTable = inTable_;
    state.FileFont = fileFont_;
    state.UnicodeSkip = unicodeSkip_;
    groups_.push_back(std::move(state));
    charMode_ = CharacterMode::Normal;
    ++depth_;
    // The style sheet's own group counts as 1, so the group of a style brings this to 2. EndGroup
    // recognises the end of a style when the count is back at 1 and the end of the sheet at 0.
    if (inStyleSheet_) ++styleDepth_;
    return kContinue;
}

// The order matters: whatever needs the closing group's destination, formatting or depth runs
// first, then the saved values return, and the group is popped last. With no group open the depth
// goes below 0 and the caller learns that a brace was too many.
int TRtRtfReader::EndGroup() {
    if (groups_.empty()) {
        --depth_;
        return kUnbalanced;
    }
    GroupState& saved = groups_.back();
    const DestinationState leaving = destination_;
    // A group nested within the same destination does not end it: in an instruction "A {B} C" the
    // inner brace leaves the instruction open.
    if (leaving != saved.Destination) EndDestination(leaving);

    // Characters carry a bookmark's index in a 16-bit tag; beyond that the name is kept
    // without marking text.
    if (bookmarkPending_ == 32000 && leaving == DestinationState::BookmarkName &&
        EndBookmarkName() <= 0xFFFF) {
        CurrentAttr.Style.Include(TOneWrtStyle::afsBookmark);
        CurrentAttr.Tag = static_cast<uint16_t>(bookmarkIndex_);
        // The saved attributes need the bookmark too. CurrentAttr is replaced by them a few steps
        // below, and the mark would otherwise end with the group that held just the name.
        saved.Attr.Style.Include(TOneWrtStyle::afsBookmark);
        saved.Attr.Tag = static_cast<uint16_t>(bookmarkIndex_);
    }
    // Formatting given in a group within an instruction is about to be undone, so it is kept here
    // as the look of the field's instruction.
    if (saved.Destination == DestinationState::FieldInstruction) {
        instructionAttr_ = CurrentAttr;
        instructionAttrSet_ = true;
    }
    if (inStyleSheet_) {
        --styleDepth_;
        // Runs while CurrentAttr and ParTemplate still hold the formatting collected for this
        // style, before the saved values return.
        if (styleDepth_ == 1) EndStyleEntry();
    }

    CurrentAttr = saved.Attr;
    CopyParagraphProperties(ParTemplate, *saved.Template);
    // Has to come after ParTemplate is restored, since EndNumberingGroup writes the number style
    // and level into it, and before the group is popped, since numberingDepth_ was taken with this
    // group on the stack.
    if (numberingActive_ && saved.Destination != DestinationState::Skip &&
        (leaving == DestinationState::Body || leaving == DestinationState::HeaderText ||
         leaving == DestinationState::FooterText) &&
        static_cast<int>(groups_.size()) == numberingDepth_)
        EndNumberingGroup();

    destination_ = saved.Destination;
    charMode_ = saved.Mode;
    tabsStarted_ = saved.TabsStarted;
    fileFont_ = saved.FileFont;
    unicodeSkip_ = saved.UnicodeSkip;
    // Neither substitute bytes still to be skipped nor the first half of a two-byte character
    // carry over a closing brace.
    skipFallback_ = 0;
    decoder_.Reset();
    if (inTable_ && !saved.InTable) UpdateTableEntry();
    inTable_ = saved.InTable;
    // A cell border that reached the paragraph goes; the paragraph's own border stays.
    if (cellBorderSeen_ && !parBorderGiven_ && CurrentPar != nullptr)
        CurrentPar->SetBorder(TBorder{});

    // saved refers to the element removed here, so nothing below may use it.
    groups_.pop_back();
    --depth_;
    // Depths are the number of groups open when the shape's word was read. A shape begun with four
    // groups open is over once three remain.
    if (shape_.InstanceDepth > groups_.size()) shape_.InstanceDepth = 0;
    if (shape_.Depth > groups_.size()) shape_ = ShapeInfo{};
    if (inStyleSheet_ && styleDepth_ == 0) {
        inStyleSheet_ = false;
        ResolveStyles();
    }
    if (depth_ < 0) return kUnbalanced;
    // As long as the paragraph has no text, its shading follows the formatting now in force again,
    // and not what the closed group had set.
    if (CurrentLine != nullptr && CurrentLine->Length() == 0 &&
        CurrentLine == CurrentPar->FirstLine().get()) {
        CurrentPar->SetShadingColor(ParTemplate.ShadingColor());
        CurrentPar->SetShadingValue(ParTemplate.ShadingValue());
    }
    return kContinue;
}

// Decides where the characters of the rest of the group go by setting destination_. Nothing here
// has to undo that, as EndGroup restores the old destination and lets EndDestination finish the
// new one. A few words leave destination_ alone and merely note their depth.
int TRtRtfReader::BeginDestination(RtfAction action, int32_t value) {
    // Within a skipped group another destination word changes nothing, so the whole nest of groups
    // stays skipped.
    if (destination_ == DestinationState::Skip) return kContinue;
    // Inside a shape's properties only its picture is read: a text box's fields, bookmarks and
    // notes are its own text, none of the paragraph's.
    if (destination_ == DestinationState::ShapeInstance && action != RtfAction::Picture &&
        action != RtfAction::PictureFile) {
        destination_ = DestinationState::Skip;
        return kContinue;
    }
    const TLoadOptions options = Header()->LoadOptions();
    // A description already in the header is kept and the file's is passed over. HandleChar
    // appends to these strings, so reading into one that has text would join the two.
    auto skipUnlessEmpty = [this](const std::string& target, DestinationState state) {
        destination_ = target.empty() ? state : DestinationState::Skip;
    };
    switch (action) {
        case RtfAction::FontTable:
            destination_ = options.Contains(TOneLoadOption::loIgnoreFonts)
                               ? DestinationState::Skip
                               : DestinationState::FontTable;
            // -1 means that the entry has no number yet; CompleteFontEntry leaves such an entry
            // out of the maps.
            fontEntryNr_ = -1;
            fontEntryName_.clear();
            break;
        case RtfAction::ColorTable:
            destination_ = DestinationState::ColorTable;
            red_ = green_ = blue_ = 0;
            colorEntries_ = 0;
            break;
        case RtfAction::StyleSheet:
            styleEntry_ = std::make_unique<StyleDef>();
            destination_ = DestinationState::StyleSheet;
            inStyleSheet_ = true;
            // The sheet's group was opened before this word was read, so BeginGroup has not
            // counted it.
            styleDepth_ = 1;
            styleName_.clear();
            break;
        case RtfAction::Title:
            skipUnlessEmpty(Header()->Title(), DestinationState::Title);
            break;
        case RtfAction::Subject:
            skipUnlessEmpty(Header()->Subject(), DestinationState::Subject);
            break;
        case RtfAction::Comment:
            skipUnlessEmpty(Header()->Comment(), DestinationState::Comment);
            break;
        case RtfAction::InitCode:
            skipUnlessEmpty(Header()->InitCode(), DestinationState::InitCode);
            break;
        case RtfAction::Databases:
            skipUnlessEmpty(Header()->Databases(), DestinationState::Databases);
            break;
        case RtfAction::Header:
        case RtfAction::Footer:
            StartHeaderFooter(action == RtfAction::Header, value);
            break;
        case RtfAction::NestedTableProps:
            // Only the cell edges of the row count; the outer row's definition stays.
            destination_ = destination_ == DestinationState::Body ? DestinationState::NestedRowProps
                                                                  : DestinationState::Skip;
            nestedRights_.clear();
            nestedBorders_.clear();
            nestedSides_ = nestedSide_ = 0;
            break;
        // A note finds its mark in one of two ways: the number that InsertFootnoteNumber has just
        // written, or else the last character on the line. The mark carries the note's key in its
        // Tag, so without attributes there is nothing to tie the note to and it is skipped.
        case RtfAction::Footnote: {
            if (Text()->AttrBuffersMissing()) {
                destination_ = DestinationState::Skip;
                break;
            }
            FootnoteRec* note = Text()->AddFootnote(u'#', 1, "");
            noteAnchorLine_ = nullptr;
            // The note is remembered by its key and looked up again with FindFootnote when its
            // text arrives and when it ends.
            footnoteKey_ = note->Key;
            footnoteText_.clear();
            footnoteSkipped_ = 0;
            footnoteBreaks_ = 0;
            // The question mark means that no mark has been found. It stays so when the line is
            // empty, and CustomMark is then false.
            footnoteMark_ = u'?';
            // The number serves as anchor only while it is the last thing on the line. Written at
            // positions 4 to 6 it must meet a line length of 6; with text after it, the last
            // character becomes the mark instead.
            if (footnoteAnchorLine_ == CurrentLine && footnoteAnchorEnd_ == CurrentLine->Length() &&
                CurrentLine->HasAttrs()) {
                // The anchor is the number "\\chftn" put there.
                for (int32_t i = footnoteAnchorStart_; i < footnoteAnchorEnd_; ++i) {
                    TAttr& mark = CurrentLine->Attrs()[static_cast<std::size_t>(i)];
                    mark.Style.Include(TOneWrtStyle::afsIsFootnote);
                    mark.Style.Exclude(TOneWrtStyle::afsSuper);
                    mark.Tag = note->Key;
                }
                note->MarkChar =
                    CurrentLine->Chars()[static_cast<std::size_t>(footnoteAnchorStart_)];
                note->MarkSize =
                    CurrentLine->Attrs()[static_cast<std::size_t>(footnoteAnchorStart_)].Size;
                note->Number = autoFootnotes_;
                noteAnchorLine_ = footnoteAnchorLine_;
                noteAnchorStart_ = footnoteAnchorStart_;
                // The number is used up, so a later note on the same line cannot take it as well.
                footnoteAnchorLine_ = nullptr;
                footnoteMark_ = 0;
                destination_ = DestinationState::Footnote;
                break;
            }
            if (CurrentLine->Length() > 0) {
                const auto at = static_cast<std::size_t>(CurrentLine->Length() - 1);
                footnoteMark_ = CurrentLine->Chars()[at];
                if (CurrentLine->HasAttrs()) {
                    TAttr& mark = CurrentLine->Attrs()[at];
                    mark.Style.Include(TOneWrtStyle::afsIsFootnote);
                    mark.Style.Exclude(TOneWrtStyle::afsSuper);
                    mark.Tag = note->Key;
                    note->MarkSize = mark.Size;
                }
            }
            note->MarkChar = footnoteMark_;
            // The character before the note is its own mark: it is no number the notes count.
            note->CustomMark = footnoteMark_ != u'?';
            destination_ = DestinationState::Footnote;
            break;
        }
        case RtfAction::Field:
            if (!Text()->AttrBuffersMissing()) destination_ = DestinationState::Field;
            fieldLocked_ = false;
            resultField_ = nullptr;
            hyperlinkField_ = hyperlinkShown_ = false;
            pendingMergeKey_ = 0;
            valueMergeKey_ = 0;
            refField_ = false;
            refText_.clear();
            refIndex_ = 0;
            break;
        case RtfAction::FieldInstruction:
            instruction_.clear();
            instructionInQuotes_ = false;
            instructionSkipSwitch_ = false;
            instructionAttrSet_ = false;
            if (!Text()->AttrBuffersMissing()) destination_ = DestinationState::FieldInstruction;
            break;
        case RtfAction::BookmarkStart:
            StartBookmarkName();
            break;
        case RtfAction::ShapePicture:
            shapePictureDepth_ = groups_.size();
            shapePictureRead_ = false;
            break;  // the characters stay where they were going
        case RtfAction::NonShapePicture:
            // A picture may come twice, first for newer and then for older readers. The second
            // form is skipped where the first was read, and read as usual where it was not.
            destination_ = shapePictureRead_ ? DestinationState::Skip : destination_;
            shapePictureRead_ = false;
            shapePictureDepth_ = 0;
            break;
        case RtfAction::ListTable:
            destination_ = DestinationState::ListTable;
            break;
        case RtfAction::Shape:
            shape_ = ShapeInfo{};
            shape_.Depth = groups_.size();
            break;  // the characters stay where they were going: only groups follow
        case RtfAction::ShapeInstance:
            // Shape properties count directly inside a shape. Outside one, or within the
            // properties of another, their group is skipped.
            if (shape_.Depth == 0 || InShapeInstance()) {
                destination_ = DestinationState::Skip;
                break;
            }
            shape_.InstanceDepth = groups_.size();
            destination_ = DestinationState::ShapeInstance;
            break;
        case RtfAction::ShapeResult:
            // The result stands in for the shape where it was not read.
            if (shape_.PictureRead) destination_ = DestinationState::Skip;
            break;
        case RtfAction::ListText:
            // Tells LabelFromListTable that the file gives this paragraph a label of its own, so
            // none is made from the list table.
            listTextSeen_ = true;
            listText_.clear();
            listTextPending_ = false;
            destination_ = destination_ == DestinationState::Body ||
                                   destination_ == DestinationState::HeaderText ||
                                   destination_ == DestinationState::FooterText
                               ? DestinationState::ListText
                               : DestinationState::Skip;
            break;
        case RtfAction::BookmarkEnd:
            // bookmarkIndex_ is -1 when no bookmark is open, and an end without a start must not
            // touch the list.
            if (bookmarkIndex_ >= 0 &&
                bookmarkIndex_ < static_cast<int32_t>(Text()->Bookmarks().size()))
                Text()->Bookmarks()[static_cast<std::size_t>(bookmarkIndex_)] = bookmarkName_;
            CurrentAttr.Style.Exclude(TOneWrtStyle::afsBookmark);
            CurrentAttr.Tag = 0;
            // Groups still open have saved attributes that carry the mark. Unless it is cleared
            // there too, the bookmark would come back with the next closing brace.
            for (GroupState& g : groups_) {
                if (g.Attr.Style.Contains(TOneWrtStyle::afsBookmark)) {
                    g.Attr.Style.Exclude(TOneWrtStyle::afsBookmark);
                    g.Attr.Tag = 0;
                }
            }
            bookmarkIndex_ = -1;
            destination_ = DestinationState::Skip;
            break;
        case RtfAction::Picture:
        case RtfAction::PictureFile:
        case RtfAction::ObjectData:
        case RtfAction::BackgroundBitmap:
            // Four kinds of data share one set of picture members, so the previous picture's
            // details and bytes have to go before the first digit arrives.
            picture_ = RtfPictureInfo{};
            pictureData_.clear();
            pictureActive_ = true;
            pictureHalf_ = false;
            pictureInQuotes_ = false;
            pictureIsObject_ = action == RtfAction::ObjectData;
            pictureIsBackground_ = action == RtfAction::BackgroundBitmap;
            if (pictureIsBackground_) picture_.Kind = 4;
            destination_ = action == RtfAction::PictureFile ? DestinationState::PictureFile
                                                            : DestinationState::PictureData;
            break;
        case RtfAction::Numbering:
        case RtfAction::NumberingLevel:
            // The engine numbers the paragraph itself: another program's label goes.
            listTextPending_ = false;
            numberingActive_ = true;
            numberingIsSection_ = action == RtfAction::NumberingLevel;
            numbering_ = NumberStyleRec{};
            numberingLevel_ = value;
            // EndGroup compares this with the number of open groups, so numbering ends with the
            // group that began it and not with one inside it, such as the text before the number.
            numberingDepth_ = static_cast<int>(groups_.size());
            destination_ = DestinationState::Body;
            break;
        case RtfAction::NumberTextBefore:
            numbering_.TextBefore.clear();
            destination_ = DestinationState::NumberTextBefore;
            break;
        case RtfAction::NumberTextAfter:
            numbering_.TextAfter.clear();
            destination_ = DestinationState::NumberTextAfter;
            break;
        case RtfAction::TableDefinition:
            destination_ = DestinationState::TableDefinition;
            pendingTableId_ = 0;
            tableDefName_.clear();
            tableDefLeft_ = tableDefRight_ = 0;
            break;
        case RtfAction::MergeParText:
            destination_ = DestinationState::MergeParText;
            break;
        case RtfAction::CellName:
            destination_ = DestinationState::CellName;
            break;
        case RtfAction::CellCommand:
            destination_ = DestinationState::CellCommand;
            break;
        default:
            // A destination known to the word table but without a case here is skipped, so that
            // its contents do not appear as body text.
            destination_ = DestinationState::Skip;
            break;
    }
    return kContinue;
}

// Finishes what a destination has collected. EndGroup calls it before restoring anything, so
// CurrentAttr is still the formatting of the closing group and groups_ still counts that group.
int TRtRtfReader::EndDestination(DestinationState state) {
    switch (state) {
        case DestinationState::FieldInstruction:
            ProcessFieldInstruction();
            break;
        case DestinationState::Field:
            // A cross reference whose result was shorter than its display text still shows
            // all of it.
            if (refField_) {
                // The blanks just drive HandleChar, which still sees the Field destination: the
                // first is written as the opening mark, the others are replaced by the next
                // characters of refText_. With a result of 3 characters and a display text of 5,
                // the result gave the mark and 2 characters, and this loop adds the remaining 3.
                if (pendingMergeKey_ != 0) HandleChar(u' ');
                while (valueMergeKey_ != 0 && refIndex_ < refText_.size()) HandleChar(u' ');
            }
            pendingMergeKey_ = 0;
            valueMergeKey_ = 0;
            refField_ = false;
            // A link without a result shows its target.
            if (hyperlinkField_ && !hyperlinkShown_) {
                const TAttr saved = CurrentAttr;
                CurrentAttr.Style.Include(TOneWrtStyle::afsHyperLink);
                for (char16_t c : platform::Utf8ToUtf16(hyperlinkTarget_)) AddTextChar(c);
                CurrentAttr = saved;
            }
            hyperlinkField_ = hyperlinkShown_ = false;
            // A macro button without a result shows the text its instruction gives after the
            // macro's name.
            if (resultField_ != nullptr && resultField_->Result().empty() &&
                platform::SameText(resultField_->FieldName(), "MACROBUTTON")) {
                // For "Run Click here" the gap is at 3 and the shown text starts at 4, which gives
                // "Click here". With a name alone no start is found and the result stays empty.
                const std::string& mask = resultField_->FieldMask();
                const std::size_t gap = mask.find_first_of(" \t");
                const std::size_t shown =
                    gap == std::string::npos ? gap : mask.find_first_not_of(" \t", gap);
                if (shown != std::string::npos)
                    resultField_->SetResult(platform::Utf8ToUtf16(mask.substr(shown)));
            }
            resultField_ = nullptr;
            break;
        case DestinationState::HeaderText:
        case DestinationState::FooterText:
            // Just the group that opened the header ends it. hfDepth_ was taken inside that group,
            // so a deeper one has a larger count.
            if (static_cast<int>(groups_.size()) == hfDepth_) EndHeaderFooter();
            break;
        case DestinationState::Footnote:
            if (FootnoteRec* note = Text()->FindFootnote(footnoteKey_)) note->Name = footnoteText_;
            break;
        case DestinationState::ListText:
            // Taken now because EndGroup is about to restore the formatting from before the label.
            // FlushListText needs the label's own look when it writes it.
            listTextAttr_ = CurrentAttr;
            // A label of blanks alone (an outline level without a number) shows nothing.
            listTextPending_ = std::any_of(listText_.begin(), listText_.end(), [](char16_t c) {
                return c != u' ' && c != u'\t' && c != u'\u00A0';
            });
            break;
        case DestinationState::TableDefinition: {
            std::string name = tableDefName_;
            pendingTableId_ = Text()->AddTable(name, 0, tableDefLeft_, tableDefRight_);
            break;
        }
        case DestinationState::PictureFile:
        case DestinationState::PictureData:
            if (pictureActive_) FinishPictureData();
            break;
        default:
            break;
    }
    return kContinue;
}

// ------------------------------------------------------------------ characters

int TRtRtfReader::HandleChar(char16_t c) {
    // Characters arrive as single UTF-16 units, so one beyond U+FFFF takes two calls. The appender
    // is a member and therefore lives on between them.
    auto appendUtf8 = [this](std::string& s, char16_t ch) { utf8Appender_.Append(s, ch); };
    // The document's descriptive strings grow one character at a time through the header's setters.
    auto appendInfo = [&](const std::string& (TTextHeader::*get)() const,
                          void (TTextHeader::*set)(std::string), char16_t ch) {
        std::string text = (Header()->*get)();
        appendUtf8(text, ch);
        (Header()->*set)(std::move(text));
    };
    switch (destination_) {
        case DestinationState::Body:
        case DestinationState::HeaderText:
        case DestinationState::FooterText:
            return AddTextChar(c);
        case DestinationState::Skip:
        case DestinationState::ColorTable:
        case DestinationState::NestedRowProps:
            return kContinue;
        case DestinationState::FontTable:
            // A semicolon completes the entry. Blanks before the name are dropped here, those
            // after it in CompleteFontEntry, and blanks within the name stay.
            if (c == u';') {
                CompleteFontEntry();
            } else if (!(c == u' ' && fontEntryName_.empty())) {
                appendUtf8(fontEntryName_, c);
            }
            return kContinue;
        case DestinationState::PictureData:
            if (c < 0x80 && IsHexDigit(static_cast<uint8_t>(c)))
                AccumulateHex(static_cast<uint8_t>(c));
            return kContinue;
        case DestinationState::PictureFile:
            if (c == u'"') {
                pictureInQuotes_ = !pictureInQuotes_;
                // Between the quotes ParseLoop hands bytes over unparsed, so the backslashes of a
                // path do not start control words. The closing quote returns to normal reading.
                charMode_ = pictureInQuotes_ ? CharacterMode::Literal : CharacterMode::Normal;
            } else if (pictureInQuotes_ && picture_.LinkedFile.size() < 255) {
                // A doubled backslash is kept once, so a path written as a\\b becomes a\b.
                if (!(c == u'\\' && !picture_.LinkedFile.empty() &&
                      picture_.LinkedFile.back() == '\\'))
                    appendUtf8(picture_.LinkedFile, c);
            }
            return kContinue;
        case DestinationState::Title:
            appendInfo(&TTextHeader::Title, &TTextHeader::SetTitle, c);
            return kContinue;
        case DestinationState::Subject:
            appendInfo(&TTextHeader::Subject, &TTextHeader::SetSubject, c);
            return kContinue;
        case DestinationState::Comment:
            appendInfo(&TTextHeader::Comment, &TTextHeader::SetComment, c);
            return kContinue;
        case DestinationState::InitCode:
            appendInfo(&TTextHeader::InitCode, &TTextHeader::SetInitCode, c);
            return kContinue;
        case DestinationState::Databases:
            appendInfo(&TTextHeader::Databases, &TTextHeader::SetDatabases, c);
            return kContinue;
        case DestinationState::Footnote:
            if (footnoteText_.empty()) {
                if (c == u'\t') return kContinue;
                // Drops the note's own mark and the blanks around it from the start of the text:
                // with the mark "*", "* Text" becomes "Text". Straight after one dropped character
                // the mark counts as text, so "**x" keeps its second star.
                if (c == u' ' || (c == footnoteMark_ && footnoteSkipped_ != 1)) {
                    ++footnoteSkipped_;
                    return kContinue;
                }
            }
            // The first character that is kept gives the note its size and font, so this has to
            // run before anything is appended.
            if (footnoteText_.empty()) {
                if (FootnoteRec* note = Text()->FindFootnote(footnoteKey_)) {
                    note->TextSize = CurrentAttr.Size;
                    note->TextFont = CurrentAttr.FontNr;
                }
            }
            // Paragraph breaks are written when a further character follows them, so breaks at the
            // end of a note leave no empty paragraphs behind.
            for (; footnoteBreaks_ > 0; --footnoteBreaks_) footnoteText_ += kNoteParagraphBreak;
            appendUtf8(footnoteText_, c);
            return kContinue;
        case DestinationState::Field:
            // A merge field's result has two stages. Its first character becomes the insert point
            // with the field's key in the Tag, and moving the key to valueMergeKey_ makes the
            // following characters the field's automatic value. For a cross reference the insert
            // point is always shown as "<".
            if (pendingMergeKey_ != 0) {
                TAttr saved = CurrentAttr;
                CurrentAttr.Style.Include(TOneWrtStyle::afsIsInsertpoint);
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsAutomatic);
                CurrentAttr.Tag = static_cast<uint16_t>(pendingMergeKey_);
                InsertCharacter(refField_ ? u'<' : c);
                CurrentAttr = saved;
                valueMergeKey_ = pendingMergeKey_;
                pendingMergeKey_ = 0;
            } else if (valueMergeKey_ != 0) {
                char16_t value = c;
                if (refField_) {
                    // In a cross reference the file's characters merely set the pace: one of
                    // refText_ is written for each, and what the file has beyond its length is
                    // dropped.
                    if (refIndex_ >= refText_.size()) return kContinue;
                    value = refText_[refIndex_++];
                }
                TAttr saved = CurrentAttr;
                CurrentAttr.Style.Include(TOneWrtStyle::afsAutomatic);
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
                CurrentAttr.Tag = static_cast<uint16_t>(valueMergeKey_);
                InsertCharacter(value);
                CurrentAttr = saved;
            } else if (hyperlinkField_) {
                if (c == u'\r' || c == u'\n') return kContinue;
                // Tells EndDestination that the link shows a text of its own and needs no target
                // in its place.
                hyperlinkShown_ = true;
                const TAttr saved = CurrentAttr;
                CurrentAttr.Style.Include(TOneWrtStyle::afsHyperLink);
                AddTextChar(c);
                CurrentAttr = saved;
            } else if (resultField_ != nullptr && resultField_->Result().size() < kFieldResultMax &&
                       c != u'\r' && c != u'\n') {
                resultField_->Result().push_back(c);
            }
            return kContinue;
        case DestinationState::FieldInstruction:
            // The whole instruction, switches and quoted arguments included.
            if (instruction_.size() >= kFieldInstructionMax) return kContinue;
            if (c == u'"') instructionInQuotes_ = !instructionInQuotes_;
            if (instruction_.empty() && c <= 32) return kContinue;
            appendUtf8(instruction_, c);
            return kContinue;
        case DestinationState::BookmarkName:
            appendUtf8(bookmarkName_, c);
            return kContinue;
        case DestinationState::StyleSheet:
            appendUtf8(styleName_, c);
            return kContinue;
        case DestinationState::TableDefinition:
            if (!(tableDefName_.empty() && c <= 32)) appendUtf8(tableDefName_, c);
            return kContinue;
        case DestinationState::MergeParText:
        case DestinationState::ShapeInstance:
            return kContinue;
        case DestinationState::CellName:
        case DestinationState::CellCommand:
            // A paragraph without cell data has no place for a name or command, and the character
            // is dropped.
            if (TParObjectTable* cell = TRtRTFText::CellDataOf(*CurrentPar)) {
                appendUtf8(destination_ == DestinationState::CellName ? cell->EditCellName()
                                                                      : cell->EditCellCommand(),
                           c);
            }
            return kContinue;
        case DestinationState::ListText:
            if (listText_.size() < kNumberAffixMax) listText_.push_back(c);
            return kContinue;
        case DestinationState::ListTable:
            listTable_.Char(c);
            return kContinue;
        case DestinationState::NumberTextBefore:
            if (numbering_.TextBefore.size() < kNumberAffixMax) numbering_.TextBefore.push_back(c);
            return kContinue;
        case DestinationState::NumberTextAfter:
            if (numbering_.TextAfter.size() < kNumberAffixMax) numbering_.TextAfter.push_back(c);
            return kContinue;
    }
    return kContinue;
}

// The gate for visible text. The label steps have to come before InsertCharacter, because they
// recognise the start of a paragraph by its first line still being empty. NUL, carriage return and
// line feed do not become text here.
int TRtRtfReader::AddTextChar(char16_t c) {
    if (skipNumberText_) return kContinue;
    if (c == 0 || c == u'\r' || c == u'\n') return kContinue;
    if (destination_ == DestinationState::Body) {
        EndCellLeftOpen();
        cellOpenAfterInnerRow_ = false;
    }
    // Text between an object and a picture: the picture is one of its own.
    objectJustRead_ = false;
    // A label from the file goes before one made from the list table. Either way it ends up
    // pending and FlushListText places it ahead of this character.
    if (!listTextPending_) LabelFromListTable();
    if (listTextPending_) FlushListText();
    KeepUnlabelledListLevel();
    InsertCharacter(c);
    return kContinue;
}

namespace {

// Includes the non-breaking space, with which some labels are padded.
bool IsLabelBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u00A0';
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The kind of list number a label's number is written in, when it starts a list.
std::optional<TRtNumberStyle> LabelKind(std::u16string_view number) {
    // The order of the tests settles letters that fit two kinds: "i" is taken as roman before it
    // can be a letter. "c" is taken as roman too, and as a list that starts at 1 would show "i",
    // NumberFromListText then leaves it as text. A mixture such as "1a" has no kind. The caller
    // must not pass an empty number, which would fit the first test.
    const auto all = [&](std::u16string_view set) {
        return number.find_first_not_of(set) == std::u16string_view::npos;
    };
    if (all(u"0123456789")) return TRtNumberStyle::wp_1;
    if (all(u"ivxlcdm")) return TRtNumberStyle::wp_i;
    if (all(u"IVXLCDM")) return TRtNumberStyle::wp_lg_i;
    if (all(u"abcdefghijklmnopqrstuvwxyz")) return TRtNumberStyle::wp_a;
    if (all(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ")) return TRtNumberStyle::wp_lg_a;
    return std::nullopt;
}

}  // namespace

// Tries to turn the pending label into real list numbering. On true the paragraph carries the
// number style and listText_ is empty; on false listText_ is untouched and FlushListText writes it
// as text. Paragraphs in tables and those without a list level keep their label as text.
bool TRtRtfReader::NumberFromListText() {
    if (listLevel_ < 0 || CurrentPar == nullptr || inTable_) return false;
    std::u16string_view label = listText_;
    while (!label.empty() && IsLabelBlank(label.front())) label.remove_prefix(1);
    while (!label.empty() && IsLabelBlank(label.back())) label.remove_suffix(1);
    if (label.empty() || label.size() > kNumberAffixMax) return false;
    const int level = listLevel_;
    // Going back to an outer level ends the lists of the levels inside it, and a level
    // entered anew counts from 1, as numbering does.
    if (level < lastListLevel_)
        for (int l = level + 1; l < kOutlineLevels; ++l)
            listLevels_[static_cast<std::size_t>(l)] = {};
    // Going from level 0 to level 2 empties the states of 1 and 2. For a paragraph at the same
    // level as the last one neither loop clears anything, so the count runs on.
    for (int l = lastListLevel_ + 1; l <= level; ++l) listLevels_[static_cast<std::size_t>(l)] = {};
    ListLevelState& state = listLevels_[static_cast<std::size_t>(level)];
    const bool continues = state.Key != 0 && state.List == listId_;
    NumberStyleRec record;
    int32_t number = 0;
    // The hanging indent becomes the room for the number: a first line indent of -567 gives 567. A
    // smaller or positive indent gives the minimum of 360, and the upper bound keeps the value
    // within 16 bits.
    const int16_t indent = static_cast<int16_t>(
        std::clamp<int32_t>(-CurrentPar->IndentFirst(), 360, std::numeric_limits<int16_t>::max()));
    // A single character that is no ASCII letter or digit is a bullet. It takes the label's font
    // along, since the glyph may depend on it, and number stays 0, so the check against restarting
    // lists does not apply to it.
    if (label.size() == 1 && !IsAsciiAlnum(label[0])) {
        record =
            MakeNumberStyle(TRtNumberStyle::wp_bullet, label, u"", indent, listTextAttr_.FontNr);
    } else {
        // The number is the label's last run of letters or digits. Before it a nested level
        // may show the numbers of the levels around it ("1.1"), kept as the text before.
        const std::size_t end = static_cast<std::size_t>(
            label.rend() - std::find_if(label.rbegin(), label.rend(), IsAsciiAlnum));
        const std::size_t start = static_cast<std::size_t>(
            label.rend() -
            std::find_if_not(label.rbegin() + static_cast<std::ptrdiff_t>(label.size() - end),
                             label.rend(), IsAsciiAlnum));
        // For the label "1.2)" end is 3 and start is 2: the number is "2", the text before it "1."
        // and the text after it ")".
        const std::u16string_view digits = label.substr(start, end - start);
        const std::u16string_view before = label.substr(0, start);
        const std::u16string_view after = label.substr(end);
        // Labels made of several symbols have no number to count. At the outermost level no outer
        // number can come first, so letters or digits before the number, as in "Part 1", are words
        // and the label stays text.
        if (digits.empty() ||
            (level == 0 && std::any_of(before.begin(), before.end(), IsAsciiAlnum)))
            return false;
        const NumberStyleRec* running =
            continues ? &Text()->NumberStyles().GetStyle(state.Key) : nullptr;
        // A running list keeps its kind: its ninth letter is no roman one.
        std::optional<TRtNumberStyle> kind =
            running != nullptr && running->TextBefore == before && running->TextAfter == after
                ? std::optional(StyleKind(*running))
                : LabelKind(digits);
        if (!kind) return false;
        // The number this paragraph would get from the engine. After a paragraph counted as 3 in
        // the same list it is 4: a label showing 4 passes the comparison below, one showing 7
        // fails it and remains text.
        number = running != nullptr && StyleKind(*running) == *kind ? state.Count + 1 : 1;
        // Only a label the engine writes the same: other starts and formats stay text.
        if (FormatListNumber(number, static_cast<uint8_t>(*kind)) != digits) return false;
        record = MakeNumberStyle(*kind, before, after, indent);
    }
    const uint8_t key = Text()->NumberStyles().FindOrAddStyle(record);
    // Key 0 means no number style, so without another key the label has to stay as text.
    if (key == 0) return false;
    // A list that starts again under the same key would go on counting.
    if (number == 1 && state.Key == key) return false;
    listTextKey_ = key;  // kept when the paragraph ends, whatever groups closed since
    listTextOutline_ = static_cast<uint8_t>(level + 1);
    CurrentPar->SetNumberStyle(key);
    CurrentPar->SetOutlineLevel(static_cast<uint8_t>(level + 1));
    state = ListLevelState{listId_, key, number};
    lastListLevel_ = level;
    listText_.clear();
    return true;
}

// Builds a label from the list table and leaves it pending as if the file had given it, so the
// caller's FlushListText treats both alike. NextLabel counts the paragraph when asked, which is
// why listTextSeen_ is set before the later exits.
void TRtRtfReader::LabelFromListTable() {
    // Once, at the start of a paragraph of a list whose label the file does not give.
    if (listTextSeen_ || destination_ != DestinationState::Body || CurrentPar == nullptr ||
        CurrentLine != CurrentPar->FirstLine().get() || CurrentLine->Length() != 0)
        return;
    listTextSeen_ = true;
    // A paragraph the engine numbers ("\\pn") has its label already.
    if (ParTemplate.NumberStyle() != 0 || CurrentPar->NumberStyle() != 0) return;
    // A list given for the paragraph itself goes before the one of its style. With its own list
    // but no level it is at level 0, not at the style's level.
    const bool own = listId_ > 0;
    const int32_t list = own ? listId_ : styleListNr_;
    if (list <= 0 || !listTable_.Knows(list)) return;
    // The paragraph's own level ("\\ilvl") before its style's.
    const int level = listLevel_ >= 0 ? listLevel_ : own ? 0 : styleListLevel_;
    const std::optional<std::u16string> label = listTable_.NextLabel(list, level);
    if (!label) return;
    // NumberFromListText reads the list and level from these members, so a list that came from the
    // style has to be stored here.
    listId_ = list;
    listLevel_ = level;
    // One character less than the limit leaves room for the tab that separates the label from the
    // text. NumberFromListText strips it again when the label becomes numbering.
    listText_ = label->substr(0, kNumberAffixMax - 1) + u"\t";
    listTextAttr_ = CurrentAttr;
    listTextPending_ = true;
}

// Runs after the label steps and gives way to them: a label written as text has made the line
// longer, and one turned into numbering has set a number style, so either ends this function
// early.
void TRtRtfReader::KeepUnlabelledListLevel() {
    // At the start of a paragraph of a list whose level shows no label (a heading of an
    // outline without numbers): it stays in the list at its level, with an empty label.
    if (listTextPending_ || destination_ != DestinationState::Body || CurrentPar == nullptr ||
        inTable_ || CurrentLine != CurrentPar->FirstLine().get() || CurrentLine->Length() != 0)
        return;
    if (ParTemplate.NumberStyle() != 0 || CurrentPar->NumberStyle() != 0) return;
    const bool own = listId_ > 0;
    const int32_t list = own ? listId_ : styleListNr_;
    if (list <= 0) return;
    const int level = listLevel_ >= 0 ? listLevel_ : own ? 0 : styleListLevel_;
    // Gives nothing for a level that shows a label or a list the table lacks, so ordinary lists
    // leave here unchanged.
    const std::optional<uint8_t> follow = listTable_.UnlabelledFollow(list, level);
    if (!follow) return;
    NumberStyleRec record = MakeNumberStyle(TRtNumberStyle::wp_none, u"", u"", 0);
    record.Follow = *follow;
    const uint8_t key = Text()->NumberStyles().FindOrAddStyle(record);
    if (key == 0) return;
    // Key and level are remembered beside the paragraph, as NumberFromListText does it. Outline
    // levels count from 1, so list level 0 is stored as 1.
    listTextKey_ = key;
    listTextOutline_ = static_cast<uint8_t>(level + 1);
    CurrentPar->SetNumberStyle(key);
    CurrentPar->SetOutlineLevel(listTextOutline_);
}

namespace {

// A number outside the font table counts as an ordinary font and is not used as an index.
BulletFontKind KindOfFont(const TTextHeader& header, int fontNr) {
    if (fontNr < 0 || fontNr >= kFontTableSize) return BulletFontKind::Other;
    return BulletFontKindOf(header.Fonts().FontNames()[static_cast<std::size_t>(fontNr)]);
}

// A font counts as a symbol font by its name or, for names not recognised, by the charset recorded
// for it.
bool IsSymbolFont(const TTextHeader& header, int fontNr) {
    return KindOfFont(header, fontNr) != BulletFontKind::Other ||
           (fontNr >= 0 && fontNr < kFontTableSize &&
            header.Fonts().FontCharsets()[static_cast<std::size_t>(fontNr)] == kCharsetSymbol);
}

}  // namespace

// Replaces in listText_ the characters that a symbol font shows as bullets by the characters they
// look like. If none changes, the label still depends on its font and listTextAttr_ keeps it.
void TRtRtfReader::MeanListTextBullets() {
    const TTextHeader& header = *Header();
    const BulletFontKind kind = KindOfFont(header, listTextAttr_.FontNr);
    bool meant = false;
    for (char16_t& c : listText_) {
        const char16_t meaning = BulletMeaning(kind, c);
        meant = meant || meaning != c;
        c = meaning;
    }
    // The bullet is a character of its own now: it shows in the text's font, not the symbol
    // font that held it, and is written back the same.
    if (meant && IsSymbolFont(header, listTextAttr_.FontNr))
        listTextAttr_.FontNr = IsSymbolFont(header, CurrentAttr.FontNr) ? 0 : CurrentAttr.FontNr;
}

// Bullets are translated first, because NumberFromListText puts both the character and its font
// into the number style. With numberable false the label is written as text without trying.
void TRtRtfReader::FlushListText(bool numberable) {
    listTextPending_ = false;
    MeanListTextBullets();
    if (numberable && NumberFromListText()) return;
    const TAttr saved = CurrentAttr;
    CurrentAttr = listTextAttr_;
    // Uses InsertCharacter rather than AddTextChar, which would look for a label again while this
    // one is being written.
    for (char16_t c : listText_) {
        if (c != 0 && c != u'\r' && c != u'\n') InsertCharacter(c);
    }
    CurrentAttr = saved;
    listText_.clear();
}

// Rewrites the number standing for a note in lower roman, with the formatting and key of the old
// mark. For note 4 in "word4" the line is cut back to 4 characters and "iv" is added. Everything
// on the line from the anchor on is cut, so it has to run before more text follows, and it does
// nothing once reading has moved to another line.
void TRtRtfReader::RenumberFootnoteAnchor(const FootnoteRec& note) {
    TLine* line = noteAnchorLine_;
    if (line != CurrentLine || line == nullptr || !line->HasAttrs() ||
        noteAnchorStart_ >= line->Length())
        return;
    const TAttr saved = CurrentAttr;
    CurrentAttr = line->Attrs()[static_cast<std::size_t>(noteAnchorStart_)];
    line->SetLength(noteAnchorStart_);
    const std::u16string numeral =
        FormatListNumber(note.Number, static_cast<uint8_t>(TRtNumberStyle::wp_i));
    for (char16_t c : numeral) InsertCharacter(c);
    CurrentAttr = saved;
}

// A pending label goes in first, or the anchor would start before it. Start and end form a
// half-open range, by which BeginDestination finds the number: the tenth note's "10" at position 4
// gives 4 and 6.
void TRtRtfReader::InsertFootnoteNumber() {
    if (listTextPending_) FlushListText();
    if (Text()->AttrBuffersMissing()) return;
    ++autoFootnotes_;
    footnoteAnchorLine_ = CurrentLine;
    footnoteAnchorStart_ = CurrentLine->Length();
    for (char digit : std::to_string(autoFootnotes_)) InsertCharacter(static_cast<char16_t>(digit));
    footnoteAnchorEnd_ = CurrentLine->Length();
}

void TRtRtfReader::InsertCharacter(char16_t c) {
    TLine* line = CurrentLine;
    // Keeps spare room beyond the text, since each call also writes the slot after the new
    // character. A line of capacity 60 grows when its length has reached 57; one of 1000 with a
    // LineCapacity of 60 grows by 500.
    if (line->Capacity() - 4 < line->Length()) {
        // Grows by half again, so paragraphs of any length take linear time.
        const int32_t grow =
            std::max<int32_t>(storedLines_ ? 400 : LineCapacity, line->Capacity() / 2);
        Text()->ReallocLine(*line, line->Capacity() + grow);
    }
    // The load options and the object and automatic marks change a copy, so they do not stay in
    // CurrentAttr for later characters.
    TAttr attr = CurrentAttr;
    const TLoadOptions options = Header()->LoadOptions();
    if (options.Contains(TOneLoadOption::loIgnoreFonts)) attr.FontNr = DefaultFont();
    if (options.Contains(TOneLoadOption::loIgnoreFontSize)) attr.Size = DefaultSize();
    if (c == kObjectChar) attr.Style.Include(TOneWrtStyle::afsIsObject);
    if (AutomaticText()) attr.Style.Include(TOneWrtStyle::afsAutomatic);
    const auto at = static_cast<std::size_t>(line->Length());
    line->Chars()[at] = c;
    // The slot after the last character holds a zero and the same attributes; the next character
    // overwrites both.
    line->Chars()[at + 1] = 0;
    if (line->HasAttrs()) {
        line->Attrs()[at] = attr;
        line->Attrs()[at + 1] = attr;
    }
    line->SetLength(line->Length() + 1);
    ++CharCount;
}

// An object is one character whose Tag holds its id, and InsertCharacter adds the object style. It
// can be the first thing in a paragraph, so the label steps run here as they do in AddTextChar.
void TRtRtfReader::InsertObjectChar(uint16_t id) {
    if (!listTextPending_) LabelFromListTable();
    if (listTextPending_) FlushListText();
    KeepUnlabelledListLevel();
    TAttr saved = CurrentAttr;
    CurrentAttr.Tag = id;
    CurrentAttr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
    if (valueMergeKey_ != 0) CurrentAttr.Style.Include(TOneWrtStyle::afsAutomatic);
    InsertCharacter(kObjectChar);
    CurrentAttr = saved;
}

// ------------------------------------------------------------------ font and colour tables

void TRtRtfReader::CompleteFontEntry() {
    if (Header()->LoadOptions().Contains(TOneLoadOption::loIgnoreFonts)) return;
    // Entries are kept for the numbers 0 to 98, the same range that MapFont looks up. Others are
    // dropped, but the members are still reset for the next entry.
    if (fontEntryNr_ >= 0 && fontEntryNr_ <= 98) {
        std::string name = fontEntryName_;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        int index = Header()->AddFontName(name);
        // A full table has no place for another name; the font then falls back to entry 0 instead
        // of an index past the usable range.
        if (index >= kFontTableFull) index = 0;
        fontMap_[static_cast<std::size_t>(fontEntryNr_)] = static_cast<uint8_t>(index);
        fileCharsets_[static_cast<std::size_t>(fontEntryNr_)] = fontEntryCharset_;
        // A charset already recorded for this font in the header is kept. The file's own charset
        // is used for decoding in either case, through fileCharsets_.
        if (fontEntryCharset_ > 0 &&
            Header()->Fonts().FontCharsets()[static_cast<std::size_t>(index)] < 1)
            Header()->SetFontCharset(index, fontEntryCharset_);
        if (fontEntryNr_ == 0) CurrentAttr.FontNr = static_cast<uint8_t>(index);
    }
    fontEntryName_.clear();
    fontEntryNr_ = -1;
    fontEntryCharset_ = 0;
}

// Turns the collected red, green and blue parts into an entry of the header's colour table and
// notes in ColorMap which one, so that colour numbers in the file can be translated by MapColor.
void TRtRtfReader::CompleteColorEntry() {
    const platform::Color color = platform::Color::Rgb(red_, green_, blue_);
    // A whole document with a colour the 16 standard ones cannot show takes the text into
    // 256-colour mode before any character has a colour, so the colour survives.
    if (!Text()->Options().ColorMode256 && wholeDocument_ && !KeepDocumentSettings() &&
        CharCount == 0 && !NearStandardColor(color)) {
        Text()->Options().ColorMode256 = true;
        // In 16-colour mode the upper half of this byte is the background, whereas in 256-colour
        // mode the byte is one index. Without the mask 0x1F would turn from colour 15 on
        // background 1 into colour 31.
        CurrentAttr.Color &= 0x0F;
        CurrentAttr.BackColor = 0;
    }
    const bool mode256 = Text()->Options().ColorMode256;
    const ColorMatch match = Header()->FindOrAddColor(color, mode256);
    if (match.Success && colorEntries_ < 255 && match.Index >= 0 && match.Index < kColorTableSize) {
        ColorMap[static_cast<std::size_t>(colorEntries_)] = match.Index;
        // Pure white counts as automatic, so in 256-colour mode SetShadingColor may still replace
        // it with a later colour.
        if (red_ == 255 && green_ == 255 && blue_ == 255)
            automaticColor_[static_cast<std::size_t>(match.Index)] = true;
        Header()->ColorTable().Entries()[static_cast<std::size_t>(match.Index)].Used = true;
    }
    // Counted even when no match was stored, because the text refers to colours by their position
    // in the file's table.
    ++colorEntries_;
    if (colorEntries_ < 255) red_ = green_ = blue_ = 0;
    // Entry 0 of the file stays the automatic colour, whatever the match above has stored for it.
    ColorMap[0] = 0;
}

bool TRtRtfReader::NearStandardColor(platform::Color color) const {
    for (int i = 0; i < 16; ++i) {
        const ColorEntry& e = Header()->ColorTable().Entries()[static_cast<std::size_t>(i)];
        const int dr = e.Red - color.Red(), dg = e.Green - color.Green(),
                  db = e.Blue - color.Blue();
        // The squared distance is compared, so near means within 16 of a standard colour:
        // differences of 10, 10 and 7 give 249 and pass, 10, 10 and 8 give 264 and do not.
        if (dr * dr + dg * dg + db * db <= 256) return true;
    }
    return false;
}

int32_t TRtRtfReader::MapColor(int32_t fileColor) const {
    // Entries from 255 on are not stored by CompleteColorEntry; such numbers and negative ones
    // become the automatic colour.
    if (fileColor < 0 || fileColor >= 255) return 0;
    return ColorMap[static_cast<std::size_t>(fileColor)];
}

uint8_t TRtRtfReader::MapFont(int32_t fileFont) const {
    // The bound matches CompleteFontEntry, which stores numbers up to 98. Other numbers get font
    // 0.
    if (fileFont < 0 || fileFont > 98) return 0;
    return fontMap_[static_cast<std::size_t>(fileFont)];
}

// In 16-colour mode one byte holds both colours, with the text colour in the lower half. Setting 4
// in 0x2F gives 0x24 and leaves the background alone.
void TRtRtfReader::SetTextColor(int32_t index) {
    if (Text()->Options().ColorMode256) {
        CurrentAttr.Color = ToByte(index);
    } else {
        CurrentAttr.Color = static_cast<uint8_t>((CurrentAttr.Color & 0xF0) | (index & 0x0F));
    }
}

// The counterpart for the upper half: setting 3 in 0x2F gives 0x3F. In 256-colour mode the
// background has a byte of its own.
void TRtRtfReader::SetBackColor(int32_t index) {
    if (Text()->Options().ColorMode256) {
        CurrentAttr.BackColor = ToByte(index);
    } else {
        CurrentAttr.Color =
            static_cast<uint8_t>((CurrentAttr.Color & 0x0F) | ((index & 0x0F) << 4));
    }
}

// In 256-colour mode there is a single shading colour for foreground and background, so a new one
// is taken just while the present one counts as automatic and a real colour is not overwritten. In
// 16-colour mode the two share the byte by halves.
void TRtRtfReader::SetShadingColor(uint8_t& color, uint8_t& value, int32_t index, bool foreground) {
    if (Text()->Options().ColorMode256) {
        if (automaticColor_[color]) color = ToByte(index);
    } else if (foreground) {
        color = static_cast<uint8_t>((color & 0xF0) | (index & 0x0F));
    } else {
        color = static_cast<uint8_t>((color & 0x0F) | ((index & 0x0F) << 4));
    }
    // A colour at strength 0 would not show, so it gets full strength. A strength already given is
    // kept.
    if (value == 0 && color != 0) value = 100;
}

// ------------------------------------------------------------------ bookmarks

void TRtRtfReader::StartBookmarkName() {
    // Marks that a name is being read; EndGroup tests for this value when the group closes, and
    // EndBookmarkName replaces it with -1.
    bookmarkPending_ = 32000;
    bookmarkName_.clear();
    destination_ = DestinationState::BookmarkName;
}

// Finds or adds the name through bookmarkIndexes_, a map that spares a search of the whole list.
// Differing sizes show that the list has changed elsewhere, and the map is built again. With
// duplicate names in the list the sizes keep differing and the first of them is the one found. A
// name used before gets its old index.
int32_t TRtRtfReader::EndBookmarkName() {
    std::vector<std::string>& list = Text()->Bookmarks();
    if (bookmarkIndexes_.size() != list.size()) {
        bookmarkIndexes_.clear();
        for (std::size_t i = 0; i < list.size(); ++i)
            bookmarkIndexes_.try_emplace(list[i], static_cast<int32_t>(i));
    }
    const auto [it, added] =
        bookmarkIndexes_.try_emplace(bookmarkName_, static_cast<int32_t>(list.size()));
    if (added) list.push_back(bookmarkName_);
    bookmarkIndex_ = it->second;
    bookmarkPending_ = -1;
    return bookmarkIndex_;
}

// ------------------------------------------------------------------ headers and footers

void TRtRtfReader::StartHeaderFooter(bool header, int32_t value) {
    // Headers belong to a whole document whose settings may be replaced. One inside another is
    // skipped too, since there is room to save just one body position.
    if (!wholeDocument_ || KeepDocumentSettings() ||
        Header()->LoadOptions().Contains(TOneLoadOption::loIgnoreHeaderFooter) ||
        InHeaderFooter()) {
        destination_ = DestinationState::Skip;
        return;
    }
    // The letters f, r and l choose the pages and another value means all of them. With
    // specialHeaders_ set, r and l mean last and middle pages instead of odd and even ones.
    uint8_t range = hfAllPages;
    if (value == 'f') range = hfFirstPage;
    if (value == 'r') range = specialHeaders_ ? hfLastPage : hfOddPages;
    if (value == 'l') range = specialHeaders_ ? hfMiddlePages : hfEvenPages;
    hfRange_ = range;
    hfIsHeader_ = header;
    savedPar_ = CurrentPar;
    savedLine_ = CurrentLine;
    savedParCount_ = ParCount;
    savedTemplate_ = std::make_unique<TParagraph>();
    CopyParagraphProperties(*savedTemplate_, ParTemplate);
    // Comes before the table's state is saved, so that what is saved is the settled state of the
    // body's row.
    SettleRowTable();
    savedTable_ = BodyTable{tableId_, tableName_, rowsGoOn_};
    rowsGoOn_ = false;  // a header's rows are a table of their own
    // From here CurrentPar and CurrentLine point into a separate chain, and the body waits
    // unchanged at the saved position.
    hfChain_ = Text()->NewStandaloneParagraph(400);
    CurrentPar = hfChain_.get();
    CurrentLine = CurrentPar->FirstLine().get();
    CurrentPar->SetParFlags(kParNeedsFormat);
    ParCount = 0;
    hfDepth_ = static_cast<int>(groups_.size());
    objectOwner_ = header ? ooHeader : ooFooter;
    destination_ = header ? DestinationState::HeaderText : DestinationState::FooterText;
    newParagraph_ = true;
}

// Finishes the last paragraph with the header's own template, so this must come before the body's
// template returns. The chain then passes to the text as its owner, and the saved position, count
// and table state bring the body back. It is reached from the group's end or, for input that stops
// early, from Parse.
void TRtRtfReader::EndHeaderFooter() {
    CopyTemplateInto(*CurrentPar);
    // Gives back the spare room left by InsertCharacter's growth, keeping two characters beyond
    // the text.
    for (TLine* l = CurrentPar->FirstLine().get(); l != nullptr; l = l->Next().get())
        Text()->ReallocLine(*l, l->Length() + 2);
    CurrentPar->SetEndAttr(CurrentAttr);
    TRtSpecialTextProperty* target = Text()->GetHeaderFooter(hfRange_, hfIsHeader_);
    target->SetText(std::move(hfChain_));
    CurrentPar = savedPar_;
    CurrentLine = savedLine_;
    ParCount = savedParCount_;
    if (savedTemplate_) CopyParagraphProperties(ParTemplate, *savedTemplate_);
    savedTemplate_.reset();
    // Settles the header's rows while tableId_ and tableName_ are still theirs; the next lines
    // replace them with the body's.
    SettleRowTable();
    if (inTable_) UpdateTableEntry();
    inTable_ = false;  // the body's state comes back with the group's end
    tableId_ = savedTable_.Id;
    tableName_ = savedTable_.Name;
    rowsGoOn_ = savedTable_.RowsGoOn;
    objectOwner_ = ooBody;
    hfDepth_ = -1;
}

// ------------------------------------------------------------------ numbering

void TRtRtfReader::EndNumberingGroup() {
    // The collected numbering has two uses: as a section's outline style it goes to the text and
    // leaves the paragraph alone, otherwise it numbers the current paragraph.
    numberingActive_ = false;
    const bool level = numberingLevel_ >= 1 && numberingLevel_ <= kOutlineLevels;
    if (numberingIsSection_) {
        // A level outside the outline's range is ignored, and so are outline styles when the
        // document keeps its own settings or the load options exclude them.
        if (level && !KeepDocumentSettings() &&
            !Header()->LoadOptions().Contains(TOneLoadOption::loIgnoreOutlineStyles))
            Text()->SetOutlineStyle(numberingLevel_, numbering_);
        return;
    }
    if (level) {
        ParTemplate.SetOutlineLevel(static_cast<uint8_t>(numberingLevel_));
        // A paragraph with an outline level takes its number from the outline, so it has no list
        // style of its own.
        ParTemplate.SetNumberStyle(0);
    } else {
        ParTemplate.SetNumberStyle(Text()->NumberStyles().FindOrAddStyle(numbering_));
        // A body list inside another list ("\\ilvl") counts at its own depth.
        ParTemplate.SetOutlineLevel(listLevel_ >= 0 ? static_cast<uint8_t>(listLevel_ + 1) : 0);
    }
    // The paragraph was opened before this group was read, so it is set directly as well as the
    // template for those that follow.
    CurrentPar->SetNumberStyle(ParTemplate.NumberStyle());
    CurrentPar->SetOutlineLevel(ParTemplate.OutlineLevel());
}

// ------------------------------------------------------------------ keep-with-next runs

void TRtRtfReader::EndKeepRun() {
    if (!keepRunActive_) return;
    keepRunActive_ = false;
    // The paragraph that ends the run does not keep with the next one; the flag goes to those
    // before it, which holds the run together up to here.
    CurrentPar->SetParFlags(CurrentPar->ParFlags() & ~kParKeepWithNext);
    // The run covers the paragraphs from the one that started it up to this one.
    for (TParagraph* p = CurrentPar->Prev(); p != nullptr; p = p->Prev()) {
        p->SetParFlags(p->ParFlags() | kParKeepWithNext);
        // Stops after the paragraph that began the run or one with a page break, since keeping
        // together does not reach across the break. Both still get the flag.
        if (p == keepRunPar_ || p->HasFlag(kParPageBreak)) break;
    }
}

}  // namespace lks::richtext
