/*
 * Ties an editor's RTF text to the controls around it: tool bar, rulers, outside scroll bars, the
 * find dialog and the file dialogs. Tool commands arrive in ExecuteToolCommand and
 * ApplyToolSelection and change the text between BeginChange and DoChange; the new state flows
 * back to the buttons through UpdateAttrDisplay and the callbacks set in WireAttributes. Caret
 * moves and changes only post a refresh, so a burst of them costs one. The button states are
 * mirrored in down_ and disabled_, which can be asked without a tool bar. File commands leave
 * their outcome in ioResult_, and clearing the document after a save depends on it.
 */
#include "richtext/editor/qt/rich_text.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <filesystem>
#include <vector>

#include "platform/dialogs.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/scope_guard.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/par_props.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/text_finder.h"
#include "richtext/document/undo_step.h"
#include "richtext/editor/qt/find_replace_dialog.h"
#include "richtext/editor/qt/ruler.h"

namespace lks::richtext {

namespace {

using S = TOneWrtStyle;

// This is 2^28 - 1. SelectAll passes it as the length, so it need not measure the text first.
constexpr int kSelectAllLength = 268435455;
// Modes given to ApplyAttrTo in place of a field mask. ChangeStyles adds or removes just the
// styles set in the attribute, while the plain text command sends an empty attribute with
// kAllStyles.
constexpr uint32_t kAddStyles = 0x040;
constexpr uint32_t kAllStyles = 0x080;
constexpr uint32_t kRemoveStyles = 0x400;

// The character styles of group 256 by command number (0: none).
S StyleOfCommand(int number, bool& known) {
    // The caller must test known before it uses the result, because an unknown number also returns
    // a style. Number 1, the plain text command, is unknown here and has a branch of its own in
    // ExecuteToolCommand.
    known = true;
    switch (number) {
        case 2:
            return S::afsBold;
        case 3:
            return S::afsItalic;
        case 4:
            return S::afsUnderline;
        case 5:
            return S::afsHyperLink;
        case 6:
            return S::afsStrikeOut;
        case 7:
            return S::afsSuper;
        case 8:
            return S::afsSub;
        case 9:
            return S::afsHidden;
        case 10:
            return S::afsIsRTFCode;
        case 11:
            return S::afsProtected;
        default:
            known = false;
            return S::afsBold;
    }
}

std::string UpperText(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int FilterIndexOf(const std::string& format) {
    const std::string f = UpperText(format);
    // An unknown or empty format counts as 1, which SaveAsDialog turns into the extension .RTF.
    // The comparison ignores case, so "html" gives 2.
    return f == "HTML" ? 2 : f == "ANSI" ? 3 : 1;
}

}  // namespace

// The editor that last ran UpdateLinkedControls, which happens on focus and after a load. It is
// not owned; the destructor resets it so that it cannot point to an editor that is gone.
TRtCustomRichText* TRtCustomRichText::lastFocused_ = nullptr;

// The attribute control works on the text held by the base class, so it can only be built once the
// base exists. WireAttributes comes last because its callbacks reach through attrs_.
TRtCustomRichText::TRtCustomRichText(QWidget* parent)
    : TRtCustomRtfEdit(parent),
      attrs_(std::make_unique<TRtSetModeControl>(RtfText())),
      finder_(std::make_unique<TRtTextFinder>()) {
    RtfText().Header().Fonts().AddFontName("Arial");
    WireAttributes();
}

TRtCustomRichText::~TRtCustomRichText() {
    if (lastFocused_ == this) lastFocused_ = nullptr;
    // The find dialog is a child of the top-level window and can outlive this editor. Its
    // callbacks capture this, so they must be taken out here.
    if (findDialog_ != nullptr) {
        findDialog_->SetOnFind(nullptr);
        findDialog_->SetOnReplace(nullptr);
    }
    // A tool bar can serve several editors in turn. It is detached only while it is still linked
    // to this one; otherwise the editor that took it over would lose it. The colour table goes
    // too, as it belongs to this editor's text.
    if (toolBar_ != nullptr && toolBar_->LinkedEditor() == this) {
        toolBar_->AttachEditor(nullptr);
        toolBar_->SetColorTable(nullptr);
    }
}

platform::Dialogs& TRtCustomRichText::Dialogs() {
    // Without dialogs given from outside, Qt ones are built on first use and owned here. dialogs_
    // points to whichever set is in use and owns nothing itself.
    if (dialogs_ == nullptr) {
        ownDialogs_ = std::make_unique<platform::QtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    return *dialogs_;
}

void TRtCustomRichText::ShowMessage(const std::string& text) {
    Dialogs().ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, text.substr(0, 255)});
}

// ------------------------------------------------------------------ links and refresh

void TRtCustomRichText::WireAttributes() {
    // Connects the attribute control, the text and the view to the refresh of the buttons. The
    // callbacks capture this and are kept by objects that belong to this editor.
    TRtSetModeControl& a = *attrs_;
    a.SetShowParagraph([this] {
        // NoDisplay holds back the buttons only; the outside handler is still told about the
        // change.
        if (!attrs_->NoDisplay()) ShowParagraphButtons();
        if (onParagraphAttrChange_) onParagraphAttrChange_(*this, *attrs_);
    });
    a.SetShowPosition([this] {
        if (!attrs_->NoDisplay()) ShowPositionButtons();
    });
    a.SetShowCharacter([this] {
        if (!attrs_->NoDisplay()) ShowCharacterButtons();
        if (onCharacterAttrChange_) onCharacterAttrChange_(*this, *attrs_);
    });
    a.SetTabStopWriter([this](int32_t twips, uint8_t kind, bool remove) {
        // The attribute control leaves tab stops to this callback. False tells it that nothing was
        // set, either because the document may not be changed or because SetTabStop refused.
        if (!BeginChange()) return false;
        const bool done = SetTabStop(twips, kind, remove);
        DoChange();
        return done;
    });
    a.SetAfterApply([this] {
        Reformat();
        update();
    });
    // The handler already installed is kept and called first. Replacing it outright would cut off
    // whoever set it before this point.
    auto caretMoved = std::move(RtfText().InputNotify().OnCaretPosition);
    RtfText().InputNotify().OnCaretPosition = [this, caretMoved] {
        if (caretMoved) caretMoved();
        ScheduleRefresh();
    };
    SetEditStateEvent(
        [this](bool selection, bool clipboard) { DoEditState(selection, clipboard); });
    connect(this, &TextPaintView::UpdatesArrived, this, [this](uint32_t) { ScheduleRefresh(); });
}

void TRtCustomRichText::ScheduleRefresh() {
    // The zero timer fires once control is back in the event loop, so ten caret moves within one
    // event lead to a single refresh. The timer is bound to this and does not fire after the
    // editor is destroyed.
    if (refreshPosted_) return;
    refreshPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh runs, so that a request made during it posts a new one
        // instead of being lost.
        refreshPosted_ = false;
        UpdateAttrDisplay();
    });
}

void TRtCustomRichText::SetRtToolBar(TRtToolControl* toolBar) {
    if (toolBar_ == toolBar) return;
    // The old bar may have been attached to another editor since; in that case it is left alone.
    if (toolBar_ != nullptr && toolBar_->LinkedEditor() == this) toolBar_->AttachEditor(nullptr);
    toolBar_ = toolBar;
    if (toolBar_ != nullptr) {
        toolBar_->AttachEditor(this);
        toolBar_->SetColorTable(&RtfText().Header().ColorTable());
        // The attributes themselves have not changed, but the new bar has not been given their
        // values yet, so a full refresh is forced.
        attrs_->ForceRefresh();
        UpdateAttrDisplay();
    }
}

void TRtCustomRichText::ToolControlRemoved(const TRtToolControl& control) {
    // Only the pointer is dropped and no call goes back into the control. SetRtToolBar(nullptr)
    // would call AttachEditor on it, which a control on its way out should not have to answer.
    if (toolBar_ == &control) toolBar_ = nullptr;
}

void TRtCustomRichText::UpdateLinkedControls() {
    // Takes over the controls that several editors may share: tool bar, find dialog and rulers are
    // pointed at this editor again. It runs whenever the editor gains focus, so each call must be
    // harmless when the links are already in place.
    lastFocused_ = this;
    attrs_->ForceRefresh();
    if (toolBar_ != nullptr) {
        toolBar_->AttachEditor(this);
        toolBar_->SetColorTable(&RtfText().Header().ColorTable());
    }
    UpdateAttrDisplay();
    if (findDialog_ != nullptr) {
        findDialog_->SetOnFind([this](const TRtFindRequest& r) { SearchText(r); });
        findDialog_->SetOnReplace([this](const TRtFindRequest& r) { ReplaceText(r); });
    }
    if (ruler_ != nullptr) ruler_->SetEditor(this);
    if (vertRuler_ != nullptr) {
        vertRuler_->SetEditor(this);
        UpdateVertRuler();
    }
}

// ------------------------------------------------------------------ rulers and outside bars

void TRtCustomRichText::SetRtRuler(TRtCustomRuler* ruler) {
    if (ruler_ == ruler) return;
    // As with the tool bar, a ruler that another editor has taken over meanwhile is not detached.
    if (ruler_ != nullptr && ruler_->Editor() == this) ruler_->SetEditor(nullptr);
    ruler_ = ruler;
    if (ruler_ != nullptr) ruler_->SetEditor(this);
}

void TRtCustomRichText::SetRtVertRuler(TRtCustomRuler* ruler) {
    if (vertRuler_ == ruler) return;
    if (vertRuler_ != nullptr && vertRuler_->Editor() == this) vertRuler_->SetEditor(nullptr);
    vertRuler_ = ruler;
    if (vertRuler_ == nullptr) return;
    vertRuler_->SetEditor(this);
    UpdateVertRuler();
}

void TRtCustomRichText::UpdateVertRuler() {
    if (vertRuler_ == nullptr) return;
    // In the two layout modes the ruler covers the page that holds the caret: a page with top 100
    // and height 800 gives the range 100 to 900. In other modes there is no page to follow, and
    // the ruler covers the height of the widget.
    if (LayoutMode() == TRtLayoutMode::rtlayLayout ||
        LayoutMode() == TRtLayoutMode::rtlayFullLayout) {
        const PageBand band = GetCaretPageTop();
        vertRuler_->SetRange(band.Top, band.Top + band.Height);
    } else {
        vertRuler_->SetRange(0, height());
    }
}

void TRtCustomRichText::SetExternVerScrollBar(QScrollBar* bar) {
    if (externVert_ == bar) return;
    // Without this the old bar would go on scrolling the text after it was replaced.
    if (externVert_ != nullptr) disconnect(externVert_, nullptr, this, nullptr);
    externVert_ = bar;
    if (bar == nullptr) return;
    // A provisional range, in force until UpdateVertScrollBar has a real one to put in its place.
    bar->setRange(0, 10000);
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        // Setting the bar from UpdateVertScrollBar emits valueChanged as well. The flag stops that
        // signal from being taken for a move by the user and scrolling the text again.
        if (updatingExternBars_) return;
        // The bar counts in steps of 2 to the power of Shift, which keeps long documents within
        // its range. With a Shift of 2, bar value 50 means screen position 200, which is then
        // converted to layout units.
        RtfText().VertScrollCommand(sbThumbPosition,
                                    RtfText().ScreenToLayout(value << VertScroll().Shift));
        // The bar takes the place the text stopped at; the ruler follows.
        UpdateVertScrollBar();
        update();
    });
    UpdateVertScrollBar();
}

void TRtCustomRichText::SetExternHorScrollBar(QScrollBar* bar) {
    if (externHorz_ == bar) return;
    if (externHorz_ != nullptr) disconnect(externHorz_, nullptr, this, nullptr);
    externHorz_ = bar;
    if (bar == nullptr) return;
    bar->setRange(0, 10000);
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (updatingExternBars_) return;
        RtfText().HorzScrollCommand(sbThumbPosition, RtfText().ScreenToLayout(value));
        // The text may stop short of the place asked for, so the bar is set again from where the
        // text really is.
        UpdateHorzScrollBar();
        update();
    });
    UpdateHorzScrollBar();
}

void TRtCustomRichText::UpdateVertScrollBar() {
    // The base class must go first: the outside bar copies the range, page, step and value that it
    // works out.
    TRtCustomRtfEdit::UpdateVertScrollBar();
    if (externVert_ != nullptr && VertScroll().Range >= 0) {
        // Lowers the flag on leaving the block, even by an exception. A flag left raised would
        // make the outside bar dead to the user.
        const platform::Finally done([this] { updatingExternBars_ = false; });
        updatingExternBars_ = true;
        externVert_->setRange(0, VertScroll().Range);
        externVert_->setSingleStep(VerticalBar().singleStep());
        externVert_->setPageStep(VertScroll().Page);
        // The value is held to the range just set, as the inner bar may stand beyond it.
        externVert_->setValue(std::min(VerticalBar().value(), VertScroll().Range));
    }
    // Runs with or without an outside bar, because scrolling moves the caret's page and the ruler
    // must follow it.
    UpdateVertRuler();
}

void TRtCustomRichText::UpdateHorzScrollBar() {
    TRtCustomRtfEdit::UpdateHorzScrollBar();
    if (externHorz_ == nullptr || HorizontalBar().maximum() < 0) return;
    const platform::Finally done([this] { updatingExternBars_ = false; });
    updatingExternBars_ = true;
    externHorz_->setRange(0, HorizontalBar().maximum());
    externHorz_->setSingleStep(16);
    // The client width can be 0 before the widget has been laid out; the page step stays at least
    // 1.
    externHorz_->setPageStep(std::max(1, RtfText().ClientWidth()));
    externHorz_->setValue(HorizontalBar().value());
}

void TRtCustomRichText::SetHighLightColor(platform::Color color) {
    RtfText().SetHighLightColor(color);
    update();
}

void TRtCustomRichText::SetHighLightTextColor(platform::Color color) {
    RtfText().SetHighLightTextColor(color);
    update();
}

void TRtCustomRichText::FollowCaretAttrAfresh() {
    // No caret stands at offset -1, so the next comparison in FollowCaretAttr fails and the
    // attribute is taken again even though the caret has not moved.
    lastCaret_ = {nullptr, -1};
    UpdateAttrDisplay();
}

void TRtCustomRichText::FollowCaretAttr() {
    // A caret that moved takes the attribute of the character before it (at a line's start
    // the one after it) as the insert attribute, so the tools show what typing will give.
    TRtRTFTextInput& t = RtfText();
    const TextPosition& cur = t.Cursor();
    // The place is counted from the start of the paragraph, not of the line, so that it survives a
    // reformat that breaks the lines elsewhere. With the caret at 4 in the third line, after lines
    // of 30 and 28 characters, the offset is 62.
    int32_t offset = cur.Pos;
    if (cur.Par != nullptr)
        for (const TLine* l = cur.Par->FirstLine().get(); l != nullptr && l != cur.Line;
             l = l->Next().get())
            offset += l->Length();
    const std::pair<const TParagraph*, int32_t> place{cur.Par, offset};
    // Leaving early for an unmoved caret matters for more than speed. A style chosen without a
    // selection lives only in the insert attribute, and the refresh that follows would overwrite
    // it with that of the neighbouring character.
    if (place == lastCaret_) return;
    lastCaret_ = place;
    if (cur.Line == nullptr || TextBuilding()) return;
    const TLine& line = *cur.Line;
    if (!line.HasAttrs()) return;
    TAttr& attr = t.CurrentAttr();
    if (line.Length() > 0) {
        // Position 5 reads the attribute at index 4, the character before the caret. Position 0
        // would give -1 and is clamped to 0, the character after it.
        const int32_t i = std::clamp(cur.Pos - 1, 0, line.Length() - 1);
        attr = line.Attrs()[static_cast<std::size_t>(i)];
    } else if (cur.Par != nullptr) {
        // An empty line has no character to take from, so the attribute of the paragraph end
        // applies.
        attr = cur.Par->EndAttr();
    } else {
        return;
    }
    // Text typed after a merge field is the letter's own, not more of the field.
    if (attr.Style.Contains(TOneWrtStyle::afsIsInsertpoint) ||
        attr.Style.Contains(TOneWrtStyle::afsAutomatic)) {
        attr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
        attr.Style.Exclude(TOneWrtStyle::afsAutomatic);
        attr.Tag = 0;
    }
}

void TRtCustomRichText::UpdateAttrDisplay() {
    // While the text is being built its paragraphs and lines are incomplete, so nothing is read
    // from them.
    if (TextBuilding()) return;
    // Must come before the attribute control is refreshed, so that the control shows the insert
    // attribute of the new caret place and not of the one before.
    FollowCaretAttr();
    ShowZoomButtons();
    attrs_->RefreshCharacter();
    attrs_->RefreshParagraph();
    // Qt may hand back no data object; that counts as an empty clipboard.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    DoEditState(RtfText().HasSelection(), data != nullptr && !data->formats().isEmpty());
}

void TRtCustomRichText::focusInEvent(QFocusEvent* event) {
    TRtCustomRtfEdit::focusInEvent(event);
    UpdateLinkedControls();
}

void TRtCustomRichText::SetZooming(int32_t percent) {
    // The zoom before and after is compared, rather than the percentage asked for, because the
    // base class decides what is really set.
    const int32_t before = Zooming();
    TRtCustomRtfEdit::SetZooming(percent);
    if (Zooming() != before) ShowZoomButtons();
}

void TRtCustomRichText::DoChange() {
    TRtCustomRtfEdit::DoChange();
    // Posted and not run at once, since commands often call DoChange several times before they are
    // finished.
    ScheduleRefresh();
}

// ------------------------------------------------------------------ button states

void TRtCustomRichText::SetButtonEnabled(int group, int number, bool enable) {
    // The group value divided by 256 picks one of 16 slots: 256 is slot 1, 512 is slot 2. Within a
    // slot, bit n belongs to button n, so a button number must stay below 32. A number of 0 or
    // less addresses the group as a whole and sets or clears the mask of buttons 0 to 15.
    const auto g = static_cast<std::size_t>((group / 256) & 15);
    if (number <= 0)
        disabled_[g] = enable ? 0 : 0xFFFF;
    else if (enable)
        disabled_[g] &= ~(uint32_t{1} << number);
    else
        disabled_[g] |= uint32_t{1} << number;
    if (toolBar_ != nullptr) toolBar_->EnableButton(0, group, number, enable);
}

void TRtCustomRichText::SetButtonDown(int group, int number, bool down) {
    // The bar is told first, if there is one, and the mirror is updated in any case. ButtonDown
    // therefore answers from down_ alone and needs no bar.
    if (toolBar_ != nullptr) {
        if (down)
            toolBar_->SelectButton(0, group, number);
        else
            toolBar_->DeselectButton(0, group, number);
    }
    const auto g = static_cast<std::size_t>((group / 256) & 15);
    if (down)
        down_[g] |= uint32_t{1} << number;
    else
        down_[g] &= ~(uint32_t{1} << number);
}

bool TRtCustomRichText::ButtonDown(int group, int number) const {
    return (down_[static_cast<std::size_t>((group / 256) & 15)] & (uint32_t{1} << number)) != 0;
}

bool TRtCustomRichText::ButtonDisabled(int group, int number) const {
    return (disabled_[static_cast<std::size_t>((group / 256) & 15)] & (uint32_t{1} << number)) != 0;
}

void TRtCustomRichText::ShowZoomButtons() {
    // The two automatic zooms exclude each other, so at most one of these buttons is down; with
    // automatic zoom off both are up.
    SetButtonDown(kToolView, 3, AutoZoom() == TRtAutoZoom::rtAutoZoomWidth);
    SetButtonDown(kToolView, 4, AutoZoom() == TRtAutoZoom::rtAutoZoomFullPage);
}

void TRtCustomRichText::ShowParagraphButtons() {
    const TRtSetModeControl& a = *attrs_;
    SetButtonDown(kToolParagraph, 1, a.ParProtect());
    SetButtonDown(kToolParagraph, 2, a.ParKeep());
    // Button numbers do not follow the order of the alignments: 1 is left, 2 right, 3 block and 4
    // center. The map in ExecuteToolCommand is the reverse of this and must be changed together
    // with it.
    switch (a.Alignment()) {
        case TParAlign::paralLeft:
            SetButtonDown(kToolAlign, 1, true);
            break;
        case TParAlign::paralCenter:
            SetButtonDown(kToolAlign, 4, true);
            break;
        case TParAlign::paralRight:
            SetButtonDown(kToolAlign, 2, true);
            break;
        case TParAlign::paralBlock:
            SetButtonDown(kToolAlign, 3, true);
            break;
    }
    // The bullet button and the numbering button are never down together. Any other number style
    // counts as numbering, and so does an outline level without a style.
    if (a.NumberStyle() != 0 && a.OutlineStyle() == TRtNumberStyle::wp_bullet) {
        SetButtonDown(kToolOutline, 1, true);
        SetButtonDown(kToolOutline, 2, false);
    } else {
        SetButtonDown(kToolOutline, 1, false);
        SetButtonDown(kToolOutline, 2, a.NumberStyle() != 0 || a.OutlineLevel() != 0);
    }
    // The border buttons describe a single paragraph. While paragraphs are marked they keep their
    // last state.
    if (RtfText().MarkCount() == 0) {
        const uint16_t f = a.Border().Flags;
        // A side counts only when the flags also contain kBorderPresent; a side bit without it is
        // no visible border. For the box, the present bit and all four side bits must be set at
        // once.
        const auto all = [f](uint16_t bits) {
            return (f & (kBorderPresent | bits)) == (kBorderPresent | bits);
        };
        SetButtonDown(kToolTable, 3, all(kBorderLeft));
        SetButtonDown(kToolTable, 4, all(kBorderTop));
        SetButtonDown(kToolTable, 6, all(kBorderRight));
        SetButtonDown(kToolTable, 5, all(kBorderBottom));
        const bool box = all(kBorderTop | kBorderBottom | kBorderLeft | kBorderRight);
        SetButtonDown(kToolTable, 16, box);
        SetButtonDown(kToolTable, 17, box);
    }
    if (toolBar_ != nullptr) {
        toolBar_->UpdateComboValue(selParColor, {}, a.ParColor());
        const TParAlign al = a.Alignment();
        // The list has its own order: 0 left, 1 center, 2 right, 3 block. It differs from the
        // button numbers above.
        toolBar_->UpdateComboValue(selParAlignment, {},
                                   al == TParAlign::paralBlock    ? 3
                                   : al == TParAlign::paralRight  ? 2
                                   : al == TParAlign::paralCenter ? 1
                                                                  : 0);
    }
}

void TRtCustomRichText::ShowPositionButtons() {
    const bool inCell = TableCellAtCaret();
    // A new table is offered only outside a table; the row, column and cell commands need the
    // caret in a cell.
    SetButtonEnabled(kToolTable, 1, !inCell);
    for (int n : {7, 8, 9, 10, 11, 12, 14, 15, 16}) SetButtonEnabled(kToolTable, n, inCell);
}

void TRtCustomRichText::ShowCharacterButtons() {
    const TRtSetModeControl& a = *attrs_;
    const TWrtStyle st = a.ShownAttr().Style;
    const std::pair<int, S> shown[] = {
        {2, S::afsBold},      {3, S::afsItalic}, {4, S::afsUnderline}, {5, S::afsHyperLink},
        {6, S::afsStrikeOut}, {7, S::afsSuper},  {8, S::afsSub},       {11, S::afsProtected}};
    for (const auto& [number, style] : shown) SetButtonDown(kToolStyle, number, st.Contains(style));
    // Remembered because command 9 works as a switch and decides by this field whether to hide or
    // to show the text.
    hiddenStyle_ = st.Contains(S::afsHidden);
    SetButtonDown(kToolStyle, 9, hiddenStyle_);
    bool anyAbsent = false;
    for (S s : {S::afsBold, S::afsItalic, S::afsHyperLink, S::afsSuper, S::afsSub, S::afsProtected,
                S::afsUnderline, S::afsStrikeOut, S::afsHidden})
        if (!st.Contains(s)) anyAbsent = true;
    SetButtonDown(kToolStyle, 1, !RtfText().HasSelection() && anyAbsent);
    if (toolBar_ != nullptr) {
        toolBar_->UpdateComboValue(selFontName, a.FontName(), 0);
        toolBar_->UpdateComboValue(selFontSize, {}, a.Size());
        toolBar_->UpdateComboValue(selTextColor, {}, a.Color());
        toolBar_->UpdateComboValue(selBackColor, {}, a.BKColor());
    }
}

void TRtCustomRichText::DoEditState(bool selection, bool clipboard) {
    // Passed on even without a tool bar, since the attribute control needs to know whether it
    // describes a selection or the caret.
    attrs_->SetSelectionFlag(selection);
    if (toolBar_ == nullptr) return;
    SetButtonEnabled(kToolEdit, 3, clipboard);
    SetButtonEnabled(kToolEdit, 2, selection);
    SetButtonEnabled(kToolEdit, 5, selection);
    SetButtonEnabled(kToolEdit, 1, selection);
    bool all = false;
    if (selection) {
        const TextSelection& s = RtfText().Selection();
        const TRtRTFTextInput& t = RtfText();
        // The ends of a selection are ordered by how it was made, so A may lie behind B. Both are
        // turned into absolute positions and sorted with min and max below.
        const int32_t a = t.GetPositionInfo(s.A.Par, s.A.Line, s.A.Pos).AbsolutePos;
        const int32_t b = t.GetPositionInfo(s.B.Par, s.B.Line, s.B.Pos).AbsolutePos;
        const int32_t total = t.GetPositionInfo(nullptr, nullptr, 0).AbsolutePos;
        // The last position is not required: with a total of 120, a selection from 0 to 119 counts
        // as the whole text, one from 0 to 118 does not.
        all = std::min(a, b) == 0 && std::max(a, b) >= total - 1;
    }
    SetButtonDown(kToolEdit, 4, all);
}

// ------------------------------------------------------------------ tool commands

void TRtCustomRichText::ChangeStyles(bool include, TWrtStyle styles) {
    // When the document may not be changed, nothing happens here and the button is put right by
    // the refresh at the end of ExecuteToolCommand.
    if (!BeginChange()) return;
    TAttr attr;
    attr.Style = styles;
    // The attribute is empty but for its styles, and the mode limits the change to them, so font,
    // size and colours in the range stay as they are.
    RtfText().ApplyAttrTo(attr, include ? kAddStyles : kRemoveStyles);
    Reformat();
    DoChange();
}

void TRtCustomRichText::ExecuteToolCommand(const void* sender, uint8_t& kind, std::string_view,
                                           int group, int number, int) {
    // kind is both input and answer: it is set to 0 once a command has been dealt with, and a
    // caller passing 0 gets nothing done.
    if (kind == 0 || TextBuilding()) return;
    const auto g = static_cast<std::size_t>((group / 256) & 15);
    // A clicked button has already changed its look, so the mirror is flipped to match before the
    // command runs. One-shot commands raise their button again through popUp.
    down_[g] ^= uint32_t{1} << (number & 31);
    // Table buttons run the same command whether they go down or come up. The direction survives
    // only in this value, 1 for down and 2 for up, which RunTableCommand passes to the chosen side
    // while the other sides get 0.
    int borderValue = 2;
    if (group == kToolTable) {
        borderValue = kind == selIconDown ? 1 : 2;
        kind = selIconDown;
    }
    const auto consume = [&kind] { kind = 0; };
    const auto popUp = [&] { SetButtonDown(group, number, false); };
    // Brackets a change that has no guard of its own at this level. If BeginChange refuses,
    // neither the change nor its notice takes place.
    const auto change = [this](const std::function<void()>& run) {
        if (!BeginChange()) return;
        run();
        DoChange();
    };
    if (kind == selIconDown) {
        switch (group) {
            case kToolStyle: {
                if (number == 1) {
                    if (BeginChange()) {
                        RtfText().ApplyAttrTo(TAttr{}, kAllStyles);
                        Reformat();
                        DoChange();
                    }
                } else if (number == 7 || number == 8) {
                    // Superscript and subscript exclude each other. The other button is raised and
                    // its style removed before the new one is added, and both steps share one
                    // BeginChange and DoChange.
                    SetButtonDown(kToolStyle, number == 7 ? 8 : 7, false);
                    if (BeginChange()) {
                        TAttr other;
                        other.Style.Include(number == 7 ? S::afsSub : S::afsSuper);
                        RtfText().ApplyAttrTo(other, kRemoveStyles);
                        TAttr added;
                        added.Style.Include(number == 7 ? S::afsSuper : S::afsSub);
                        RtfText().ApplyAttrTo(added, kAddStyles);
                        Reformat();
                        DoChange();
                    }
                } else if (number == 9) {
                    // Decided by the state last shown and not by the button, so a down event can
                    // also make hidden text visible again.
                    ChangeStyles(!hiddenStyle_, TWrtStyle{S::afsHidden});
                    hiddenStyle_ = !hiddenStyle_;
                } else {
                    bool known = false;
                    const S style = StyleOfCommand(number, known);
                    if (known) ChangeStyles(true, TWrtStyle{style});
                }
                consume();
                break;
            }
            case kToolAlign: {
                // Indexed by button number, which starts at 1; the entry at 0 only fills the gap.
                // Button 3 gives block and button 4 center.
                const TParAlign map[] = {TParAlign::paralLeft, TParAlign::paralLeft,
                                         TParAlign::paralRight, TParAlign::paralBlock,
                                         TParAlign::paralCenter};
                if (number >= 1 && number <= 4) change([&] { SetAlignment(map[number]); });
                break;
            }
            case kToolEdit:
                switch (number) {
                    case 1:
                        CopyToClipboard();
                        popUp();
                        consume();
                        break;
                    case 2:
                        CutToClipboard();
                        popUp();
                        consume();
                        break;
                    case 3:
                        PasteFromClipboard();
                        popUp();
                        consume();
                        break;
                    case 4:
                        SelectAll();
                        consume();
                        break;
                    case 5:
                        HideSelection();
                        consume();
                        break;
                    case 6:
                        FindDialog();
                        popUp();
                        break;
                    case 7:
                        // In a read-only editor the command does nothing, but the button is still
                        // raised.
                        if (!GetReadOnly()) ReplaceDialog();
                        popUp();
                        break;
                    case 8:
                        if (!GetReadOnly() && startSpellCheck_) startSpellCheck_();
                        popUp();
                        break;
                    case 9:
                        // As the menu's Undo: the change marks the document modified.
                        Undo();
                        popUp();
                        break;
                    case 10:
                        popUp();
                        break;
                    default:
                        break;
                }
                break;
            case kToolFile:
                switch (number) {
                    case 2:
                        // Goes on if there was nothing to save, the user declined or the save
                        // succeeded. Cancelling or a failed save keeps the document and leaves
                        // kind unconsumed.
                        if (AskSaveChanges()) {
                            ClearDocument();
                            popUp();
                            consume();
                        }
                        break;
                    case 3:
                        OpenDialog();
                        popUp();
                        consume();
                        break;
                    case 4:
                        SaveAsDialog();
                        popUp();
                        consume();
                        break;
                    case 5:
                        SaveDocument();
                        // The document is cleared only after a save that worked. If the user backs
                        // out of the file dialog or the write fails, the text stays in the editor.
                        if (ioResult_ == kIoOk) ClearDocument();
                        popUp();
                        consume();
                        break;
                    default:
                        break;
                }
                break;
            case kToolView:
                switch (number) {
                    case 1:
                        if (printDialogRunner_) printDialogRunner_();
                        popUp();
                        consume();
                        break;
                    case 2:
                        if (printerSetupDialog_) printerSetupDialog_();
                        popUp();
                        consume();
                        break;
                    case 3:
                        // Pressing the active mode again switches it off. There is no popUp here:
                        // the button stays as a sign of the mode and is set by ShowZoomButtons.
                        SetAutoZoom(AutoZoom() == TRtAutoZoom::rtAutoZoomWidth
                                        ? TRtAutoZoom::rtAutoZoomOff
                                        : TRtAutoZoom::rtAutoZoomWidth);
                        break;
                    case 4:
                        SetAutoZoom(AutoZoom() == TRtAutoZoom::rtAutoZoomFullPage
                                        ? TRtAutoZoom::rtAutoZoomOff
                                        : TRtAutoZoom::rtAutoZoomFullPage);
                        break;
                    case 5:
                        // Steps of 20 with a ceiling of 1000: 970 becomes 990, while 980 and 995
                        // both become 1000.
                        SetZooming(Zooming() > 979 ? 1000 : Zooming() + 20);
                        RtfText().ShowCaret();
                        popUp();
                        consume();
                        break;
                    case 6:
                        SetZooming(Zooming() < 11 ? 10 : Zooming() - 20);
                        RtfText().ShowCaret();
                        popUp();
                        consume();
                        break;
                    case 7:
                    case 8:
                        GotoPage(GetCaretPage() + (number == 7 ? 1 : -1));
                        popUp();
                        consume();
                        break;
                    case 9:
                        if (printDialogRunner_) printDialogRunner_();
                        popUp();
                        consume();
                        break;
                    default:
                        break;
                }
                break;
            case kToolParagraph: {
                // The attribute control changes the paragraphs without steps of its own.
                const CommandUndo undo(RtfText(), ukChanges);
                if (number == 1) change([this] { attrs_->SetParProtect(true); });
                if (number == 2) change([this] { attrs_->SetParKeep(true); });
                break;
            }
            case kToolTable:
                // The bracket is placed around the table command as a whole, so each case in
                // RunTableCommand can rely on a change having been allowed.
                if (BeginChange()) {
                    RunTableCommand(sender, number, borderValue);
                    consume();
                    DoChange();
                }
                break;
            case kToolOutline: {
                // Opened before the change begins, so that what the attribute control does to the
                // paragraphs is recorded and can be undone.
                const CommandUndo undo(RtfText(), ukChanges);
                if (number == 1)
                    change([this] { attrs_->SetOutlineStyle(TRtNumberStyle::wp_bullet); });
                if (number == 2) change([this] { attrs_->SetOutlineStyle(TRtNumberStyle::wp_1); });
                if (number == 3 || number == 4) {
                    change([&] {
                        if (number == 3)
                            attrs_->IncOutlineLevel();
                        else
                            attrs_->DecOutlineLevel();
                    });
                    popUp();
                }
                break;
            }
            default:
                break;
        }
    } else if (kind == selIconUp) {
        switch (group) {
            case kToolStyle: {
                bool known = false;
                const S style = StyleOfCommand(number, known);
                if (known && number != 11 && number >= 2 && number <= 10) {
                    ChangeStyles(false, TWrtStyle{style});
                    if (number == 9) hiddenStyle_ = false;
                } else if (number == 11) {
                    // Protected text refuses changes, and that would include the removal of its
                    // protection. The check is therefore swapped for one that answers false, and
                    // the guard below puts the real one back even if the change throws.
                    auto check = std::move(RtfText().Events().ProtectionCheck);
                    RtfText().Events().ProtectionCheck = [](TParagraph*, TLine*, int32_t) {
                        return false;
                    };
                    const platform::Finally restore(
                        [&] { RtfText().Events().ProtectionCheck = std::move(check); });
                    ChangeStyles(false, TWrtStyle{S::afsProtected});
                }
                consume();
                break;
            }
            case kToolEdit:
                if (number == 4 || number == 5) {
                    HideSelection();
                    consume();
                }
                break;
            case kToolView:
                if (number == 3 || number == 4) {
                    SetAutoZoom(TRtAutoZoom::rtAutoZoomOff);
                    // Switching off the automatic mode keeps the zoom it had reached, so the zoom
                    // is set back to 100 explicitly.
                    SetZooming(100);
                }
                break;
            case kToolParagraph: {
                const CommandUndo undo(RtfText(), ukChanges);
                if (number == 1) change([this] { attrs_->SetParProtect(false); });
                if (number == 2) change([this] { attrs_->SetParKeep(false); });
                break;
            }
            case kToolOutline: {
                const CommandUndo undo(RtfText(), ukChanges);
                // Style index 1 is wp_none in SetOutline's map, so releasing either button removes
                // bullet or number and resets the level to 0.
                change([this] { SetOutline(1, 0); });
                break;
            }
            default:
                break;
        }
    }
    // Runs after unknown and refused commands as well. The buttons then show what the text really
    // has, which corrects the flip made at the start for the states the refresh covers.
    UpdateAttrDisplay();
}

void TRtCustomRichText::RunTableCommand(const void* sender, int number, int v) {
    TRtRTFTextInput& t = RtfText();
    const auto popUp = [&] { SetButtonDown(kToolTable, number, false); };
    // Every border command goes through here: one undo step, one call with the values for left,
    // top, inner, bottom and right, one reformat.
    const auto borders = [&](int left, int top, int inner, int bottom, int right) {
        const CommandUndo undo(t, ukTable);
        t.SetCellBorders(left, top, inner, bottom, right);
        Reformat();
    };
    switch (number) {
        case 1: {
            int columns = 0;
            int rows = 0;
            // A sending widget places the picker below itself; else it opens at the mouse.
            auto* below = const_cast<QWidget*>(static_cast<const QWidget*>(sender));
            // An inserter set from outside takes over the whole job. Otherwise the picker must
            // return true and supply at least one column and one row before a table is made.
            if (tableInserter_)
                tableInserter_(below);
            else if (tableSizePicker_ && tableSizePicker_(below, columns, rows) && columns > 0 &&
                     rows > 0)
                InsertTable(columns, rows, true);
            popUp();
            break;
        }
        case 2:
            borders(2, 2, 2, 2, 2);
            popUp();
            break;
        case 3:
            borders(v, 0, 0, 0, 0);
            break;
        case 4:
            borders(0, v, 0, 0, 0);
            break;
        // The inner lines alone; case 17 below sets the four outer sides and leaves the inner
        // lines out.
        case 16:
            borders(0, 0, v, 0, 0);
            break;
        case 5:
            borders(0, 0, 0, v, 0);
            break;
        case 6:
            borders(0, 0, 0, 0, v);
            break;
        case 17:
            borders(v, v, 0, v, v);
            break;
        case 15:
            borders(1, 1, 1, 1, 1);
            popUp();
            break;
        case 7:
            SelectRow();
            popUp();
            break;
        case 8:
            InsertRow();
            t.ShowCaret();
            popUp();
            break;
        case 9:
            DeleteRow();
            t.ShowCaret();
            popUp();
            break;
        case 10:
            DeleteColumn();
            popUp();
            break;
        case 11:
            InsertColumn();
            popUp();
            break;
        case 12:
            SelectColumn();
            popUp();
            break;
        case 13:
            SplitCells();
            popUp();
            break;
        case 14:
            MergeCells();
            popUp();
            break;
        default:
            break;
    }
    // Repaints for the cases that only mark cells and so do not reformat.
    update();
}

void TRtCustomRichText::ApplyToolSelection(const void*, uint8_t& kind, std::string_view text,
                                           int number) {
    // On these early exits kind keeps its value, which tells the caller that the selection was not
    // dealt with.
    if (kind == 0 || TextBuilding() || GetReadOnly() || !RtfText().CanChange()) return;
    const bool c256 = RtfText().Options().ColorMode256;
    // A copy of the current attribute is changed in one field, and the mask names that field.
    // Without the mask, the font, size and colours at the caret would spread over the whole
    // selection.
    TAttr attr = GetCurrentAttr();
    uint32_t mask = 0;
    switch (kind) {
        case selFontName: {
            const int nr = RtfText().Header().Fonts().AddFontName(text);
            // Without a usable font number the mask stays 0 and the text keeps its font.
            if (nr >= 0 && nr < kFontTableFull) {
                attr.FontNr = static_cast<uint8_t>(nr);
                mask = 0x1;
            }
            break;
        }
        case selFontSize:
            // The size is stored in one byte, so it is limited first: 300 becomes 255, and 0
            // becomes 1. A bare cast would turn 300 into 44.
            attr.Size = static_cast<uint8_t>(std::clamp(number, 1, 255));
            mask = 0x2;
            break;
        case selTextColor:
            // SetColors writes text and background colour together. The one that was not chosen is
            // read from the attribute and passed back, so that it stays the same.
            SetColors(attr, number, BackColorIndex(attr, c256), c256);
            mask = 0x10;
            break;
        case selBackColor:
            SetColors(attr, TextColorIndex(attr, c256), number, c256);
            mask = 0x20;
            break;
        case selParColor:
            if (number != attrs_->ParColor())
                SetParColorShading(attrs_->ParShading() == 0 ? 100 : attrs_->ParShading(), number);
            break;
        case selParAlignment:
            // The list number is cast straight to TParAlign, so the enum must keep the order that
            // ShowParagraphButtons reports: left, center, right, block.
            if (number >= 0 && number <= 3) SetAlignment(static_cast<TParAlign>(number));
            break;
        default:
            break;
    }
    if (mask != 0 && BeginChange()) {
        RtfText().ApplyAttrTo(attr, mask);
        Reformat();
    }
    kind = 0;
    DoChange();
    UpdateAttrDisplay();
}

void TRtCustomRichText::keyPressEvent(QKeyEvent* event) {
    TParagraph* cell = CaretCell();
    const bool plainTab =
        event->key() == Qt::Key_Tab &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    // Tab appends a row only in the last cell of a table: one with a neighbour on the left, none
    // on the right and no further cell after it. A table of a single column does not qualify, as
    // its cells have no left neighbour.
    if (autoInsertRow_ && plainTab && cell != nullptr && cell->HasFlag(kParCellHasLeft) &&
        !cell->HasFlag(kParCellHasRight) && (!cell->Next() || !cell->Next()->IsTableCell())) {
        TRtRTFTextInput& t = RtfText();
        // Taken before the row is inserted, while the caret's row is still the last one.
        TParagraph* first = t.GetCellInRow(cell, 0);
        if (InsertRow()) {
            // InsertRow judges by the border of the caret's cell alone. Here the cells to its left
            // lose their bottom line in any case, since a row now follows them.
            for (TParagraph* c = first; c != nullptr && c != cell; c = c->Next().get())
                c->Border().Flags &= ~kBorderBottom;
            Reformat();
        }
        // The base class does not see this key, so no tab is typed into the cell.
        event->accept();
        ScheduleRefresh();
        return;
    }
    TRtCustomRtfEdit::keyPressEvent(event);
    ScheduleRefresh();
}

// ------------------------------------------------------------------ files

void TRtCustomRichText::SetLastFileName(const std::string& name) {
    // The text itself holds the name. The status fields and the listener are told after it is
    // stored, so they read the new name.
    RtfText().SetFileName(name);
    RtfText().UpdateStatusText(stFileName);
    RtfText().UpdateStatusText(stFolder);
    if (onChangeLastFilename_) onChangeLastFilename_();
}

void TRtCustomRichText::ClearDocument() {
    // Caret and selected object are taken off the old content before Clear removes it.
    SetCaretPos(0);
    RtfText().SetSelectedObject(nullptr);
    Clear();
    SetLastFileName({});
    SetModified(false);
    Reformat();
    attrs_->ForceRefresh();
    if (hasFocus()) UpdateLinkedControls();
    DoChange();
    // Cleared a second time because DoChange counts as an edit; an empty new document must not ask
    // to be saved.
    SetModified(false);
}

void TRtCustomRichText::LoadFromFile(const std::string& name) {
    // A file that cannot be read leaves the document, its name and its state untouched.
    {
        // The file is first read into a separate text with the same load format. Only if that
        // works is the document cleared and the file read again, so a bad file costs nothing but
        // the exception thrown here.
        TRtRTFTextIo spare;
        spare.Options().TextLoadFormat = RtfText().Options().TextLoadFormat;
        spare.LoadFromFile(name);
        if (spare.LastIOResult() != 0) throw std::runtime_error(kUnreadable);
    }
    RtfText().SetSelectedObject(nullptr);
    Clear();
    RtfText().LoadFromFile(name);
    // The name changes only with a successful load; otherwise a later save could go to a file
    // whose content was never read.
    if (RtfText().LastIOResult() == 0) SetLastFileName(name);
    SetCaretPos(0);
    Reformat();
    UpdateLinkedControls();
    DoChange();
}

void TRtCustomRichText::SaveToFile(const std::string& name) {
    RtfText().SaveToFile(name);
    // A failed save keeps the old name. Failure may show only in LastIOResult and not as an
    // exception, so callers have to look at it.
    if (RtfText().LastIOResult() == 0) SetLastFileName(name);
}

void TRtCustomRichText::OpenDialog() {
    // The file dialog runs an event loop of its own, in which the command could be given again.
    // The flag keeps a second dialog from opening on top of the first.
    if (GetReadOnly() || fileDialogBusy_) return;
    ioResult_ = kIoStarted;
    if (!RtfText().CanChange()) return;
    fileDialogBusy_ = true;
    const platform::Finally done([this] { fileDialogBusy_ = false; });
    platform::FileRequest request;
    request.folder = initialDir_;
    request.filter = kFileFilter;
    request.title = "Open";
    const std::optional<std::string> chosen = Dialogs().ChooseFile(request);
    if (!chosen) {
        ioResult_ = kIoCancelled;
        return;
    }
    try {
        LoadFromFile(*chosen);
        SetCaretPos(0);
        // Loading ends in DoChange, which counts as an edit. A document just opened is unmodified,
        // so the flag is cleared afterwards.
        SetModified(false);
        ioResult_ = kIoOk;
    } catch (const std::exception& error) {
        // LoadFromFile throws for an unreadable file before it touches the document, so the old
        // text is still there behind this message.
        ioResult_ = kIoFailed;
        Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             "The document " + *chosen + " could not be opened: " + error.what()});
    }
    Reformat();
    update();
}

std::string TRtCustomRichText::SaveAsDialog() {
    platform::FileRequest request;
    request.save = true;
    request.title = "Save As";
    request.folder = initialDir_;
    request.filter = kFileFilter;
    request.file_name = GetLastFileName();
    // The type comes from the text's save format. It is used below to complete a name that was
    // typed without an extension.
    const int filterIndex = FilterIndexOf(RtfText().Options().TextSaveFormat);
    ioResult_ = kIoOk;
    const std::optional<std::string> chosen = Dialogs().ChooseFile(request);
    if (!chosen) {
        ioResult_ = kIoCancelled;
        return {};
    }
    std::filesystem::path file(*chosen);
    // With the HTML format, "letter" becomes "letter.HTM"; "letter.doc" has an extension and stays
    // as typed.
    if (!file.has_extension())
        file += filterIndex == 2 ? ".HTM" : filterIndex == 3 ? ".TXT" : ".RTF";
    // Asked only now because the added extension may lead to an existing file that the name in the
    // dialog did not point to.
    if (!platform::MayReplaceFile(Dialogs(), file)) {
        ioResult_ = kIoCancelled;
        return {};
    }
    try {
        SaveToFile(file.string());
        // Saving can fail in two ways: by a result code, which is only recorded, or by an
        // exception, which is also shown to the user.
        ioResult_ = RtfText().LastIOResult() == 0 ? kIoOk : kIoFailed;
    } catch (const std::exception& error) {
        ioResult_ = kIoFailed;
        Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             "The document could not be saved to " + file.string() + ": " + error.what()});
    }
    // An empty string is the answer for both cancel and failure; ioResult_ tells them apart. The
    // modified flag is left alone in both cases.
    if (ioResult_ != kIoOk) return {};
    SetModified(false);
    return file.string();
}

void TRtCustomRichText::SaveDocument() {
    // Without a name the command turns into Save As, which sets ioResult_ and the modified flag
    // itself.
    if (GetLastFileName().empty()) {
        SaveAsDialog();
        return;
    }
    try {
        // Passed as a copy, because SaveToFile stores the name anew through SetLastFileName while
        // its argument is still in use.
        SaveToFile(std::string(GetLastFileName()));
        ioResult_ = RtfText().LastIOResult() == 0 ? kIoOk : kIoFailed;
    } catch (const std::exception& error) {
        ioResult_ = kIoFailed;
        Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             "The document could not be saved to " + GetLastFileName() + ": " + error.what()});
    }
    if (ioResult_ == kIoOk) SetModified(false);
}

bool TRtCustomRichText::AskSaveChanges() {
    // True means the caller may discard the document: it was unmodified, the user said No, or the
    // save worked. Yes followed by a cancelled Save As gives false, because SaveDocument
    // overwrites ioResult_.
    ioResult_ = kIoOk;
    if (Modified()) {
        switch (Dialogs().ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNoCancel, kSaveChanged})) {
            case platform::DialogResult::Yes:
                SaveDocument();
                break;
            case platform::DialogResult::No:
                break;
            // Closing the question without a choice counts as cancel.
            default:
                ioResult_ = kIoCancelled;
                break;
        }
    }
    return ioResult_ == kIoOk;
}

// ------------------------------------------------------------------ find and replace

TRtFindReplaceDialog* TRtCustomRichText::FindReplaceWindow() const {
    return findDialog_.data();
}

TRtTextFinder& TRtCustomRichText::GetFinder() {
    // The finder is bound to this editor's text on every use, so searches should fetch it here and
    // not through finder_.
    finder_->SetSearchedText(&RtfText());
    return *finder_;
}

void TRtCustomRichText::FindDialog() {
    // One dialog serves both find and replace and is kept between calls. The top-level window owns
    // it, so the editor never deletes it.
    if (findDialog_ == nullptr) findDialog_ = new TRtFindReplaceDialog(window());
    findDialog_->SetReplaceMode(false);
    findDialog_->SetOnFind([this](const TRtFindRequest& r) { SearchText(r); });
    // In find mode the replace callback left over from an earlier replace is removed.
    findDialog_->SetOnReplace(nullptr);
    findDialog_->show();
    findDialog_->raise();
}

void TRtCustomRichText::ReplaceDialog() {
    if (findDialog_ == nullptr) findDialog_ = new TRtFindReplaceDialog(window());
    findDialog_->SetReplaceMode(true);
    findDialog_->SetOnFind([this](const TRtFindRequest& r) { SearchText(r); });
    findDialog_->SetOnReplace([this](const TRtFindRequest& r) { ReplaceText(r); });
    findDialog_->show();
    findDialog_->raise();
}

bool TRtCustomRichText::SearchText(const TRtFindRequest& request) {
    TRtTextFinder& f = GetFinder();
    lastFindText_ = request.FindText;
    const int32_t caret = RtfText().GetCursorAbsPos();
    f.Options().WildcardChar = u'*';
    f.Options().WordMode = request.WholeWord;
    f.Options().CaseExact = request.MatchCase;
    // The search starts at the caret, which a match moves. This is how repeating the request steps
    // from one match to the next.
    f.SetStartPosition(caret);
    const bool found =
        request.Down ? f.FindNext(request.FindText) : f.FindPrevious(request.FindText);
    if (found) {
        const int32_t pos = f.GetFoundPos();
        const int32_t len = f.GetFoundLength();
        if (request.Down) {
            RtfText().SelectRange(pos, len);
        } else {
            // The caret stays at the start of the match.
            RtfText().SetSelection(nullptr, nullptr, false, false, 0);
            RtfText().SetCursorCharPos(pos + len);
            RtfText().StartSelectionAtCaret(true);
            RtfText().CursorLeft(len, true, true);
        }
        RtfText().ShowCaret();
        update();
    } else {
        ShowMessage(kNotFound);
    }
    UpdateAttrDisplay();
    return found;
}

void TRtCustomRichText::ReplaceText(const TRtFindRequest& request) {
    TRtTextFinder& f = GetFinder();
    TRtRTFTextInput& t = RtfText();
    f.Options().WordMode = request.WholeWord;
    f.Options().CaseExact = request.MatchCase;
    f.Options().WildcardChar = u'*';
    int32_t start = t.GetCursorAbsPos();
    int32_t length = 0;
    if (request.ReplaceAll) {
        // Nothing to replace changes nothing: no undo step, which could push older ones out.
        f.SetStartPosition(start);
        if (!f.FindNext(request.FindText)) return;
        if (!BeginChange()) return;
        // The trial search above has moved the finder. Without going back to the caret, the first
        // match would be passed over.
        f.SetStartPosition(start);
        {
            // Every replacement is taken back by one undo.
            const CommandUndo undo(t, ukChanges);
            // Declared after undo and therefore run before it: the selection is dropped and the
            // text reformatted while the undo step is still open.
            const platform::Finally after([&] {
                HideSelection();
                Reformat();
            });
            f.ReplaceAll(request.FindText, request.ReplaceText);
        }
        // Without a match reported, start keeps the old caret position and length is 0, so the
        // caret returns to where it was.
        start = f.MatchFound() ? f.MatchPos() : start;
        length = f.MatchFound() ? f.MatchLength() : 0;
        DoChange();
    } else {
        // Replace the selection when it is the text searched; else find the next match first.
        bool selected = false;
        if (t.HasSelection()) {
            // At most 4095 characters of the selection are fetched for the comparison.
            std::u16string chosen(4096, u'\0');
            const int32_t n = t.CopySelection(chosen, {}, 4095);
            chosen.resize(static_cast<std::size_t>(std::max(0, n)));
            const auto same = [&](const std::u16string& a, const std::u16string& b) {
                if (request.MatchCase) return a == b;
                return QString::fromStdU16String(a).compare(QString::fromStdU16String(b),
                                                            Qt::CaseInsensitive) == 0;
            };
            selected = same(chosen, request.FindText);
        }
        if (!selected) {
            f.SetStartPosition(start);
            if (!f.FindNext(request.FindText)) {
                ShowMessage(kNotFound);
                return;
            }
            // The match found becomes the selection, so from here on both ways into this branch
            // are the same.
            t.SelectRange(f.GetFoundPos(), f.GetFoundLength());
        }
        if (!BeginChange()) return;
        const TextSelection& s = t.Selection();
        // The selection may run backwards, so its start is the smaller of the two positions. It is
        // read before the text changes.
        start = std::min(t.GetPositionInfo(s.A.Par, s.A.Line, s.A.Pos).AbsolutePos,
                         t.GetPositionInfo(s.B.Par, s.B.Line, s.B.Pos).AbsolutePos);
        // Typed over the selection, the new text takes its place in one undo step.
        if (request.ReplaceText.empty()) t.DeleteSelection();
        t.SetCursorCharPos(start);
        t.InputString(request.ReplaceText);
        length = static_cast<int32_t>(request.ReplaceText.size());
        // The lines must be rebuilt before the new text is selected, since a replacement of
        // another length can change the line breaks.
        Reformat();
        t.SelectRange(start, length);
        DoChange();
    }
    // The caret is put on the far side of the new text, so the next search does not find it again.
    // A replacement of 5 characters at 20 leaves the caret at 25 when searching down and at 20
    // when searching up.
    t.SetCursorCharPos(request.Down || request.ReplaceAll ? start + length : start);
    f.SetPosition(start);
    t.ShowCaret();
    update();
}

// ------------------------------------------------------------------ tables

TParagraph* TRtCustomRichText::CaretCell() const {
    TParagraph* par = RtfText().Cursor().Par;
    // Null means that the caret is outside a table; commands such as GotoRow, SelectRow and
    // InsertRow then do nothing.
    return par != nullptr && par->IsTableCell() ? par : nullptr;
}

bool TRtCustomRichText::TableCellAtCaret() const {
    return CaretCell() != nullptr;
}

bool TRtCustomRichText::InTable() const {
    return TableCellAtCaret();
}

int TRtCustomRichText::GetRowCount() const {
    return RtfText().GetTableRowCount(CaretCell());
}

int TRtCustomRichText::GetRowIndex() const {
    return RtfText().GetTableRowIndex(CaretCell());
}

int TRtCustomRichText::GetColumnCount() const {
    return RtfText().GetRowCellCount(CaretCell());
}

int TRtCustomRichText::GetColumnIndex() const {
    return RtfText().GetCellColumn(CaretCell());
}

void TRtCustomRichText::GotoRow(int row) {
    TParagraph* cell = CaretCell();
    if (cell == nullptr || row < 0) return;
    TParagraph* first = RtfText().GetTableRow(cell, row);
    if (first == nullptr) return;
    // Rows can differ in their number of cells. If the new row has no cell in the caret's column,
    // the caret goes to its first cell.
    TParagraph* target = RtfText().GetCellInRow(first, RtfText().GetCellColumn(cell));
    if (target == nullptr) target = first;
    const int32_t pos = RtfText().GetPositionInfo(target, target->FirstLine().get(), 0).AbsolutePos;
    SetCaretPos(pos);
}

void TRtCustomRichText::GotoColumn(int column) {
    TParagraph* cell = CaretCell();
    if (cell == nullptr || column < 0) return;
    TParagraph* target = RtfText().GetCellInRow(cell, column);
    // A column beyond the end of the row leaves the caret where it is.
    if (target == nullptr) return;
    SetCaretPos(RtfText().GetPositionInfo(target, target->FirstLine().get(), 0).AbsolutePos);
}

void TRtCustomRichText::SelectRow() {
    TParagraph* cell = CaretCell();
    if (cell == nullptr) return;
    TRtRTFTextInput& t = RtfText();
    // Columns count from 0, so the last cell of a row with 4 cells is number 3.
    t.MarkCellRange(t.GetCellInRow(cell, 0), t.GetCellInRow(cell, t.GetRowCellCount(cell) - 1));
    update();
}

void TRtCustomRichText::SelectColumn() {
    TParagraph* cell = CaretCell();
    if (cell == nullptr) return;
    TRtRTFTextInput& t = RtfText();
    const int column = t.GetCellColumn(cell);
    TParagraph* top = t.GetCellInRow(t.GetTableRow(cell, 0), column);
    TParagraph* bottom = t.GetCellInRow(t.GetTableRow(cell, t.GetTableRowCount(cell) - 1), column);
    // Marked only if both the first and the last row have a cell in this column.
    if (top != nullptr && bottom != nullptr) t.MarkCellRange(top, bottom);
    update();
}

bool TRtCustomRichText::InsertRow() {
    TParagraph* cell = CaretCell();
    if (cell == nullptr || !BeginChange()) return false;
    TRtRTFTextInput& t = RtfText();
    LockScreen();
    // Guards are released in reverse order: the undo step declared below closes first, then the
    // screen is unlocked and shows the finished row.
    const platform::Finally unlock([this] { UnlockScreen(true); });
    const CommandUndo undo(t, ukTable);
    const bool bottomLine = (cell->Border().Flags & (kBorderPresent | kBorderBottom)) ==
                            (kBorderPresent | kBorderBottom);
    // The first cell of the caret's row is remembered so that the row can still be reached after
    // the copy is in place. If the row carried the table's bottom line, that line is taken off it,
    // as it would otherwise run through the table.
    TParagraph* first = t.GetCellInRow(cell, 0);
    const int count = t.GetRowCellCount(cell);
    t.InsertRowCopy(cell);
    if (bottomLine)
        for (int i = 0; i < count; ++i)
            if (TParagraph* c = t.GetCellInRow(first, i)) c->Border().Flags &= ~kBorderBottom;
    Reformat();
    DoChange();
    return true;
}

bool TRtCustomRichText::DeleteRow() {
    TParagraph* cell = CaretCell();
    if (cell == nullptr || !BeginChange()) return false;
    TRtRTFTextInput& t = RtfText();
    LockScreen();
    const platform::Finally unlock([this] { UnlockScreen(true); });
    HideSelection();
    const CommandUndo undo(t, ukTable);
    const int rows = t.GetTableRowCount(cell);
    const int row = t.GetTableRowIndex(cell);
    const bool bottomLine = (cell->Border().Flags & (kBorderPresent | kBorderBottom)) ==
                            (kBorderPresent | kBorderBottom);
    // When the last row goes, its bottom line passes to the row above, so the table stays closed.
    // A table of one row has no row above, hence row > 0.
    if (bottomLine && row == rows - 1 && row > 0) {
        TParagraph* above = t.GetTableRow(cell, row - 1);
        for (int i = 0; i < t.GetRowCellCount(above); ++i)
            if (TParagraph* c = t.GetCellInRow(above, i))
                c->Border().Flags |= kBorderPresent | kBorderBottom;
    }
    TParagraph* first = t.GetCellInRow(cell, 0);
    // The cells are collected before the first one is deleted, because finding a cell relies on
    // its neighbours in the row still being there.
    std::vector<TParagraph*> cells;
    for (int i = 0; i < t.GetRowCellCount(cell); ++i)
        if (TParagraph* c = t.GetCellInRow(first, i)) cells.push_back(c);
    TParagraph* after = cells.back()->Next().get();
    TParagraph* before = first->Prev();
    // The text keeps at least one paragraph.
    if (after == nullptr && before == nullptr) return false;
    // The caret goes to the same column of the row below, else to the paragraph around.
    const int column = t.GetCellColumn(cell);
    TParagraph* target = after != nullptr ? after : before;
    if (after != nullptr && after->IsTableCell())
        if (TParagraph* same = t.GetCellInRow(after, column)) target = same;
    // Selection and caret leave the row before its paragraphs are deleted; otherwise they would
    // refer to paragraphs that no longer exist.
    t.SetSelection(nullptr, nullptr, false, false, 0);
    t.SetCursorCharPos(t.GetPositionInfo(target, target->FirstLine().get(), 0).AbsolutePos);
    for (TParagraph* c : cells) t.DeleteParagraph(c);
    Reformat();
    update();
    DoChange();
    if (rulerRepaint_) rulerRepaint_();
    return true;
}

bool TRtCustomRichText::InsertColumn() {
    if (CaretCell() == nullptr || !BeginChange()) return false;
    LockScreen();
    const platform::Finally unlock([this] { UnlockScreen(true); });
    const CommandUndo undo(RtfText(), ukTable);
    // The new column comes from splitting the cells of the caret's column, which is why they are
    // marked first. The marks are removed afterwards so that the next command does not act on
    // them.
    SelectColumn();
    SplitCells();
    RtfText().UnmarkAllParagraphs();
    HideSelection();
    DoChange();
    return true;
}

bool TRtCustomRichText::DeleteColumn() {
    if (CaretCell() == nullptr || !BeginChange()) return false;
    LockScreen();
    const platform::Finally unlock([this] { UnlockScreen(true); });
    const CommandUndo undo(RtfText(), ukTable);
    // An earlier selection is dropped before the column is marked, so that DeleteCells meets only
    // the cells of this column.
    HideSelection();
    SelectColumn();
    DeleteCells();
    HideSelection();
    DoChange();
    return true;
}

void TRtCustomRichText::SplitCells() {
    const CommandUndo undo(RtfText(), ukTable);
    // Acts on what is marked at the moment; InsertColumn calls it after SelectColumn for that
    // reason.
    RtfText().SplitTableCells();
    update();
}

void TRtCustomRichText::MergeCells() {
    const CommandUndo undo(RtfText(), ukTable);
    RtfText().MergeTableCells();
    update();
}

void TRtCustomRichText::DeleteCells() {
    const CommandUndo undo(RtfText(), ukTable);
    RtfText().DeleteTableCells();
    update();
}

// ------------------------------------------------------------------ paragraphs

void TRtCustomRichText::SetAlignment(TParAlign alignment) {
    if (!BeginChange()) return;
    // DoChange is left to the caller: both the align buttons and the alignment list call it once
    // this returns.
    RtfText().SetAlignment(alignment);
    Reformat();
    RtfText().ShowCaret();
    update();
}

void TRtCustomRichText::SetSpacing(int before, int between, int after) {
    if (!BeginChange()) return;
    RtfText().SetSpacing(false, before, between, after, false);
    RtfText().ShowCaret();
    DoChange();
}

void TRtCustomRichText::SetIndents(int first, int left, int right) {
    if (!BeginChange()) return;
    RtfText().SetIndents(false, first, left, right);
    RtfText().ShowCaret();
    DoChange();
}

void TRtCustomRichText::SetParColorShading(int shading, int colour) {
    if (!BeginChange()) return;
    // Colour and shading are set as one update, so the paragraphs are not changed and shown in a
    // state between the two.
    attrs_->BeginUpdate();
    attrs_->SetParColor(colour);
    attrs_->SetParShading(shading);
    attrs_->EndUpdate();
    DoChange();
}

void TRtCustomRichText::SetOutline(int styleIndex, int level) {
    if (!BeginChange()) return;
    using enum TRtNumberStyle;
    // Indexes 0 and 1 both mean no numbering, 2 is the bullet and 3 to 7 are the numbered forms.
    // An index outside 0 to 7 falls back to none.
    const TRtNumberStyle map[] = {wp_none, wp_none, wp_bullet, wp_1, wp_lg_a, wp_a, wp_lg_i, wp_i};
    const TRtNumberStyle style = styleIndex >= 0 && styleIndex < 8 ? map[styleIndex] : wp_none;
    attrs_->BeginUpdate();
    attrs_->SetOutlineStyle(style);
    // Levels run from 0 to 8: 8 stays 8, while 9 starts again at 0.
    attrs_->SetOutlineLevel(level % 9);
    attrs_->EndUpdate();
    DoChange();
    RtfText().ShowCaret();
}

void TRtCustomRichText::SetBorders(uint16_t flags, int width, int colour, int spacing) {
    if (!BeginChange()) return;
    // Any side needs kBorderPresent beside it to count as a border. Flags of 0 stay 0 and so
    // describe a paragraph without one.
    if (flags != 0) flags |= kBorderPresent;
    // Dividing by 10.0 keeps the fraction for the rounding: a spacing of 2 gives 50.8 and so 51
    // twips. The width is multiplied by 20, the number of twips in a point, so 3 becomes 60.
    const auto twips = static_cast<int32_t>(std::lround(spacing * 254 / 10.0));
    RtfText().SetBorders(flags, width * 20, colour, colour, colour, colour, twips);
    Reformat();
    DoChange();
}

void TRtCustomRichText::EndBorderGroup() {
    if (!BeginChange()) return;
    RtfText().EndBorderGroup();
    Reformat();
    DoChange();
}

void TRtCustomRichText::SetPageLayout(int left, int right, int top, int bottom, int width,
                                      int height) {
    if (!BeginChange()) return;
    RtfText().SetPageMargins(left, right, top, bottom, width, height);
    Reformat();
    RtfText().ShowCaret();
    update();
    // The ruler is repainted after the reformat, when the new margins and page size are in force.
    if (rulerRepaint_) rulerRepaint_();
    DoChange();
}

void TRtCustomRichText::InsertStandardField(int kind) {
    static constexpr const char* kNames[] = {"PAGE",     "NEXTPAGE", "PRIORPAGE",
                                             "NUMPAGES", "DATE",     "TIME"};
    // The number is the index into the names above, so their order is part of the interface: 0 is
    // PAGE and 5 is TIME. Other numbers insert nothing.
    if (kind < 0 || kind > 5) return;
    InsertTextField(kNames[kind]);
}

uint16_t TRtCustomRichText::InsertTextField(const std::string& name) {
    auto field = std::make_shared<TRtObjectField>();
    field->SetFieldName(name);
    const uint16_t id = ObjectEnv().InsertObject(field);
    // An id of 0 means that the field was not inserted; the document is then neither reformatted
    // nor reported as changed, and the caller gets the 0.
    if (id != 0) {
        Reformat();
        DoChange();
    }
    return id;
}

void TRtCustomRichText::InsertMergeField(char16_t marker, std::u16string_view display,
                                         const std::string& name) {
    if (!BeginChange()) return;
    RtfText().InsertInsertpoint(marker, 0, display, name, {});
    Reformat();
    DoChange();
}

void TRtCustomRichText::SelectionToStream(std::ostream& stream) {
    // Without a selection the stream stays untouched, so the caller cannot tell this from an empty
    // result.
    if (RtfText().HasSelection()) RtfText().SaveSelectionToStream(stream);
}

void TRtCustomRichText::SelectAll() {
    SelectText(0, kSelectAllLength);
    // Refreshed at once and not posted, so the buttons that depend on a selection are right when
    // this returns.
    UpdateAttrDisplay();
}

}  // namespace lks::richtext
