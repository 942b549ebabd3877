// Moving text objects with the sizing frame.

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "platform/qt/qt_canvas.h"
#include "platform/scope_guard.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/window_control.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/form_control_host.h"
#include "richtext/editor/qt/frame_object.h"

namespace lks::richtext {

namespace {

// Counts from 0 and compares pointers, not contents. A null or foreign paragraph gives -1.
int32_t IndexOf(const TRtRTFTextInput& text, const TParagraph* par) {
    int32_t index = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get(), ++index)
        if (p == par) return index;
    return -1;
}

}  // namespace

// Joins the frame, the text and the objects. A finished drag runs from the frame to
// ObjectFrameMoved, from there to one of the two move handlers set at the end, and then to
// MovePositionedObject or MoveInlineObject, which do the moving. Without those handlers a drag
// would leave the object where it was.
void TRtCustomRtfEdit::WireObjectFrame() {
    // Given as a function, so that a later change of the options or of read-only takes effect at
    // the next question.
    frame_->SetMayMove([this] {
        return keyMouseOptions_.Contains(TRtKeyMouseOption::rtObjectMoving) && !input_.ReadOnly();
    });
    frame_->SetOnMoving([this](QPoint topLeft) { ObjectFrameMoving(topLeft); });
    frame_->SetViewArea(
        [this] { return QRect(0, 0, input_.ClientWidth(), input_.ClientHeight()); });
    frame_->SetScrollView([this](int dy) { return ScrollForDraggedObject(dy); });
    // The object over the text under the frame, so that a dragged object shows where it goes.
    frame_->SetPaintInside([this](QPainter& painter, const QRect& inside) {
        const TTextObj* record = objects_->Frame().Record;
        if (record == nullptr || !record->Object) return;
        platform::QtCanvas canvas(painter);
        // Right and bottom are exclusive here, so they are computed: QRect::right() would be one
        // pixel less. For left 10 and width 20 this passes 30, not 29.
        record->Object->PaintToCanvas(canvas,
                                      {inside.left(), inside.top(), inside.left() + inside.width(),
                                       inside.top() + inside.height()});
    });
    // A framed object follows the text when the view scrolls.
    input_.Notify().OnScrolled = [this](int, int) {
        // While the user drags or sizes the frame the pointer decides its place, and scrolling
        // must not pull it back to the object.
        if (objects_->Frame().Record != nullptr && !frame_->Moving() && !frame_->Sizing())
            ShowObjectFrame();
    };
    frame_->SetOnMoved([this](QPoint topLeft) { ObjectFrameMoved(topLeft); });
    frame_->SetOnDoubleClick([this] { ObjectFrameDoubleClicked(); });
    input_.InputNotify().OnPositionedObjectMoved = [this](TTextObj& record, int32_t x, int32_t y) {
        MovePositionedObject(record, x, y);
    };
    input_.InputNotify().OnInlineObjectMoved = [this](TTextObj& record, int32_t par,
                                                      int32_t offset) {
        MoveInlineObject(record, par, offset);
    };
}

// Scrolls by up to dy pixels, upwards when negative, and returns the way really gone in pixels. It
// is measured from the scroll position, so at either end of the text it can be less than asked,
// down to 0.
int TRtCustomRtfEdit::ScrollForDraggedObject(int dy) {
    const int32_t before = input_.VertScrollPos();
    if (dy < 0) {
        input_.ScrollUp(-dy);
    } else {
        // Not past the end of the text.
        const int32_t left =
            input_.TextHeight() - before - input_.ScreenToLayout(input_.ClientHeight());
        if (left <= 0) return 0;
        // A rest smaller than one pixel still scrolls by 1, so that the end can be reached. With
        // dy 40 and a rest of 15 pixels it scrolls by 15.
        input_.ScrollDown(std::min(dy, std::max(input_.LayoutToScreen(left), 1)));
    }
    const int32_t moved = input_.VertScrollPos() - before;
    if (moved != 0) UpdateVertScrollBar();
    return input_.LayoutToScreen(moved);
}

// Moves the caret along under the dragged object's corner and notes the target that
// ObjectFrameMoved uses on release.
void TRtCustomRtfEdit::ObjectFrameMoving(QPoint frameTopLeft) {
    const TTextObj* record = objects_->Frame().Record;
    if (record == nullptr) return;
    // The frame is drawn around the object, so the object's own corner lies one border width
    // further in.
    const QPoint corner = frameTopLeft + QPoint(kFrameBorder, kFrameBorder);
    input_.CaretFromPoint(LayoutX(corner.x()), LayoutY(corner.y()), false, false);
    const TextPosition& caret = input_.Cursor();
    if (caret.Par == nullptr || caret.Line == nullptr) return;
    moveTarget_.Par = IndexOf(input_, caret.Par);
    moveTarget_.Offset = 0;
    // An in-line object goes before the character under the corner, a positioned one to
    // the start of its paragraph.
    if (record->ObjMode == omInLine) {
        // Offset counts from the start of the paragraph, while caret.Pos counts within its line.
        // After lines of 10 and 12 characters, position 3 in the third line gives 25.
        for (const TLine* l = caret.Par->FirstLine().get(); l != nullptr && l != caret.Line;
             l = l->Next().get())
            moveTarget_.Offset += l->Length();
        moveTarget_.Offset += caret.Pos;
    }
    update();
}

// Carries out the move on release. If changes are not allowed the object stays, and the frame goes
// back around it.
void TRtCustomRtfEdit::ObjectFrameMoved(QPoint frameTopLeft) {
    TTextObj* record = objects_->Frame().Record;
    const auto target = moveTarget_;
    // The target is used up by this drop, so a later one cannot take it over.
    moveTarget_ = {};
    if (record == nullptr) return;
    // The move may leave the record pointer stale, so the object is found again by its id
    // afterwards.
    const uint16_t id = record->Id;
    if (CanChange()) {
        // Nothing is painted until the object stands at its new place; the view keeps its
        // place.
        LockScreen();
        // Declared before the undo object and so destroyed after it: the undo step is closed while
        // the screen is still locked. It also unlocks if the move throws.
        const platform::Finally unlock([this] { UnlockScreen(true); });
        const CommandUndo undo(input_, ukObjectMove);
        if (record->ObjMode != omInLine) {
            ReportPositionedMove(*record, frameTopLeft);
        } else if (target.Par >= 0 && input_.InputNotify().OnInlineObjectMoved) {
            input_.InputNotify().OnInlineObjectMoved(*record, target.Par, target.Offset);
        }
        DoChange();
    }
    repaint();
    objects_->SelectTextObj(input_.FindTextObject(id));
    ShowObjectFrame();
}

void TRtCustomRtfEdit::ReportPositionedMove(TTextObj& record, QPoint frameTopLeft) {
    // The handler does the moving, so without one there is nothing to work out.
    if (!input_.InputNotify().OnPositionedObjectMoved) return;
    // The object's corner in pixels at 100 % zoom from the text origin.
    const QPoint corner = frameTopLeft + QPoint(kFrameBorder, kFrameBorder);
    // The same conversion as in HitAt, from widget pixels to layout units. ReportPositionedPlace
    // gets these units.
    const int32_t lx = LayoutX(corner.x()) - input_.ScreenToLayout(input_.LeftPageOffset()) -
                       input_.HorzScrollPos();
    const int32_t ly = LayoutY(corner.y()) + input_.VertScrollPos() - input_.PageTopOffset();
    objects_->ReportPositionedPlace(record, lx, ly);
}

// The user's handler comes after the move and so finds the object at its new place.
void TRtCustomRtfEdit::MovePositionedObject(TTextObj& record, int32_t x, int32_t y) {
    objects_->MovePositionedObject(record, x, y);
    UpdateVertScrollBar();
    if (onTextObjectMove_) onTextObjectMove_(record);
    update();
}

// par and offset are counted as in ObjectFrameMoving: the paragraph's index from 0 and the
// characters from its start.
void TRtCustomRtfEdit::MoveInlineObject(TTextObj& record, int32_t par, int32_t offset) {
    objects_->MoveInlineObject(record, par, offset);
    UpdateVertScrollBar();
    update();
    if (onTextObjectMove_) onTextObjectMove_(record);
}

// The object hears of the double click first, because its selected flag afterwards decides whether
// it is being edited. The frame is then hidden, and the focus goes to the object's control if it
// has one.
void TRtCustomRtfEdit::ObjectFrameDoubleClicked() {
    TTextObj* record = objects_->Frame().Record;
    if (record == nullptr) return;
    auto* object = dynamic_cast<TRtObject*>(record->Object.get());
    bool editing = false;
    if (object != nullptr) {
        // Errors while the object starts editing are ignored.
        try {
            object->ObjectDblClick();
        } catch (const std::exception&) {
        }
        editing = object->GetSelectedFlag();
    }
    if (onTextObjectEdit_) onTextObjectEdit_(*record, editing);
    HideObjectFrame();
    if (!editing || object == nullptr) return;
    if (WindowControl* control = object->GetControl()) {
        try {
            control->SetVisible(true);
        } catch (const std::exception&) {
        }
        // An object's control need not have a widget; then the focus stays where it is.
        if (QWidget* widget = Controls()->WidgetOf(*control)) {
            widget->show();
            widget->setFocus(Qt::MouseFocusReason);
        }
    }
}

// Returns the new object's id, or 0 if the picture is null, cannot be encoded or is not inserted.
// A width or height of 0 or less is worked out from the other one by the picture's proportions; if
// both are missing the natural size is used.
uint16_t TRtCustomRtfEdit::InsertPicture(const QImage& picture, int32_t widthTW, int32_t heightTW,
                                         int32_t tag) {
    // The object environment asks BeginChange before it inserts.
    if (picture.isNull()) return 0;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return 0;
    auto image = std::make_shared<TRtOImage>();
    if (!image->SetCompressedPicture(std::string(png.constData(), std::size_t(png.size())),
                                     PictureKind::Png))
        return 0;
    image->SetOwnerText(&input_);
    // At least 1, since both serve as divisors below.
    const int32_t naturalWidth = std::max(image->GetNaturalWidth(), 1);
    const int32_t naturalHeight = std::max(image->GetNaturalHeight(), 1);
    if (widthTW <= 0 && heightTW <= 0) {
        widthTW = naturalWidth;
        heightTW = naturalHeight;
    } else if (widthTW <= 0) {
        // The product is taken in 64 bits because 50000 times 50000 no longer fits 32. A picture
        // of 3000 by 2000 at height 1000 becomes 1500 wide.
        widthTW = std::max<int32_t>(1, int64_t{heightTW} * naturalWidth / naturalHeight);
    } else if (heightTW <= 0) {
        // Very flat pictures would round down to 0: 1200 by 1 at width 600 gives 0, which is
        // raised to 1.
        heightTW = std::max<int32_t>(1, int64_t{widthTW} * naturalHeight / naturalWidth);
    }
    image->SetWidthTW(widthTW);
    image->SetHeightTW(heightTW);
    // A tag of 7 names the object "_TAG7"; tag 0 leaves the name empty.
    const uint16_t id = objects_->InsertObjectEx(
        std::move(image), tag != 0 ? "_TAG" + std::to_string(tag) : std::string(), tag, {});
    if (id == 0) return 0;
    Reformat();
    update();
    return id;
}

// Gives the top and height of the caret's page in screen pixels. Without a caret line the height
// alone is filled in.
TRtCustomRtfEdit::PageBand TRtCustomRtfEdit::GetCaretPageTop() const {
    const TextPosition& caret = input_.Cursor();
    PageBand band;
    band.Height = input_.LayoutToScreen(input_.Header().LayoutPageHeight());
    if (caret.Line == nullptr) return band;
    // The first line of the caret's page starts its paper.
    const uint16_t page = caret.Line->PageNumber();
    // The search runs from the start of the text, and the outer loop ends as soon as a line is
    // found.
    const TLine* first = nullptr;
    for (const TParagraph* p = input_.FirstPar(); p != nullptr && first == nullptr;
         p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            if (l->PageNumber() == page) {
                first = l;
                break;
            }
    if (first == nullptr) first = caret.Line;
    // The space above the first line belongs to the page, so it is taken off. With Y 5000, offset
    // 100, space 200 and scroll position 4000 the top is at 900 layout units; it is negative once
    // the page's top has scrolled out of view.
    band.Top = input_.LayoutToScreen(first->Y() + input_.PageTopOffset() - first->SpaceAbove() -
                                     input_.VertScrollPos());
    return band;
}

}  // namespace lks::richtext
