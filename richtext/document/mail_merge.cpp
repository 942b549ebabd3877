// The mail merge: every merge field's value is rebuilt behind its marker, one paragraph at a
// time, from what the merge handler answers.
#include "richtext/document/mail_merge.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/scope_guard.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/reader_writer.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_reader.h"

namespace lks::richtext {

TRtMMInsertTextContents::TRtMMInsertTextContents()
    : Stream(std::make_unique<std::stringstream>()) {}

TRtMMInsertTextContents::~TRtMMInsertTextContents() = default;

namespace {

constexpr uint16_t kLinePaintMarks = 0x40 | 0x80;

// Marks the text of a field's value. The insert methods below set it, and the next merge finds the
// old value by it.
bool IsAutomatic(const TAttr& attr) {
    return attr.Style.Contains(TOneWrtStyle::afsAutomatic);
}
// A character with this style is a field of its own; its Tag is the field's key.
bool IsMarker(const TAttr& attr) {
    return attr.Style.Contains(TOneWrtStyle::afsIsInsertpoint);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()),
                          static_cast<size_t>(u.length()));
}

// Strips CR, LF and spaces at both ends but not tabs: " A B\r\n" gives "A B". A value of nothing
// else becomes empty, and Step then inserts nothing.
std::string TrimValue(std::string_view text) {
    constexpr std::string_view kTrimmed = "\r\n ";
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kTrimmed);
    return std::string(text.substr(first, last - first + 1));
}

// Copies the properties a formatted value's paragraph and the merged paragraph exchange.
void TakeParagraphLooks(TParagraph& target, const TParagraph& source) {
    target.SetBorder(source.Border());
    target.SetIndentFirst(source.IndentFirst());
    target.SetIndentLeft(source.IndentLeft());
    target.SetIndentRight(source.IndentRight());
    target.SetSpaceBefore(source.SpaceBefore());
    target.SetSpaceAfter(source.SpaceAfter());
    target.SetLineSpacing(source.LineSpacing());
    target.SetAlignment(source.Alignment());
    target.SetTabSet(source.TabSet());
    target.SetNumberStyle(source.NumberStyle());
    target.SetStyleNr(source.StyleNr());
    target.SetShadingColor(source.ShadingColor());
    target.SetShadingValue(source.ShadingValue());
}

// Goes on through the remaining lines after a hit, because it also clears the paint marks of each
// line; a hit ends just the scan of characters. Automatic text without a marker counts too.
bool HasMergeContent(TParagraph& par) {
    bool found = false;
    for (TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        l->SetLineFlags(l->LineFlags() & static_cast<uint16_t>(~kLinePaintMarks));
        if (!l->HasAttrs()) continue;
        for (int32_t i = 0; i < l->Length() && !found; ++i) {
            found = IsMarker(l->Attrs()[i]) || IsAutomatic(l->Attrs()[i]);
        }
    }
    return found;
}

// Rebuilds one paragraph: walks its old characters, asks the handler for every field's
// value and writes the new text into fresh lines.
class ParagraphMerge {
  public:
    ParagraphMerge(TRtRTFTextIo& text, TParagraph& par) : text_(text), target_(&par) {
        request_.Engine = &text;
    }

    // Answers false when the handler stopped the merge; par ends on the paragraph after
    // which the walk goes on.
    bool Run(TParagraph*& par) {
        text_.MovePositionsOff(target_);
        // old_ owns the old lines until Finish, so request_.Line and the attributes Step refers to
        // stay valid while target_, now without lines, is filled with new ones.
        old_ = std::move(target_->FirstLine());
        TLine* l = old_.get();
        // l and i outlive the try block so that the handler knows where the walk broke off. If
        // Step threw at i = 4 after copying that character, the rest is copied from 5, otherwise
        // from 4.
        int32_t i = 0;
        try {
            for (; l != nullptr; l = l->Next().get()) {
                for (i = 0; i < l->Length(); ++i) Step(*l, i);
                // May link the next paragraph's lines behind l. The loop's step then walks them
                // too, and the question is asked again at the new end.
                if (l->Next() == nullptr) JoinFollowingParagraph(*l);
            }
        } catch (...) {
            // The text not yet walked stays as it was.
            if (l != nullptr) CopyRest(*l, stepCopied_ ? i + 1 : i);
            Finish();
            par = target_;
            throw;
        }
        Finish();
        // target_ may by now be the last paragraph of an inserted value; handing it back keeps the
        // caller from walking the value's own paragraphs.
        par = target_;
        return !stopped_;
    }

  private:
    // Handles one old character in a fixed order. A marker first asks the handler, whose options
    // decide what happens to the text behind it; then the character is copied or dropped; last
    // comes the new value, which so lands behind its marker. After a stop, markers are copied
    // without asking.
    void Step(TLine& line, int32_t i) {
        const char16_t c = line.Chars()[i];
        const TAttr& attr = line.Attrs()[i];
        const bool marker = IsMarker(attr);
        // Reset before the handler can throw, or Run would see the previous character's answer and
        // leave out the marker.
        stepCopied_ = false;
        if (marker && !stopped_) {
            HandleField(line, i);
            inOldValue_ = true;
        } else if (!IsAutomatic(attr)) {
            inOldValue_ = false;
        }
        // Cleared before the copy test, so that skipping does not drop the closing character
        // itself.
        if (skip_ && c == Engine().MergeCloseChar()) skip_ = false;
        bool copy = true;
        if (!keep_) {
            if (skip_ && !marker) copy = false;
            // A stopping field still loses its own old value.
            if (IsAutomatic(attr) && (!stopped_ || inOldValue_) && !leaveOld_) copy = false;
            // After an empty value the blanks behind the field go as well. With old value "x"
            // followed by two spaces and "b", the "x" and both spaces are dropped; "b" is copied
            // and ends the effect.
            if (empty_ && (c == u'\t' || c == u' ') && !marker) copy = false;
        }
        if (copy) {
            Append(c, attr);
            stepCopied_ = true;
            if (!marker) empty_ = false;
        } else if (c == kObjectChar && attr.Style.Contains(TOneWrtStyle::afsIsObject)) {
            // The record is not deleted yet, because the same object may come back as a new value;
            // Finish decides when the whole paragraph is done.
            droppedObjects_.push_back(attr.Tag);
        }
        if (pendingObject_) InsertObjectValue();
        if (pendingValue_) {
            std::string value = std::move(*pendingValue_);
            pendingValue_.reset();
            if (!value.empty()) {
                if (valueFormat_ == ValueFormat::Plain)
                    InsertPlainValue(value);
                else
                    InsertFormattedValue(value, valueFormat_ == ValueFormat::Html);
            }
        }
    }

    // Copies without any test, so old values and text that was being skipped are kept here.
    void CopyRest(TLine& line, int32_t from) {
        for (TLine* l = &line; l != nullptr; l = l->Next().get()) {
            for (int32_t i = l == &line ? from : 0; i < l->Length(); ++i)
                Append(l->Chars()[i], l->Attrs()[i]);
        }
    }

    // Finds the object in the old value, fills the request, calls the handler and sorts its
    // answer. Nothing is inserted here: the result waits in pendingObject_ or pendingValue_ until
    // Step has dealt with the marker.
    void HandleField(TLine& line, int32_t i) {
        // F1: the old value follows the marker, over line ends.
        std::shared_ptr<TRtObjectBase> oldObject;
        oldRecordId_ = 0;
        {
            TLine* l = &line;
            int32_t j = i + 1;
            for (bool more = true; more && l != nullptr;) {
                for (; j < l->Length(); ++j) {
                    const TAttr& a = l->Attrs()[j];
                    if (!IsAutomatic(a)) {
                        more = false;
                        break;
                    }
                    if (l->Chars()[j] == kObjectChar &&
                        a.Style.Contains(TOneWrtStyle::afsIsObject)) {
                        // If the old value holds several objects, the handler is offered the last
                        // one found.
                        if (TTextObj* record = text_.FindTextObject(a.Tag)) {
                            oldObject = record->Object;
                            oldRecordId_ = record->Id;
                        }
                    }
                }
                l = l->Next().get();
                j = 0;
            }
        }
        // F2, F3.
        mergeAttr_ = line.Attrs()[i];
        // One request serves all fields of the paragraph, so the answers are cleared first; one
        // left from the field before would pass for this field's.
        request_.Options = 0;
        request_.Control.reset();
        request_.Value.reset();
        request_.RtObject = std::move(oldObject);
        request_.FieldKey = line.Attrs()[i].Tag;
        request_.MarkerChar = line.Chars()[i];
        request_.FieldText.clear();
        request_.FieldName = text_.MergeFieldList().GetName(request_.FieldKey);
        // Par is the paragraph being built, whereas Line and Position refer to the old lines, with
        // Position just behind the marker.
        request_.Par = target_;
        request_.Line = &line;
        request_.Position = i + 1;
        // F4.
        text_.OnMailMergeGetText()(request_.FieldName, request_);
        // F5.
        const uint16_t options = request_.Options;
        // A stop does not discard the answer: this field's value still goes in, and just the later
        // markers are passed over.
        if ((options & mmStop) != 0) stopped_ = true;
        keep_ = (options & mmKeepOldValue) != 0;
        // Keeping the old value wins over skipping. A later field does not clear skip_; the close
        // character does.
        if (!keep_ && (options & mmSkipToBracket) != 0) skip_ = true;
        empty_ = (options & mmValueEmpty) != 0;
        // F6.
        if (keep_) {
            leaveOld_ = true;
            request_.Control.reset();
            return;
        }
        // F7.
        leaveOld_ = false;
        valueOptions_ = options;
        std::optional<std::string> value = std::move(request_.Value);
        request_.Value.reset();
        if (request_.Control) {
            // Control counts as an object when mmValueIsObject is set; an object without that
            // option is ignored. Another engine is saved to a stream, if no Value was given, and
            // the result goes through the format tests below like any other value.
            auto object = std::dynamic_pointer_cast<TRtObjectBase>(request_.Control);
            if (object && (options & mmValueIsObject) != 0) {
                pendingObject_ = std::move(object);
            } else if (!value && !object) {
                if (auto* engine = dynamic_cast<TRtRTFTextIo*>(request_.Control.get())) {
                    std::ostringstream out;
                    engine->SaveToStream(out);
                    value = out.str();
                }
            }
            request_.Control.reset();
        }
        if (!value) return;
        // The HTML option wins over the RTF option and over what the value starts with.
        const bool html = (options & mmValueIsHTML) != 0;
        if (!html && ((options & mmValueIsRTF) != 0 || value->starts_with("{\\rtf"))) {
            valueFormat_ = ValueFormat::Rtf;
        } else if (html || value->starts_with("<html>")) {
            // The comparison is exact, so a value that begins with "<HTML>" needs mmValueIsHTML to
            // be read as HTML.
            valueFormat_ = ValueFormat::Html;
        } else {
            valueFormat_ = ValueFormat::Plain;
            if ((options & mmTrimValue) != 0) *value = TrimValue(*value);
        }
        pendingValue_ = std::move(value);
    }

    void InsertObjectValue() {
        std::shared_ptr<TRtObjectBase> object = std::move(pendingObject_);
        pendingObject_.reset();
        TTextObj* record = nullptr;
        // When the handler answers the very object the field held, its record stays in use. The
        // walk will still drop the old object character and list its id, so the id is noted as
        // reused and Finish spares it.
        if (TTextObj* old = text_.FindTextObject(oldRecordId_);
            old != nullptr && old->Object == object) {
            record = old;
            reusedObjects_.push_back(old->Id);
        } else {
            record = text_.AddTextObject(object);
        }
        object->SetOwnerText(&text_);
        record->Width = object->WidthTW();
        record->Height = object->HeightTW();
        TAttr attr = mergeAttr_;
        // Replaces the marker's whole style, so the object character is not taken for a field. Its
        // Tag is the record's id, by which the next merge finds the object.
        attr.Style = TWrtStyle{TOneWrtStyle::afsAutomatic, TOneWrtStyle::afsIsObject};
        attr.Tag = record->Id;
        Append(kObjectChar, attr);
    }

    // The value takes the marker's attributes, including the Tag with the field's key. A CR
    // becomes a soft line break unless it is the last character, a LF is left out, and a zero
    // character ends the value: "A\r\nB\r" gives "A", a break and "B".
    void InsertPlainValue(std::string_view value) {
        TAttr attr = mergeAttr_;
        attr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
        attr.Style.Include(TOneWrtStyle::afsAutomatic);
        const std::u16string chars = Utf8ToUtf16(value);
        for (size_t k = 0; k < chars.size() && chars[k] != u'\0'; ++k) {
            const char16_t c = chars[k];
            if (c == u'\n') continue;
            if (c == u'\r') {
                if (k + 1 == chars.size()) break;
                Append(u'\n', attr);
                continue;
            }
            Append(c, attr);
        }
    }

    // Parses the value into a separate chain of paragraphs and adapts it before splicing it in.
    // The lines of its first paragraph go to the end of target_, the other paragraphs are linked
    // behind it, and the last of those becomes the new target_.
    void InsertFormattedValue(const std::string& value, bool html) {
        const TDefaultReaderWriter& names = Engine().DefaultReaderWriter();
        std::unique_ptr<TPersistent> created = Engine().ClassRegistry().CreateByName(
            html ? names.HTMLReaderName : names.RTFReaderName);
        auto* reader = dynamic_cast<TRtCustomTextReader*>(created.get());
        if (reader == nullptr) return;  // no reader: the field stays without a value
        reader->SetText(&text_);
        reader->SetHeader(&text_.Header());
        if (auto* textReader = dynamic_cast<TRtTextReader*>(reader)) {
            // Read as an insertion into a chain of its own: the value's text is automatic,
            // and its page setup, header and footer leave the document alone.
            textReader->SetTargetPar(nullptr);
            textReader->SetParIndexStart(target_->ParIndex());
            textReader->SetInserting(true);
            textReader->SetKeepDocumentSettings(true);
            textReader->SetAutomaticText(true);
            textReader->SetStartAttr(text_.CurrentAttr());
            textReader->SetDefaultFont(text_.CurrentAttr().FontNr);
            textReader->SetDefaultSize(text_.CurrentAttr().Size);
        }
        std::istringstream in(value);
        std::unique_ptr<TParagraph> chain;
        reader->Parse(in, chain);
        if (!chain) return;

        // A cell holds the value in one paragraph: its breaks become soft line breaks.
        if (target_->IsTableCell()) {
            while (chain->Next()) {
                std::unique_ptr<TParagraph> next = std::move(chain->Next());
                TLine* last = LastLineOf(*chain);
                // Copied by value before the line may be reallocated.
                const TAttr endAttr = last->HasAttrs() ? last->Attrs()[last->Length()] : mergeAttr_;
                // Room for the break and the closing zero: at length 10 they go to indexes 10 and
                // 11, so 12 places are needed.
                if (last->Length() + 2 > last->Capacity())
                    text_.ReallocLine(*last, last->Length() + 8);
                last->Chars()[last->Length()] = u'\n';
                if (last->HasAttrs()) last->Attrs()[last->Length()] = endAttr;
                last->SetLength(last->Length() + 1);
                last->Chars()[last->Length()] = u'\0';
                if (last->HasAttrs()) last->Attrs()[last->Length()] = endAttr;
                LinkLinesAfter(*chain, last, std::move(next->FirstLine()));
                // The rest of the chain must leave next before next goes out of scope, or it would
                // be destroyed with it.
                chain->SetNext(std::move(next->Next()));
                if (chain->Next()) chain->Next()->SetPrev(chain.get());
            }
        }

        // Paragraph properties.
        TParagraph& first = *chain;
        // Just the lines of the first paragraph move into target_, and the paragraph itself goes
        // with the chain, so the properties and objects it is to leave behind are handed over
        // here.
        if (!target_->IsTableCell() && first.IsTableCell()) {
            TakeParagraphLooks(*target_, first);
            target_->SetParFlags(target_->ParFlags() | first.ParFlags());
        } else if ((valueOptions_ & mmKeepParProps) != 0 &&
                   (valueOptions_ & mmParPropsToValue) != 0) {
            for (TParagraph* r = chain.get(); r != nullptr; r = r->Next().get())
                TakeParagraphLooks(*r, *target_);
        }
        if (!target_->ParObjects()) target_->SetParObjects(std::move(first.ParObjects()));

        // Everything read is automatic text of this field.
        for (TParagraph* r = chain.get(); r != nullptr; r = r->Next().get()) {
            // A value paragraph without text can be recognised by its end attribute alone;
            // JoinFollowingParagraph looks at it in a later merge.
            r->EndAttr().Style.Include(TOneWrtStyle::afsAutomatic);
            r->MarkForFormat();
            for (TLine* l = r->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                if (!l->HasAttrs()) continue;
                // Runs to Length inclusive, because the closing entry behind the text has
                // attributes as well.
                for (int32_t k = 0; k <= l->Length(); ++k) MakeValueAttr(l->Attrs()[k]);
            }
        }
        // Trailing empty paragraphs go.
        TParagraph* last = chain.get();
        while (last->Next()) last = last->Next().get();
        // The first paragraph stays even when empty, since first refers to it and its lines are
        // still to be moved. Table cells and paragraphs with a page break end the trimming.
        while (last->Prev() != nullptr && !last->IsTableCell() && !last->HasFlag(kParPageBreak) &&
               ParagraphTextLength(*last) == 0) {
            TParagraph* prev = last->Prev();
            prev->Next().reset();
            last = prev;
        }

        // The text built so far, marker included, must become a line of target_ first, or the
        // value would end up in front of it.
        Flush();
        LinkLinesAfter(*target_, LastLineOf(*target_), std::move(first.FirstLine()));
        if (std::unique_ptr<TParagraph> rest = std::move(first.Next())) {
            rest->SetPrev(nullptr);
            TParagraph* tail = rest.get();
            int32_t added = 1;
            for (; tail->Next(); tail = tail->Next().get()) ++added;
            // Anchors are shifted once for each paragraph about to be linked in. With target_ at
            // index 2 and two paragraphs added, at is 3 and the shift runs twice.
            const int32_t at = IndexOf(target_) + 1;
            for (int32_t k = 0; k < added; ++k) text_.ShiftObjectAnchors(at, true);
            text_.LinkChainAfter(target_, std::move(rest));
            // The text after the field goes on in the value's last paragraph.
            tail->SetParFlags(tail->ParFlags() & ~kParPageBreak);
            // From here on Append and Flush build this paragraph, and Run reports it to its
            // caller.
            target_ = tail;
        }
    }

    // Objects and bookmarks keep their own Tag; for an object it is the record id that
    // FindTextObject needs. Other characters get the field's key.
    void MakeValueAttr(TAttr& attr) const {
        attr.Style.Include(TOneWrtStyle::afsAutomatic);
        attr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
        if (!attr.Style.Contains(TOneWrtStyle::afsIsObject) &&
            !attr.Style.Contains(TOneWrtStyle::afsBookmark))
            attr.Tag = request_.FieldKey;
    }

    // Joins the following paragraph when its text belongs to this one: while skipping, or
    // when it begins with an old value's automatic text.
    void JoinFollowingParagraph(TLine& lastOld) {
        if (keep_) return;
        TParagraph* next = target_->Next().get();
        if (next == nullptr || next->IsTableCell() || target_->IsTableCell()) return;
        bool join = skip_;
        if (!join) {
            // The first line with text decides by its first character. A value that had split one
            // paragraph into three is folded back this way, one paragraph for each call from Run.
            const TLine* l = next->FirstLine().get();
            while (l != nullptr && l->Length() == 0) l = l->Next().get();
            if (l != nullptr)
                join = l->HasAttrs() && IsAutomatic(l->Attrs()[0]);
            else
                join = IsAutomatic(next->EndAttr());
        }
        if (!join) return;
        // The lines are taken out before DeleteParagraph, so the text outlives its paragraph and
        // old_ owns it from now on.
        std::unique_ptr<TLine> lines = std::move(next->FirstLine());
        if (lines) {
            lines->SetPrev(&lastOld);
            lastOld.SetNext(std::move(lines));
        }
        // Objects anchored to the joined paragraph go with its text.
        text_.ShiftObjectAnchors(IndexOf(next), false);
        text_.DeleteParagraph(next);
    }

    static int32_t IndexOf(const TParagraph* par) {
        int32_t n = 0;
        for (const TParagraph* p = par->Prev(); p != nullptr; p = p->Prev()) ++n;
        return n;
    }

    // chars_ and attrs_ grow together; Flush relies on their equal length.
    void Append(char16_t c, const TAttr& attr) {
        chars_.push_back(c);
        attrs_.push_back(attr);
    }

    // Writes the characters built so far as a line at the end of the paragraph built.
    void Flush() {
        if (chars_.empty()) return;
        const int32_t n = static_cast<int32_t>(chars_.size());
        std::unique_ptr<TLine> line = text_.NewLine(n);
        std::copy(chars_.begin(), chars_.end(), line->Chars().begin());
        // Index n, just behind the text, holds the closing zero, and its attributes repeat those
        // of the last character.
        line->Chars()[n] = u'\0';
        if (line->HasAttrs()) {
            std::copy(attrs_.begin(), attrs_.end(), line->Attrs().begin());
            line->Attrs()[n] = attrs_.back();
        }
        line->SetLength(n);
        line->SetLineFlags(line->LineFlags() | kLineChanged);
        for (char16_t c : chars_) {
            if (c == kObjectChar) line->SetLineFlags(line->LineFlags() | kLineHoldsObject);
        }
        LinkLineAfter(*target_, LastLineOf(*target_), std::move(line));
        chars_.clear();
        attrs_.clear();
    }

    // Also runs after an exception, once the unwalked text has been copied. The old lines and
    // dropped objects go last, when the new lines are in place.
    void Finish() {
        Flush();
        // A paragraph whose text was all dropped gets an empty line, because MergeText takes a
        // paragraph without lines for plain-text mode and ends its walk.
        if (!target_->FirstLine()) {
            std::unique_ptr<TLine> line = text_.NewLine(0);
            if (line->HasAttrs()) line->Attrs()[0] = target_->EndAttr();
            LinkLineAfter(*target_, nullptr, std::move(line));
        }
        old_.reset();
        for (uint16_t id : droppedObjects_) {
            if (std::find(reusedObjects_.begin(), reusedObjects_.end(), id) == reusedObjects_.end())
                text_.DeleteTextObject(id);
        }
    }

    enum class ValueFormat : uint8_t { Plain, Rtf, Html };

    TRtRTFTextIo& text_;
    TParagraph* target_;  // the paragraph being built
    // Stays filled after the handler returns: MakeValueAttr still reads FieldKey from it when the
    // value is inserted.
    TRtMMInsertTextContents request_;
    std::unique_ptr<TLine> old_;
    std::u16string chars_;
    std::vector<TAttr> attrs_;
    TAttr mergeAttr_;
    // Not cleared again; Run turns it into its false answer.
    bool stopped_ = false;
    bool leaveOld_ = false;
    bool keep_ = false;
    bool skip_ = false;
    bool empty_ = false;
    bool inOldValue_ = false;  // within the old value of the field just handled
    bool stepCopied_ = false;  // the character being walked is copied
    uint16_t valueOptions_ = 0;
    ValueFormat valueFormat_ = ValueFormat::Plain;
    std::optional<std::string> pendingValue_;
    std::shared_ptr<TRtObjectBase> pendingObject_;
    uint16_t oldRecordId_ = 0;
    std::vector<uint16_t> droppedObjects_;
    std::vector<uint16_t> reusedObjects_;
};

// Lines left empty are dropped; every paragraph keeps one.
void DropEmptyLines(TRtRTFTextIo& text) {
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr;) {
            // Read before UnlinkLine takes l out of the paragraph.
            TLine* next = l->Next().get();
            // A zero character ends the line early: "ab", a zero and "c" with length 4 becomes
            // length 2.
            const auto end = std::find(l->Chars().begin(), l->Chars().begin() + l->Length(), u'\0');
            l->SetLength(static_cast<int32_t>(end - l->Chars().begin()));
            // Tested against the lines still left: of three empty lines the first two go, and the
            // third stays as the sole one.
            if (l->Length() == 0 && !(l == p->FirstLine().get() && next == nullptr)) {
                // An empty last line carries the paragraph's closing attributes at index 0; they
                // pass to the line before it, which becomes the last.
                if (l->HasAttrs() && next == nullptr && l->Prev() != nullptr &&
                    l->Prev()->HasAttrs())
                    l->Prev()->Attrs()[l->Prev()->Length()] = l->Attrs()[0];
                UnlinkLine(*p, l);
            }
            l = next;
        }
    }
}

}  // namespace

void TRtRTFTextIo::MergeText() {
    // A handler that calls MergeText during a merge returns here at once.
    if (mergeRunning_) return;
    mergeRunning_ = true;
    const bool wasMerging = merging_;
    merging_ = true;
    // Kept as a character position, because the merge replaces the lines. Text inserted before it
    // is not added to it.
    const int32_t cursorPos = GetCursorAbsPos();
    SetSelectionEnds({});
    // Runs on each way out, with no handler set and after an exception too. In a merge it comes
    // after DropEmptyLines, so the cursor and the pages are set on the final lines.
    platform::Finally done([&] {
        mergeRunning_ = false;
        merging_ = wasMerging;
        SetCursorCharPos(cursorPos);
        Paginate();
    });
    if (!onMailMergeGetText_) return;
    try {
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            if (!p->FirstLine() || !p->FirstLine()->HasAttrs()) break;  // plain-text mode
            if (!HasMergeContent(*p)) continue;
            p->MarkForFormat();
            if (!p->FirstLine()->Next() && p->FirstLine()->Length() == 0) continue;
            ParagraphMerge merge(*this, *p);
            // Run moves p to the last paragraph it built, so the loop goes on behind an inserted
            // value. A stop ends the walk and leaves the later paragraphs as they were.
            if (!merge.Run(p)) break;
        }
    } catch (...) {
        // The paragraphs merged before the exception keep their new text, so their empty lines are
        // tidied up before it goes on to the caller.
        DropEmptyLines(*this);
        throw;
    }
    DropEmptyLines(*this);
}

}  // namespace lks::richtext
