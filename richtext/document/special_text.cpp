#include "richtext/document/special_text.h"

#include "richtext/document/engine_error.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {

TRtSpecialTextProperty::TRtSpecialTextProperty(TRtRTFText& owner) : owner_(&owner) {}

TRtSpecialTextProperty::~TRtSpecialTextProperty() {
    SetLocked(kHFUnlocked);
}

void TRtSpecialTextProperty::SetLocked(uint8_t state) {
    if (state == lock_) return;
    TRtRTFText& text = *owner_;
    if (state == kHFLocked) {
        if (text.locked_) throw ERtEngineError("Editor is already locked!");
        lock_ = state;
        savedSelectionA_ = text.SelectionA;
        savedSelectionB_ = text.SelectionB;
        savedSelectionAFirst_ = text.SelectionAFirst;
        savedCursorPar_ = text.CursorPar;
        savedCursorLine_ = text.CursorLine;
        savedCursorPos_ = text.CursorPos;
        if (!first_) first_ = text.NewStandaloneParagraph(kNewTextLineCapacity);
        savedBody_ = std::move(text.firstPar_);
        text.firstPar_ = std::move(first_);
        text.SelectionA = {};
        text.SelectionB = {};
        text.CursorPar = text.firstPar_.get();
        text.CursorLine = text.CursorPar->FirstLine.get();
        text.CursorPos = 0;
        text.locked_ = true;
        return;
    }
    lock_ = state;
    if (!text.locked_) return;
    first_ = std::move(text.firstPar_);
    text.firstPar_ = std::move(savedBody_);
    text.SelectionA = savedSelectionA_;
    text.SelectionB = savedSelectionB_;
    text.SelectionAFirst = savedSelectionAFirst_;
    text.CursorPar = savedCursorPar_;
    text.CursorLine = savedCursorLine_;
    text.CursorPos = savedCursorPos_;
    text.locked_ = false;
}

void TRtSpecialTextProperty::CalcHeight() {
    Height = 0;
    if (IsEmpty()) return;
    for (const TParagraph* p = first_.get(); p != nullptr; p = p->Next.get()) {
        if (p->HasFlag(kParCellHasLeft)) continue;  // a row counts with its first cell
        for (const TLine* l = p->FirstLine.get(); l != nullptr; l = l->Next.get()) {
            Height += l->Height;
        }
    }
}

bool TRtSpecialTextProperty::IsEmpty() const {
    const TParagraph* p = first_.get();
    return p == nullptr ||
           (!p->Next && p->FirstLine && !p->FirstLine->Next && p->FirstLine->Length == 0);
}

void TRtSpecialTextProperty::ClearText() {
    if (first_) owner_->FreeParagraphChain(std::move(first_));
}

void TRtSpecialTextProperty::SetText(std::unique_ptr<TParagraph> first) {
    ClearText();
    first_ = std::move(first);
}

}  // namespace lks::richtext
