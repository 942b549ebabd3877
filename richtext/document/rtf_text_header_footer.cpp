/*
 * Keeps the document's header and footer texts in one list and picks the one that a page shows.
 * One text is edited at a time: its paragraph chain sits in firstPar_, while the body and the
 * other texts wait in their own stores. Switching moves the chain out and another in, so
 * editedText_ and editedHFRange_ must still describe the loaded chain when a switch starts.
 */
#include <algorithm>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

TRtSpecialTextProperty* TRtRTFText::AddHeaderFooter() {
    headerFooters_.push_back(std::make_unique<TRtSpecialTextProperty>(*this));
    // The list holds owning pointers, so this address survives later additions and ends when the
    // list is cleared.
    return headerFooters_.back().get();
}

TRtSpecialTextProperty* TRtRTFText::FindHeaderFooter(uint8_t range, bool isHeader) const {
    for (const auto& hf : headerFooters_) {
        if (hf->HFRange() == range && (hf->IsHeader() != 0) == isHeader) return hf.get();
    }
    return nullptr;
}

// A miss adds an entry, so a plain query belongs in FindHeaderFooter.
TRtSpecialTextProperty* TRtRTFText::GetHeaderFooter(uint8_t range, bool isHeader) {
    if (TRtSpecialTextProperty* hf = FindHeaderFooter(range, isHeader)) return hf;
    TRtSpecialTextProperty* hf = AddHeaderFooter();
    hf->SetHFRange(range);
    hf->SetIsHeader(isHeader ? 1 : 0);
    return hf;
}

TRtSpecialTextProperty* TRtRTFText::GetHeaderFooterText(int n) const {
    if (n < 0 || n >= GetHeaderFooterCount()) return nullptr;
    return headerFooters_[static_cast<size_t>(n)].get();
}

TRtSpecialTextProperty* TRtRTFText::FindHeaderFooterForPage(int page, bool isHeader,
                                                            bool isLastPage) {
    // A single page is both the first and the last: a last-page footer wins there. The
    // header is found as on any first page.
    if (page == 0 && !isHeader) {
        if (TRtSpecialTextProperty* last = FindHeaderFooter(hfLastPage, false)) {
            // Called for its side effect; the answer is dropped and lastPageIndex_ is read next.
            if (!pageCountValid_) IsLastPage(0);
            if (lastPageIndex_ <= 0) return last;
        }
    }
    const uint8_t special = page == 0 ? hfFirstPage : isLastPage ? hfLastPage : hfMiddlePages;
    if (TRtSpecialTextProperty* hf = FindHeaderFooter(special, isHeader)) return hf;
    // Pages count from 0 but parity follows the printed number: page 2 is the third page, hence
    // odd.
    const bool odd = (page + 1) % 2 == 1;
    if (TRtSpecialTextProperty* hf = FindHeaderFooter(odd ? hfOddPages : hfEvenPages, isHeader)) {
        return hf;
    }
    // The exact lookups have failed by now, so in effect this finds a text for all pages.
    for (const auto& hf : headerFooters_) {
        if ((hf->IsHeader() != 0) != isHeader) continue;
        const uint8_t r = hf->HFRange();
        if (r == hfAllPages || (r == hfOddPages && odd) || (r == hfEvenPages && !odd) ||
            (r == hfFirstPage && page == 0)) {
            return hf.get();
        }
    }
    return nullptr;
}

bool TRtRTFText::HasHeaderFooterText() const {
    return std::any_of(headerFooters_.begin(), headerFooters_.end(), [](const auto& hf) {
        return hf->HFRange() != hfNoContent && !hf->IsEmpty();
    });
}

void TRtRTFText::SelectEditedText(uint8_t kind) {
    // A locked header or footer holds the chains until it is unlocked.
    if (!options_.HasLayout || kind == editedText_ || locked_) return;
    for (auto& record : textObjects_) record.LayoutX = -1000;
    if (editedText_ != ooBody) {
        // The outgoing chain is filed under editedHFRange_; changing that range beforehand would
        // store it in the wrong text.
        GetHeaderFooter(editedHFRange_, editedText_ == ooHeader)->first_ = std::move(firstPar_);
    } else {
        bodyFirst_ = std::move(firstPar_);
        // Moving the chain's owner leaves its paragraphs where they are, so these pointers still
        // fit when the body returns.
        bodyCursorPar_ = cursor_.Par;
        bodyCursorLine_ = cursor_.Line;
        bodyCursorPos_ = cursor_.Pos;
    }
    if (kind == ooBody) {
        firstPar_ = std::move(bodyFirst_);
        cursor_.Par = bodyCursorPar_;
        cursor_.Line = bodyCursorLine_;
        cursor_.Pos = bodyCursorPos_;
        editedText_ = ooBody;
        return;
    }
    selection_.A = {};
    selection_.B = {};
    TRtSpecialTextProperty* hf = GetHeaderFooter(editedHFRange_, kind == ooHeader);
    // A new text needs one paragraph, because the cursor setup below dereferences the first one
    // and its line.
    if (!hf->first_) hf->first_ = NewStandaloneParagraph(kNewTextLineCapacity);
    firstPar_ = std::move(hf->first_);
    cursor_.Par = firstPar_.get();
    cursor_.Line = cursor_.Par->FirstLine().get();
    cursor_.Pos = 0;
    editedText_ = kind;
    for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) p->MarkForFormat();
    FormatText(1);
}

// The switch is refused while locked_ is set, so the header or footer can still be loaded
// afterwards.
void TRtRTFText::LeaveHeaderFooterEditing() {
    if (editedText_ != ooBody) SelectEditedText(ooBody);
}

void TRtRTFText::FreeHeaderFooterTexts() {
    // Unlocking first gives a locked text's body back.
    for (auto& hf : headerFooters_) hf->SetLocked(kHFUnlocked);
    headerFooters_.clear();
}

}  // namespace lks::richtext
