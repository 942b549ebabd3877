/*
 * Lends a header or footer chain to the owning text for editing and answers questions about the
 * chain while it is at home. Locking swaps the chain with the owner's body and saves selection and
 * cursor; unlocking reverses the swap.
 */
#include "richtext/document/special_text.h"

#include <cassert>

#include "richtext/document/engine_error.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {

TRtSpecialTextProperty::TRtSpecialTextProperty(TRtRTFText& owner) : owner_(&owner) {}

TRtSpecialTextProperty::~TRtSpecialTextProperty() {
    // Without this a locked owner would lose its body, which savedBody_ would destroy along with
    // this object.
    Unlock(kHFUnlocked);
}

void TRtSpecialTextProperty::SetLocked(uint8_t state) {
    if (state != kHFLocked) {
        Unlock(state);
        return;
    }
    assert(LockSound());
    if (state == lock_) return;
    TRtRTFText& text = *owner_;
    if (text.locked_) throw ERtEngineError("Editor is already locked!");
    lock_ = state;
    savedSelectionA_ = text.selection_.A;
    savedSelectionB_ = text.selection_.B;
    savedSelectionAFirst_ = text.selection_.AFirst;
    savedCursorPar_ = text.cursor_.Par;
    savedCursorLine_ = text.cursor_.Line;
    savedCursorPos_ = text.cursor_.Pos;
    if (!first_) first_ = text.NewStandaloneParagraph(kNewTextLineCapacity);
    // The body must be moved out first, since assigning to firstPar_ would destroy it. Moving the
    // pointer leaves the paragraphs where they are, so the saved cursor pointers still hold at
    // unlock.
    savedBody_ = std::move(text.firstPar_);
    text.firstPar_ = std::move(first_);
    text.selection_.A = {};
    text.selection_.B = {};
    text.cursor_.Par = text.firstPar_.get();
    text.cursor_.Line = text.cursor_.Par->FirstLine().get();
    text.cursor_.Pos = 0;
    text.locked_ = true;
}

void TRtSpecialTextProperty::Unlock(uint8_t state) noexcept {
    assert(LockSound());
    if (state == lock_) return;
    lock_ = state;
    TRtRTFText& text = *owner_;
    if (!text.locked_) return;
    first_ = std::move(text.firstPar_);
    text.firstPar_ = std::move(savedBody_);
    text.selection_.A = savedSelectionA_;
    text.selection_.B = savedSelectionB_;
    text.selection_.AFirst = savedSelectionAFirst_;
    text.cursor_.Par = savedCursorPar_;
    text.cursor_.Line = savedCursorLine_;
    text.cursor_.Pos = savedCursorPos_;
    text.locked_ = false;
}

void TRtSpecialTextProperty::CalcHeight() {
    assert(LockSound());
    height_ = 0;
    // A lone empty line therefore yields 0, not its line height.
    if (IsEmpty()) return;
    for (const TParagraph* p = first_.get(); p != nullptr; p = p->Next().get()) {
        if (p->HasFlag(kParCellHasLeft)) continue;  // a row counts with its first cell
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            height_ += l->Height();
        }
    }
}

bool TRtSpecialTextProperty::IsEmpty() const {
    assert(LockSound());
    // A chain lent to the owner also counts as empty, because first_ is null then. Two empty
    // paragraphs do not.
    const TParagraph* p = first_.get();
    return p == nullptr || (!p->Next() && p->FirstLine() && !p->FirstLine()->Next() &&
                            p->FirstLine()->Length() == 0);
}

void TRtSpecialTextProperty::ClearText() {
    if (first_) owner_->FreeParagraphChain(std::move(first_));
}

void TRtSpecialTextProperty::SetText(std::unique_ptr<TParagraph> first) {
    assert(LockSound());
    // Sends the old chain back through the owner before it is replaced. The text must be unlocked
    // here, as LockSound wants first_ null during a lock.
    ClearText();
    first_ = std::move(first);
}

}  // namespace lks::richtext
