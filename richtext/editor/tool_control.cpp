/*
 * Passes editor messages down a chain of tool controls linked by raw pointers. Each control also
 * records who points at it, so either end of a link can go away without leaving a dangling
 * pointer. A flag held during each forwarded call reveals a chain that leads back to itself.
 */
#include "richtext/editor/tool_control.h"

#include "platform/scope_guard.h"

namespace lks::richtext {

TRtToolControl::~TRtToolControl() {
    // The pointers are cleared directly because SetNextToolBar would erase from the list being
    // walked.
    for (TRtToolControl* r : referrers_) r->next_ = nullptr;
    SetNextToolBar(nullptr);
    if (editor_ != nullptr) editor_->ToolControlRemoved(*this);
}

void TRtToolControl::SetNextToolBar(TRtToolControl* next) {
    if (next_ != nullptr) std::erase(next_->referrers_, this);
    next_ = next;
    if (next_ != nullptr) next_->referrers_.push_back(this);
}

void TRtToolControl::ReportLoop() {
    // Cut before the callback runs, so the handler sees the chain already open.
    SetNextToolBar(nullptr);
    if (onChainLoop_) onChainLoop_(kChainLoopMessage);
}

// In a chain A, B, A, the second arrival at A finds the flag set, cuts A's link and returns false.
bool TRtToolControl::ForwardDown(const std::function<bool(TRtToolControl&)>& call) {
    if (reentry_) ReportLoop();
    reentry_ = true;
    const platform::Finally clear([this] { reentry_ = false; });
    if (next_ != nullptr && next_ != this) return call(*next_);
    return false;
}

void TRtToolControl::AttachEditor(TRtToolTarget* editor) {
    if (reentry_) {
        ReportLoop();
        return;
    }
    {
        reentry_ = true;
        const platform::Finally clear([this] { reentry_ = false; });
        LinkChildren(editor);
        editor_ = editor;
        if (next_ != nullptr && next_ != this) next_->AttachEditor(editor);
    }
    // Runs after the flag is cleared, so a handler may attach again without being taken for a
    // loop. Controls further down have already been notified.
    if (rtfEditChanged_) rtfEditChanged_(*this, editor);
    if (autoEnabling_) {
        SetControlEnabled(editor != nullptr);
        UpdateEnabled();
    }
}

void TRtToolControl::SetColorTable(const TColorTable* table) {
    colors_ = table;
    ForwardDown([table](TRtToolControl& next) {
        next.SetColorTable(table);
        return false;
    });
}

bool TRtToolControl::SelectButton(int id, int group, int number) {
    return ForwardDown([=](TRtToolControl& next) { return next.SelectButton(id, group, number); });
}

bool TRtToolControl::DeselectButton(int id, int group, int number) {
    return ForwardDown(
        [=](TRtToolControl& next) { return next.DeselectButton(id, group, number); });
}

bool TRtToolControl::EnableButton(int id, int group, int number, bool enable) {
    return ForwardDown(
        [=](TRtToolControl& next) { return next.EnableButton(id, group, number, enable); });
}

void TRtToolControl::UpdateComboValue(int kind, std::string_view text, int number) {
    ForwardDown([=](TRtToolControl& next) {
        next.UpdateComboValue(kind, text, number);
        return false;
    });
}

}  // namespace lks::richtext
