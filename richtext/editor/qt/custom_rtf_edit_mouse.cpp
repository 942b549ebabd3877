// The editor's mouse: selecting with the mouse, double clicks on words, numbers and merge
// fields, hyperlinks, column borders of tables, the right-button word event and the start of
// a drag from the selection.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include "richtext/document/text_fields.h"
#include "richtext/document/undo_step.h"
#include "richtext/editor/click_selection.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/frame_object.h"

namespace lks::richtext {

namespace {

using Opt = TRtKeyMouseOption;

// Farther than this (Manhattan distance, pixels) from the press, a press inside the selection
// starts a drag.
constexpr int kDragDistance = 6;
// A cell's right border is taken within this many pixels.
constexpr int kBorderReach = 2;
// A column drag does not make a cell narrower than twice this (pixels).
constexpr int kMinCellPixels = 4;

// The text and attributes of a whole paragraph, and where each line starts in it.
struct ParagraphText {
    // Text and Attrs run in step: Attrs[i] belongs to Text[i], so one index serves both.
    std::u16string Text;
    std::vector<TAttr> Attrs;
    int32_t LineStart = 0;  // of the line asked for
};

// Joins the lines of par in order. With lines of 10 and 8 characters and the second one asked for,
// LineStart is 10, and index 3 in that line is 13 in Text. If the line is not in par, LineStart
// stays 0.
ParagraphText Flatten(const TParagraph& par, const TLine* of) {
    ParagraphText out;
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        if (l == of) out.LineStart = static_cast<int32_t>(out.Text.size());
        out.Text.append(l->Text());
        // A line without attributes still gets one default entry per character; otherwise the
        // entries of later lines would slip against Text.
        if (l->HasAttrs())
            out.Attrs.insert(out.Attrs.end(), l->Attrs().begin(), l->Attrs().begin() + l->Length());
        else
            out.Attrs.resize(out.Text.size());
    }
    return out;
}

}  // namespace

// Turns a widget point into a paragraph, a line and a character index, with x in layout units from
// the text origin. On false, index is not set and par or line may be null. On true, index can
// still lie at or past the line's length, so callers that need a character check that themselves.
bool TRtCustomRtfEdit::HitAt(QPoint point, TParagraph*& par, TLine*& line, int32_t& index,
                             int32_t& x) {
    par = nullptr;
    line = nullptr;
    // mouseMoveEvent repeats this formula during a column drag. The two must stay alike, because
    // ReferenceX is set from this x and compared with that one.
    x = LayoutX(point.x()) - input_.ScreenToLayout(input_.LeftPageOffset()) -
        input_.HorzScrollPos();
    const int32_t y = LayoutY(point.y()) + input_.VertScrollPos() - input_.PageTopOffset();
    // A point left of the text is looked up as if at 1, so it still finds its line; the index
    // below is taken from the unclamped x.
    if (!input_.FindLineAt(par, line, std::max(x, 1), y) || par == nullptr || line == nullptr)
        return false;
    index = input_.GetCharIndexAt(*par, *line, x);
    return true;
}

// Uses the caret index, a place between characters, where HitAt gives the character under the
// point. A point that hits no line counts as the end of the text.
int32_t TRtCustomRtfEdit::CharPosAt(QPoint point) {
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    if (!HitAt(point, par, line, index, x)) return CharacterCount();
    return input_.GetPositionInfo(par, line, input_.GetCaretIndexAt(*par, *line, x)).AbsolutePos;
}

// Tells whether a press here could start a drag. The range is half open: with start 5 and length
// 3, characters 5, 6 and 7 are inside and 8 is not. The empty space after a line's end is outside
// even if the selection runs on to the next line.
bool TRtCustomRtfEdit::PointInSelection(QPoint point) {
    if (!dragAndDropSupport_) return false;
    int32_t start = 0;
    int32_t length = 0;
    if (!input_.GetSelectionRange(start, length) || length <= 0) return false;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    if (!HitAt(point, par, line, index, x) || index >= line->Length()) return false;
    const int32_t p = input_.GetPositionInfo(par, line, index).AbsolutePos;
    return start <= p && p < start + length;
}

// Sets ResizeCell as a side effect, and mousePressEvent takes a non-null ResizeCell as the start
// of a column drag. It is cleared first so that each false return leaves no cell behind.
bool TRtCustomRtfEdit::UpdateResizeCursor(QPoint point) {
    keys_.ResizeCell = nullptr;
    if (!keyMouseOptions_.Contains(Opt::rtTableColumnResizing) &&
        !keyMouseOptions_.Contains(Opt::rtTableOneCellResizing))
        return false;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    if (!HitAt(point, par, line, index, x) || !par->IsTableCell()) return false;
    // Right on a border the hit test may find the cell to its right.
    auto nearBorder = [&](TParagraph* cell) {
        // A border can be dragged if there is another cell to its right, so the outer right edge
        // of a row does not qualify.
        if (cell == nullptr || !cell->IsTableCell() || !cell->HasFlag(kParCellHasRight) ||
            cell->Next() == nullptr || !cell->Next()->IsTableCell())
            return false;
        // The margin is taken off to bring the line end to the same origin as x.
        const int32_t border = input_.GetLineEndX(*cell, true) - input_.Header().LayoutLeftMargin();
        return std::abs(x - border) <= input_.ScreenToLayout(kBorderReach);
    };
    if (!nearBorder(par)) {
        // The point may lie just right of the border, inside the next cell. Then the cell to the
        // left owns the border and becomes the one to resize.
        if (!par->HasFlag(kParCellHasLeft) || !nearBorder(par->Prev())) return false;
        par = par->Prev();
    }
    keys_.ResizeCell = par;
    keys_.ReferenceX = x;
    setCursor(Qt::SplitHCursor);
    return true;
}

// Starts a selection at the point, or extends the present one with Shift. Shift without a
// selection acts as a plain press.
void TRtCustomRtfEdit::StartMouseSelection(QPoint point, Qt::KeyboardModifiers modifiers) {
    if (input_.FirstPar() == nullptr) return;
    // True means the click went to a link or an object, so no selection begins. On other text
    // ClickAction sets the caret and returns false, and the press goes on below.
    if (oneClickHyperlink_ && ClickAction(point)) return;
    const bool extend = (modifiers & Qt::ShiftModifier) && input_.HasSelection();
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    // The caret has to move first: the new selection is then anchored where it stands. When
    // extending, the old anchor is kept.
    input_.CaretFromPoint(LayoutX(point.x()), LayoutY(point.y()), true, extend);
    if (!extend) input_.StartSelectionAtCaret(false);
    (void)HitAt(point, par, line, index, x);
    AttrFollowsCaret();
    // From here until the release, mouseMoveEvent carries the end of the selection along with the
    // pointer.
    selecting_ = true;
    input_.NextUndoGroup();
    UpdateVertScrollBar();
    update();
}

// Returns true when the click is used up by a link or an object. False lets the caller go on with
// selecting, and is also the result after a word has been selected here. Serves double clicks and,
// with one-click hyperlinks, single presses.
bool TRtCustomRtfEdit::ClickAction(QPoint point) {
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    if (!HitAt(point, par, line, index, x)) return false;
    const bool hyperlink = index < line->Length() && line->HasAttrs() &&
                           line->Attrs()[index].Style.Contains(TOneWrtStyle::afsHyperLink);
    // A link goes before an object at the same point.
    if (!hyperlink && keyMouseOptions_.Contains(Opt::rtObjectSelecting) && SelectObjectAt(point))
        return true;
    if (index >= line->Length()) return false;
    const ParagraphText flat = Flatten(*par, line);
    const int32_t at = flat.LineStart + index;
    if (hyperlink) {
        // The link is the unbroken run of link characters around the click, and it may cross line
        // ends because the whole paragraph is searched. With link characters at 4 to 7 and a click
        // on 6, the walk back stops at 4 and the loop below ends at 8.
        int32_t from = at;
        auto isLink = [&](int32_t i) {
            return flat.Attrs[i].Style.Contains(TOneWrtStyle::afsHyperLink);
        };
        while (from > 0 && isLink(from - 1)) --from;
        // Hidden characters of the link are gathered in stamp and visible ones in text, each in
        // their order in the paragraph.
        std::u16string text;
        std::u16string stamp;
        for (int32_t i = from; i < static_cast<int32_t>(flat.Text.size()) && isLink(i); ++i)
            (flat.Attrs[i].Style.Contains(TOneWrtStyle::afsHidden) ? stamp : text) += flat.Text[i];
        if (hyperLinkEvent_)
            hyperLinkEvent_(text, stamp, input_.GetPositionInfo(par, line, index).LinesBefore);
        // The click is used up even when no handler is set.
        return true;
    }
    // In these modes a click sets the caret and marks no word.
    if (input_.NoBlockMarking() || oneClickHyperlink_) {
        input_.CaretFromPoint(LayoutX(point.x()), LayoutY(point.y()), true, false);
        selecting_ = true;
        return false;
    }
    const CharRun run = ClickSelection(flat.Text, flat.Attrs, at, false);
    // The run counts from the start of the paragraph, while SelectText wants a position in the
    // document. For a paragraph starting at 100, a run from 4 to 9 selects 5 characters from 104.
    const int32_t parStart = input_.GetPositionInfo(par, par->FirstLine().get(), 0).AbsolutePos;
    SelectText(parStart + run.From, run.To - run.From);
    // Keeps mouseMoveEvent from changing the word's selection and mouseReleaseEvent from hiding
    // it.
    keys_.FixedSelection = true;
    // Moves the remembered press point away, so a release on the same spot does not compare equal
    // to it and pass for a plain click.
    keys_.MouseDown.rx() += 10;
    return false;
}

// Offers the word under the pointer to the handler, which may change the text and the attributes
// through its last two arguments. Changed text replaces the word; changed attributes alone
// reformat it.
void TRtCustomRtfEdit::RightButtonWord(QMouseEvent& event) {
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    const QPoint p = event.position().toPoint();
    if (!HitAt(p, par, line, index, x) || index >= line->Length()) return;
    const ParagraphText flat = Flatten(*par, line);
    const CharRun word = WordAround(flat.Text, flat.LineStart + index);
    if (word.To <= word.From) return;
    int32_t from = word.From;
    // An insertion point character at the front is left out of the word, unless it is the word's
    // sole character.
    if (flat.Attrs[from].Style.Contains(TOneWrtStyle::afsIsInsertpoint) && from + 1 < word.To)
        ++from;
    const int32_t parStart = input_.GetPositionInfo(par, par->FirstLine().get(), 0).AbsolutePos;
    const std::u16string before = flat.Text.substr(from, word.To - from);
    std::u16string text = before;
    const TAttr attrBefore = flat.Attrs[from];
    TAttr attr = attrBefore;
    onMouseDownRight_(event.button(), event.modifiers(), p.x(), p.y(), parStart + from,
                      word.To - from, text, attr);
    // With nothing changed there is no edit, so the selection and the undo list are left as they
    // are.
    if (text == before && attr == attrBefore) return;
    if (!BeginChange()) return;
    SelectText(parStart + from, word.To - from);
    if (text != before) {
        // Typed over the selection, the word takes its place in one undo step.
        input_.CurrentAttr() = attr;
        // At most 255 UTF-16 units go in: of a 300 unit replacement the last 45 are dropped.
        input_.InputText(std::u16string_view(text).substr(0, 255));
    } else {
        input_.ApplyAttr(attr, kAttrChangeFont | kAttrChangeSize | kAttrChangeColor |
                                   kAttrChangeBackColor | kAttrChangeAllStyles);
        HideSelection();
    }
    AfterEdit();
}

// The same search as PaintedObjectAt, but it finds nothing while object selecting is switched off.
TTextObj* TRtCustomRtfEdit::ObjectAt(QPoint point, QRect& rect) {
    if (!keyMouseOptions_.Contains(Opt::rtObjectSelecting)) return nullptr;
    return PaintedObjectAt(point, &rect);
}

// Searches the objects of the painted list in order and returns the first whose screen rectangle
// holds the point. rect may be null when the caller does not need the bounds.
TTextObj* TRtCustomRtfEdit::PaintedObjectAt(QPoint point, QRect* rect) {
    for (const TRtRTFTextPaint::PaintedObject& painted : input_.PaintedObjects()) {
        if (painted.Record == nullptr) continue;
        TTextObj* record = input_.FindTextObject(painted.Record->Id);
        if (record == nullptr || !record->Object) continue;
        // Fields count as text for the mouse unless the option makes them graphic objects.
        if (dynamic_cast<const TRtObjectField*>(record->Object.get()) != nullptr &&
            !keyMouseOptions_.Contains(Opt::rtFieldObjectsAsGraphicObjects))
            continue;
        record->Object->SetTextObj(record);
        if (!input_.GetObjectScreenRect(*record->Object)) continue;
        const platform::PixelRect& r = record->Object->ControlRect();
        // The control's right and bottom are exclusive, while QRect includes its corner points. A
        // control from 10 to 30 covers pixels 10 to 29.
        const QRect bounds(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        if (!bounds.contains(point)) continue;
        if (rect != nullptr) *rect = bounds;
        return record;
    }
    return nullptr;
}

// The handler gets the pointer relative to the object's top left corner. A point at 50 over an
// object starting at 40 arrives as 10.
void TRtCustomRtfEdit::FireObjectEvent(const TextObjectMouseEvent& handler, QMouseEvent& event) {
    if (!handler) return;
    QRect rect;
    const QPoint p = event.position().toPoint();
    TTextObj* record = ObjectAt(p, rect);
    auto* object = record != nullptr ? dynamic_cast<TRtObject*>(record->Object.get()) : nullptr;
    if (object == nullptr) return;
    currentObject_ = record->Object;
    // Qt reports no button for a move event, so a held left button is passed in its place.
    const Qt::MouseButton button =
        event.button() != Qt::NoButton
            ? event.button()
            : (event.buttons() & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton);
    handler(*record, *object, button, event.modifiers(), p.x() - rect.left(), p.y() - rect.top());
}

void TRtCustomRtfEdit::ObjectClicked(TTextObj& record, bool doubleClick) {
    auto* object = dynamic_cast<TRtObject*>(record.Object.get());
    if (object == nullptr) return;
    // ObjectClickTime is a deadline, not the time of the last click. After a click at 0 ms it is
    // 500 ms, so a click at 400 ms edits and one at 600 ms is a single click again.
    const auto now = std::chrono::steady_clock::now();
    // A second click within half a second counts as a double click.
    const bool edit = doubleClick || now < keys_.ObjectClickTime;
    if (edit && onTextObjectEdit_) {
        onTextObjectEdit_(record, true);
    } else if (!edit && onTextObjectClick_) {
        bool ignore = false;
        onTextObjectClick_(record, *object, ignore);
        // An ignored click raises no select event and does not renew the deadline, so it does not
        // count as the first half of a double click.
        if (ignore) return;
    }
    if (!edit && onTextObjectSelect_)
        onTextObjectSelect_(record, record.Selected || objects_->Frame().Record == &record);
    keys_.ObjectClickTime = now + std::chrono::milliseconds(500);
}

void TRtCustomRtfEdit::StartDrag() {
    std::unique_ptr<QMimeData> data = SelectionMimeData();
    if (!data) return;
    // The editor's own address, in hexadecimal, tells which editor the data came from.
    data->setData(kDragSourceMime, QByteArray::number(reinterpret_cast<quintptr>(this), 16));
    // A set runDrag_ takes over the data and replaces Qt's drag.
    if (runDrag_) {
        runDrag_(std::move(data));
        return;
    }
    auto* drag = new QDrag(this);
    // The drag owns the data from here on, and Qt deletes the drag object itself. The exec call
    // below returns when the drag has ended.
    drag->setMimeData(data.release());
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Tries the uses of a press in a fixed order: column border, drag from the selection, other
// buttons, object, and last the text selection. Each of the earlier ones ends the press, so
// reordering them changes which one wins.
void TRtCustomRtfEdit::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    keys_.MouseDown = p;
    keys_.FixedSelection = false;
    if (event->button() == Qt::LeftButton && keys_.ResizeCell != nullptr) {
        if (BeginChange()) {
            keys_.ColumnResizing = true;
            input_.NextUndoGroup();
            // Both cells beside the border are saved before the first move changes a width, within
            // the undo group just opened.
            input_.SaveUndo(keys_.ResizeCell, usParagraph, ukChanges);
            if (keys_.ResizeCell->Next())
                input_.SaveUndo(keys_.ResizeCell->Next().get(), usParagraph, ukChanges);
            return;
        }
        // The change was refused, so the press goes on as an ordinary one.
        keys_.ResizeCell = nullptr;
        unsetCursor();
    }
    if (event->button() == Qt::LeftButton && dragAndDropSupport_ && !input_.ReadOnly() &&
        PointInSelection(p)) {
        // The selection must survive until it is clear what the press means: mouseMoveEvent turns
        // it into a drag, or mouseReleaseEvent into a click.
        keys_.DragPending = true;
        keys_.DragStart = p;
        return;
    }
    FireObjectEvent(onTextObjectMouseDown_, *event);
    if (event->button() != Qt::LeftButton) {
        // Not the view's own press, which would move the caret.
        QWidget::mousePressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
        if (onMouseDownRight_) RightButtonWord(*event);
        return;
    }
    // Holds the pressed object's id until the release, where 0 stands for none.
    keys_.PressedObject = 0;
    if (keyMouseOptions_.Contains(Opt::rtObjectSelecting) && SelectObjectAt(p)) {
        if (const TTextObj* record = objects_->Frame().Record) keys_.PressedObject = record->Id;
        return;
    }
    HideObjectFrame();
    StartMouseSelection(p, event->modifiers());
}

void TRtCustomRtfEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    TextPaintView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Otherwise the release would restart the selection at DragStart and undo what the double
    // click selects.
    keys_.DragPending = false;
    keys_.MouseDown = event->position().toPoint();
    QRect rect;
    if (TTextObj* record = ObjectAt(keys_.MouseDown, rect)) {
        SelectObjectAt(keys_.MouseDown);
        ObjectClicked(*record, true);
        // The release that follows must not count as one more click on the object.
        keys_.PressedObject = 0;
        return;
    }
    if (ClickAction(event->position().toPoint())) return;
    // Lets the coming release run its closing steps; FixedSelection keeps a selected word from
    // being hidden there.
    selecting_ = true;
}

void TRtCustomRtfEdit::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    keys_.CtrlAtLastMove = event->modifiers() & Qt::ControlModifier;
    FireObjectEvent(onTextObjectMouseMove_, *event);
    if (keys_.ColumnResizing && keys_.ResizeCell != nullptr) {
        TParagraph* cell = keys_.ResizeCell;
        const int32_t x = LayoutX(p.x()) - input_.ScreenToLayout(input_.LeftPageOffset()) -
                          input_.HorzScrollPos();
        // The cell's present width plus the pointer's way since ReferenceX. With a width of 1000,
        // a reference of 1500 and the pointer at 1530, the new width is 1030.
        const int32_t newWidth = columns_.CellLayoutWidth(*cell) + x - keys_.ReferenceX;
        // The least width is 8 screen pixels, converted to layout units.
        if (newWidth < 2 * input_.ScreenToLayout(kMinCellPixels)) {
            keys_.ReferenceX = x;
            return;
        }
        const bool oneCell = (event->modifiers() & Qt::ControlModifier) ||
                             keyMouseOptions_.Contains(Opt::rtTableOneCellResizing);
        // The reference advances by the amount returned, not by the pointer's way, so any part not
        // returned stays in the difference for the next move.
        keys_.ReferenceX += columns_.ResizeTableColumn(cell, newWidth, !oneCell);
        UpdateHorzScrollBar();
        update();
        return;
    }
    if (keys_.DragPending) {
        if ((p - keys_.DragStart).manhattanLength() > kDragDistance) {
            // Cleared first, because a Qt drag handles events of its own before StartDrag returns.
            // A move of 4 across and 2 down makes 6 and does not start it; 4 and 3 make 7 and do.
            keys_.DragPending = false;
            StartDrag();
        }
        return;
    }
    if (selecting_ && (event->buttons() & Qt::LeftButton)) {
        if (!keys_.FixedSelection) {
            input_.CaretFromPoint(LayoutX(p.x()), LayoutY(p.y()), true, true);
            UpdateVertScrollBar();
            update();
        }
        return;
    }
    // Borders are looked for with the left button up, so a cell is already chosen when the press
    // comes.
    if (!(event->buttons() & Qt::LeftButton) && UpdateResizeCursor(p)) return;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    if (HitAt(p, par, line, index, x)) {
        input_.UpdateHotStyle(par, line, index);
    } else {
        input_.UpdateHotStyle(nullptr, nullptr, 0);
        // A failed hit test may have set one of the two, and ShowCursorAt gets both or neither.
        par = nullptr;
        line = nullptr;
    }
    ShowCursorAt(p, par, line, index);
}

void TRtCustomRtfEdit::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (keys_.ColumnResizing) {
        keys_.ColumnResizing = false;
        keys_.ResizeCell = nullptr;
        unsetCursor();
        // The moves have already changed the widths; the whole drag is reported as one change
        // here.
        DoChange();
        return;
    }
    FireObjectEvent(onTextObjectMouseUp_, *event);
    if (event->button() == Qt::LeftButton && keys_.PressedObject != 0) {
        QRect rect;
        TTextObj* record = ObjectAt(p, rect);
        const uint16_t pressed = keys_.PressedObject;
        keys_.PressedObject = 0;
        // A click needs press and release on the same object; after leaving it, nothing is
        // clicked.
        if (record != nullptr && record->Id == pressed) ObjectClicked(*record, false);
        return;
    }
    if (event->button() == Qt::LeftButton && keys_.DragPending) {
        // No drag after all: the press acts at the drag start as an ordinary press.
        keys_.DragPending = false;
        StartMouseSelection(keys_.DragStart, event->modifiers());
    }
    TextPaintView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // A plain click that did not move leaves no selection. Shift keeps it, since the press has
        // just extended it.
        if (!shift && !keys_.FixedSelection && p == keys_.MouseDown && input_.HasSelection())
            HideSelection();
        UpdateVertScrollBar();
        update();
    }
    keys_.FixedSelection = false;
}

}  // namespace lks::richtext
