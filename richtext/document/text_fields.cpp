/*
 * Computes the text of fields when it is asked for, along with the labels and counts that go into
 * it. GetFieldText is the entry: the base field asks the engine's handler first, then takes a
 * locked stored result or StandardText, and falls back to the stored result or the field's name in
 * angle brackets. Numbering fields build a list or outline label from their paragraph instead, and
 * tag fields show a fixed string. The paragraph and its index have to be set beforehand, because
 * numbering labels and PARNUM read them. The property methods save and load a field under matching
 * names.
 */
#include "richtext/document/text_fields.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

#include "platform/text_case.h"
#include "platform/utf16.h"
#include "richtext/document/footnote.h"
#include "richtext/document/object_stream.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/special_text.h"

namespace lks::richtext {

namespace {

// ICU turns ill-formed bytes into U+FFFD instead of failing, so a damaged name or result still
// gives text. The copy goes by length because the buffer need not end in a zero.
std::u16string Utf16(std::string_view utf8) {
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

std::u16string Decimal(int64_t n) {
    return Utf16(std::to_string(n));
}

// Changes a..z alone, which is enough because the letter and roman labels are built from those
// characters.
void UpperCase(std::u16string& s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
}

// 26 single letters and 26 * 26 pairs make 702 labels.
constexpr int32_t kLetterCycle = 702;  // a..z and aa..zz
constexpr int kAlphabet = 26;

}  // namespace

// ---------------------------------------------------------------- functions

std::u16string FormatListNumber(int32_t number, uint8_t kind) {
    std::u16string text;
    switch (static_cast<TRtNumberStyle>(kind)) {
        case TRtNumberStyle::wp_lg_a:
        case TRtNumberStyle::wp_a: {
            if (number < 1) break;  // lists count from 1
            // Brings the number into 1..702: 702 stays as it is, and 703 becomes 1 and shows "a"
            // again.
            const int32_t n = (number - 1) % kLetterCycle + 1;
            if (n <= kAlphabet) {
                text += static_cast<char16_t>(u'a' + n - 1);
            } else {
                // The single letters use up the first 26 numbers, hence the - 1 on the first
                // letter. For n = 28, 27 / 26 - 1 = 0 gives "a" and 27 % 26 = 1 gives "b", so the
                // label is "ab".
                text += static_cast<char16_t>(u'a' + (n - 1) / kAlphabet - 1);
                text += static_cast<char16_t>(u'a' + (n - 1) % kAlphabet);
            }
            if (static_cast<TRtNumberStyle>(kind) == TRtNumberStyle::wp_lg_a) UpperCase(text);
            break;
        }
        case TRtNumberStyle::wp_lg_i:
        case TRtNumberStyle::wp_i: {
            static constexpr std::array<std::u16string_view, 10> kTens = {
                u"", u"x", u"xx", u"xxx", u"xl", u"l", u"lx", u"lxx", u"lxxx", u"xc"};
            static constexpr std::array<std::u16string_view, 10> kUnits = {
                u"", u"i", u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix"};
            // Only the last two digits are shown: 149 becomes 49 and gives "xl" + "ix". Negative
            // numbers become 0 first, because a negative remainder would index outside the tables.
            // 0 and 100 give an empty label.
            const int32_t n = number < 0 ? 0 : number % 100;
            text = std::u16string(kTens[static_cast<std::size_t>(n / 10)]);
            text += kUnits[static_cast<std::size_t>(n % 10)];
            if (static_cast<TRtNumberStyle>(kind) == TRtNumberStyle::wp_lg_i) UpperCase(text);
            break;
        }
        case TRtNumberStyle::wp_1:
            text = Decimal(number);
            break;
        default:
            break;
    }
    return text;
}

// The number is not stored but counted, by walking back over paragraphs of the same level to the
// nearest shallower one, whose own label goes in front. With levels 1, 1, 2 the last paragraph
// counts 1 and its parent counts 2, which gives "2.1.". Each recursion goes to a lower level, so
// it ends. A paragraph with no shallower one before it shows its own number alone.
std::u16string GetParagraphNumberText(const TParagraph& par) {
    const uint8_t level = par.OutlineLevel();
    if (level == 0) return {};
    int32_t count = 0;
    const TParagraph* parent = nullptr;
    for (const TParagraph* p = &par; p != nullptr; p = p->Prev()) {
        // Paragraphs outside the outline are passed over like deeper ones.
        if (p->OutlineLevel() == 0 || p->OutlineLevel() > level) continue;
        if (p->OutlineLevel() < level) {
            parent = p;
            break;
        }
        ++count;  // an empty paragraph at the level shows its number too
    }
    if (count == 0) return {};
    std::u16string text = Decimal(count) + u".";
    if (parent == nullptr || level == 1) return text;
    return GetParagraphNumberText(*parent) + text;
}

namespace {

// Counts words character by character: a word is a run of characters between blanks that
// holds more than punctuation (a dash standing alone is none).
class WordCounter {
  public:
    void Add(char16_t c) {
        if (c == u'\n' || c == u'\t' || u_isUWhiteSpace(c)) {
            inWord_ = false;
            return;
        }
        // The flag is cleared at the start of a run and set by its first character that is no
        // punctuation, so a run adds at most one word: "(a-b)" counts once, at the a, and "--"
        // does not count.
        if (!inWord_) counted_ = false;
        inWord_ = true;
        if (!counted_ && !u_ispunct(c)) {
            ++words_;
            counted_ = true;
        }
    }
    void Add(std::u16string_view text) {
        for (const char16_t c : text) Add(c);
    }
    void EndWord() { inWord_ = false; }
    int64_t Words() const { return words_; }

  private:
    int64_t words_ = 0;
    bool inWord_ = false;
    bool counted_ = false;
};

// Words are not ended between lines, so a word that continues on the next line of its paragraph
// counts once.
void AddParagraphs(WordCounter& counter, const TParagraph* first) {
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            counter.Add(l->Text());
        counter.EndWord();  // a paragraph end ends a word
    }
}

}  // namespace

TextStatistics CountWordsAndChars(const TParagraph* first) {
    TextStatistics stats;
    WordCounter words;
    AddParagraphs(words, first);
    stats.Words = words.Words();
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            stats.Chars += l->Length();
    return stats;
}

int64_t CountDocumentWords(TRtRTFText& text) {
    WordCounter words;
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        // A label counts as a word of its own. Without the EndWord after it, "1." and the first
        // word of the paragraph would run together and count as one.
        if (p->NumberStyle() != 0 || (p->OutlineLevel() & 0x0F) != 0) {
            words.Add(text.GetNumberingText(*p));
            words.EndWord();
        }
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            words.Add(l->Text());
        words.EndWord();
    }
    for (int i = 0; i < text.GetHeaderFooterCount(); ++i)
        if (const TRtSpecialTextProperty* hf = text.GetHeaderFooterText(i); hf != nullptr)
            AddParagraphs(words, hf->FirstPar());
    for (const FootnoteRec& note : text.Footnotes()) {
        for (const std::string_view paragraph : NoteParagraphs(note)) {
            words.Add(platform::Utf8ToUtf16(paragraph));
            words.EndWord();
        }
    }
    return words.Words();
}

// The number of digits is kept, so 120 gives "999".
std::u16string NinesOfWidth(int32_t number) {
    std::u16string text = Decimal(number);
    for (char16_t& c : text)
        if (c >= u'0' && c <= u'9') c = u'9';
    return text;
}

// ---------------------------------------------------------------- TRtObjectField

TRtRTFTextIo* TRtObjectField::Engine() const {
    // The cast gives null both for a field without an owner and for an owner that is no engine, so
    // callers have a single case to check.
    return dynamic_cast<TRtRTFTextIo*>(OwnerText());
}

void TRtObjectField::AskBounds() {
    // Reset first, so that without an engine or a handler the bounds read -1 and not the values of
    // an earlier call. Width and height each ask anew, so the handler runs once for either.
    boundsWidth_ = boundsHeight_ = boundsBase_ = -1;
    if (TRtRTFTextIo* engine = Engine(); engine != nullptr && engine->OnTextFieldGetBounds())
        engine->OnTextFieldGetBounds()(*this, boundsWidth_, boundsHeight_, boundsBase_);
}

int32_t TRtObjectField::GetNaturalWidth() {
    AskBounds();
    return boundsWidth_;
}

int32_t TRtObjectField::GetNaturalHeight() {
    AskBounds();
    return boundsHeight_;
}

std::u16string TRtObjectField::StandardText() {
    // An empty return means that the name is unknown or that what it needs is missing;
    // GetFieldText then puts its fallback in place. While printing is active, page and count come
    // from the print state instead of the current page and page count.
    TRtRTFTextIo* engine = Engine();
    const bool printing = engine != nullptr && engine->PrintedPages().Active;
    const int32_t page = engine == nullptr ? 1
                         : printing        ? engine->PrintedPages().Page
                                           : engine->CurrentPage();
    const int32_t count = engine == nullptr ? 1
                          : printing        ? engine->PrintedPages().Count
                                            : engine->PageCount();
    using platform::SameText;
    const bool isPage = SameText(fieldName_, "PAGE");
    const bool isNext = SameText(fieldName_, "NEXTPAGE");
    const bool isPrior = SameText(fieldName_, "PRIORPAGE");
    const bool isPageCount = SameText(fieldName_, "NUMPAGES");
    // Before the pages are laid out the count the file brought is the best there is.
    if (isPageCount && hasResult_ && !printing && (engine == nullptr || !engine->PagesCounted()))
        return result_;
    if (isPage || isNext || isPrior || isPageCount) {
        // The flag stays set until SetPageDependent clears it. The stored page count returned
        // above leaves it untouched.
        pageDependent_ = true;
        // The widest page number of the document.
        if (forMeasure_ && !SameText(fieldName_, "NUMPAGES"))
            return NinesOfWidth(engine != nullptr ? engine->PageCount() : 1);
        if (isPage) return Decimal(page);
        if (isNext) return Decimal(page + 1);
        // The first page gives a blank and not an empty string, because GetFieldText would replace
        // an empty one with the stored result or the field's name.
        if (isPrior) return page <= 1 ? u" " : Decimal(page - 1);
        return Decimal(count);
    }
    // The two counts cover different text: the words include labels, headers, footers and notes,
    // the characters only the paragraphs from FirstPar on.
    if (SameText(fieldName_, "NUMWORDS") || SameText(fieldName_, "NUMCHARS")) {
        if (OwnerText() == nullptr) return {};
        return Decimal(SameText(fieldName_, "NUMWORDS")
                           ? CountDocumentWords(*OwnerText())
                           : CountWordsAndChars(OwnerText()->FirstPar()).Chars);
    }
    if (SameText(fieldName_, "TIME"))
        return OwnerText() != nullptr ? Utf16(OwnerText()->TimeText()) : u"";
    if (SameText(fieldName_, "DATE"))
        return OwnerText() != nullptr ? Utf16(OwnerText()->ShortDateText()) : u"";
    // The index counts from 0, the shown number from 1.
    if (SameText(fieldName_, "PARNUM")) return Decimal(fieldParIndex_ + 1);
    return {};
}

void TRtObjectField::GetFieldText(bool forMeasure, std::u16string& text) {
    // Set before the handler runs so that it can read ForMeasure(), and cleared at the end so that
    // later readers do not take the field for one being measured.
    forMeasure_ = forMeasure;
    bool done = false;
    if (TRtRTFTextIo* engine = Engine(); engine != nullptr && engine->OnTextFieldGetText())
        text = engine->OnTextFieldGetText()(*this, done);
    // The handler's text stands only if it sets done; otherwise it is overwritten here.
    if (!done) {
        // Document statistics are counted afresh even when locked, as other readers do.
        const bool statistics = platform::SameText(fieldName_, "NUMWORDS") ||
                                platform::SameText(fieldName_, "NUMCHARS");
        text = locked_ && hasResult_ && !statistics ? result_ : StandardText();
        // The stored result serves here even when the field is not locked. Only a field without
        // one shows its name, and a stored result that is itself empty stays empty.
        if (text.empty()) text = hasResult_ ? result_ : u"<" + Utf16(fieldName_) + u">";
    }
    forMeasure_ = false;
}

void TRtObjectField::WriteProperties(PropertyWriter& writer) const {
    TRtObject::WriteProperties(writer);
    writer.String("FieldName", fieldName_);
    writer.String("FieldMask", fieldMask_);
    // Written only when there is one, so that a field without a result and a field with an empty
    // one remain distinct after loading.
    if (hasResult_) writer.String("FieldResult", platform::Utf16ToUtf8(result_));
    if (locked_) writer.Integer("FieldLocked", 1);
}

// Kind and name must both fit, otherwise the property is offered to the base class. An unlocked
// field has no FieldLocked property, so locked_ then keeps its default.
bool TRtObjectField::ReadProperty(const ObjectProperty& p) {
    if (p.Kind == ObjectProperty::Type::String && p.Name == "FieldName") {
        fieldName_ = p.String;
        return true;
    }
    if (p.Kind == ObjectProperty::Type::String && p.Name == "FieldMask") {
        fieldMask_ = p.String;
        return true;
    }
    if (p.Kind == ObjectProperty::Type::String && p.Name == "FieldResult") {
        result_ = Utf16(p.String);
        hasResult_ = true;
        return true;
    }
    if (p.Kind == ObjectProperty::Type::Integer && p.Name == "FieldLocked") {
        locked_ = p.Integer != 0;
        return true;
    }
    return TRtObject::ReadProperty(p);
}

// ---------------------------------------------------------------- TRtNumberingField

int32_t TRtNumberingField::GetNaturalWidth() {
    // Unlike the base method this asks no bounds handler, so BoundsWidth() keeps the value it had.
    TRtRTFText* text = OwnerText();
    NumberStyleRec style;
    if (FieldPar() == nullptr || text == nullptr ||
        !text->NumberStyles().GetItem(nullptr, &style, FieldPar()->NumberStyle()))
        return 0;
    return style.Indent;
}

void TRtNumberingField::GetFieldText(bool forMeasure, std::u16string& text) {
    (void)forMeasure;
    // Cleared before the early return, so that a field without a paragraph or owner does not keep
    // pointing at the style of an earlier call. The field does not own the record it points to.
    usedStyle_ = nullptr;
    text.clear();
    TRtRTFText* owner = OwnerText();
    if (FieldPar() == nullptr || owner == nullptr) return;
    SetForMeasure(true);
    const TParagraph& par = *FieldPar();
    usedStyle_ = &owner->GetParNumberStyle(*FieldPar());
    const TRtRTFTextIo* engine = Engine();
    // An outline number replaces the whole label, including the style's text before and after it.
    // usedStyle_ is set in both cases.
    if (engine != nullptr && engine->OutlineNumbering() && par.OutlineLevel() != 0) {
        text = GetParagraphNumberText(par);
    } else {
        text = usedStyle_->TextBefore + FormatListNumber(par.ParNumber(), usedStyle_->Kind) +
               usedStyle_->TextAfter;
    }
    SetForMeasure(false);
}

// ---------------------------------------------------------------- TRtTagField

TRtTagField::TRtTagField() {
    // Every flag but rtfoBox, together 0x1E. A loaded BoxOpt property replaces them.
    SetBoxOpt(rtfoCornersLeft | rtfoCornersRight | rtfoBackColor | rtfoFrameColor);
    SetStreamOnly(true);
    SetBackColor(platform::colors::kBtnFace);
    SetFrameColor(platform::colors::kBlack);
}

void TRtTagField::WriteHTML(std::string& html, std::string_view path) {
    (void)path;
    if (!code_.empty()) html += code_;
}

// The handler, the lock and the stored result of the base class play no part here. The tag "b"
// shows as " b ", and an empty tag still shows "<>", so the field has some text either way.
void TRtTagField::GetFieldText(bool forMeasure, std::u16string& text) {
    (void)forMeasure;
    text = tag_.empty() ? u"<>" : u" " + Utf16(tag_) + u" ";
}

void TRtTagField::WriteProperties(PropertyWriter& writer) const {
    TRtObjectField::WriteProperties(writer);
    writer.String("Code", code_);
    writer.String("Tag", tag_);
    writer.Integer("BoxOpt", BoxOpt());
}

bool TRtTagField::ReadProperty(const ObjectProperty& p) {
    using Type = ObjectProperty::Type;
    if (p.Kind == Type::String && p.Name == "Code") {
        code_ = p.String;
    } else if (p.Kind == Type::String && p.Name == "Tag") {
        tag_ = p.String;
    } else if (p.Kind == Type::Integer && p.Name == "BoxOpt") {
        // The mask keeps the five defined flags, so 0x3E is read as 0x1E.
        SetBoxOpt(static_cast<TRtObjectFieldFrameOpt>(p.Integer & 0x1F));
    } else {
        // Passing the rest on is what loads FieldName and the other properties the base class
        // wrote.
        return TRtObjectField::ReadProperty(p);
    }
    return true;
}

}  // namespace lks::richtext
