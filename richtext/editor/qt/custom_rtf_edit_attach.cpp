// Objects put into the text: their events, their linked data and the mouse events of their
// own controls.

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <exception>

#include "richtext/document/window_control.h"
#include "richtext/editor/qt/cursor_numbers.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

namespace {

Qt::MouseButton QtButtonOf(ControlMouseButton button) {
    switch (button) {
        case ControlMouseButton::mbRight:
            return Qt::RightButton;
        case ControlMouseButton::mbMiddle:
            return Qt::MiddleButton;
        default:
            return Qt::LeftButton;
    }
}

// The bits are tested one by one, so a mask holding both kShiftKey and kCtrlKey gives
// ShiftModifier and ControlModifier together, and a mask of 0 gives no modifiers.
Qt::KeyboardModifiers QtModifiersOf(uint32_t shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift & kShiftKey) modifiers |= Qt::ShiftModifier;
    if (shift & kAltKey) modifiers |= Qt::AltModifier;
    if (shift & kCtrlKey) modifiers |= Qt::ControlModifier;
    return modifiers;
}

// A name that stays inside the folder it is looked for in: no absolute paths, no way up.
bool NameStaysInside(const QString& name) {
    // The colon test also refuses drive-relative names such as "c:pic.bmp", which isAbsolutePath
    // need not catch. cleanPath folds the name before the split, so "a/../b.png" becomes "b.png"
    // and passes, while "a/../../b.png" becomes "../b.png" and is refused.
    return !name.isEmpty() && !QDir::isAbsolutePath(name) && !name.startsWith('\\') &&
           !name.contains(':') && !QDir::cleanPath(name).split('/').contains("..");
}

}  // namespace

// currentObject_ holds the object weakly, so the result is null once the object is gone, and also
// when it is not a TRtObject. The raw pointer does not keep the object alive; do not store it.
TRtObject* TRtCustomRtfEdit::CurrentObject() const {
    return dynamic_cast<TRtObject*>(currentObject_.lock().get());
}

void TRtCustomRtfEdit::SetOnTextObjectCheckProperties(TextObjectCheckPropertiesHandler handler) {
    onTextObjectCheckProperties_ = std::move(handler);
    if (!onTextObjectCheckProperties_) {
        // With no handler the engine's event is cleared too, so the engine has nothing left to
        // call here.
        input_.Events().OnTextObjectCheckProperties = nullptr;
        return;
    }
    // The lambda captures the editor and reads the member at the time of the call, not the handler
    // that was passed in. That is why it tests for an empty handler again.
    input_.Events().OnTextObjectCheckProperties = [this](TRtObjectBase& object, bool& callAgain) {
        // Set before the handler runs, so that CurrentObject() inside the handler answers with the
        // object being checked.
        if (TTextObj* record = object.TextObj(); record != nullptr && record->Object)
            currentObject_ = record->Object;
        if (onTextObjectCheckProperties_) onTextObjectCheckProperties_(object, callAgain);
    };
}

// Connects an object to this editor in a fixed order: it becomes the current object, gets its load
// and mouse handlers, has its data fetched if that is still due, and only then goes to the
// property check. The check handler therefore sees the object with its data, if any could be had.
void TRtCustomRtfEdit::AttachObject(TRtObjectBase& attached, bool& callAgain) {
    TTextObj* record = attached.TextObj();
    if (record != nullptr && record->Object) currentObject_ = record->Object;
    auto* object = dynamic_cast<TRtObject*>(&attached);
    if (object != nullptr) {
        // Must come before the AskForData calls below, so that the object already holds the
        // editor's load handler when it is asked for data.
        object->SetOnLoadStream(onTextObjectLoadStream_);
        ControlMouseHandlers& mouse = object->MouseHandlers();
        // The object may outlive this editor (another text can share it).
        const QPointer<TRtCustomRtfEdit> self(this);
        // Each handler tests the QPointer first, since Qt clears it when the editor is destroyed.
        // Capturing this instead would leave a dangling pointer in an object that lives on.
        mouse.OnMouseDown = [self](TRtObject& sender, const ControlMouse& m) {
            if (self) self->DoTextObjectMouseDown(sender, m);
        };
        mouse.OnMouseMove = [self](TRtObject& sender, const ControlMouse& m) {
            if (self) self->DoTextObjectMouseMove(sender, m);
        };
        mouse.OnMouseUp = [self](TRtObject& sender, const ControlMouse& m) {
            if (self) self->DoTextObjectMouseUp(sender, m);
        };
        mouse.OnClick = [self](TRtObject& sender) {
            if (self) self->DoTextObjectClick(sender);
        };
        // An object without a stream name has no linked data to look for, and one already marked
        // as loaded is not fetched a second time.
        if (!object->DataLoaded() && !object->StreamName().empty()) {
            auto* picture = dynamic_cast<TRtOImage*>(object);
            // Errors while the data is fetched leave the object empty.
            try {
                // Three sources are tried in order of rank: the bitmap request handler for
                // pictures, then the object's own load handler, then the linked file's folder.
                // Only one branch runs, so a picture that the request handler leaves empty goes on
                // to AskForData but never to the folder.
                if (onHTMLBitmapRequest_ && picture != nullptr) {
                    if (std::optional<HTMLGraphic> graphic =
                            onHTMLBitmapRequest_(object->StreamName())) {
                        // Bitmaps and metafiles only; any other kind is not taken.
                        if (graphic->Kind == PictureKind::Bitmap) {
                            picture->SetBitmapFile(std::move(graphic->Data));
                            // The object counts as loaded only if the picture really took the
                            // data. If it stayed empty, the flag stays false and the AskForData
                            // call below gets its turn.
                            object->SetDataLoaded(picture->Kind() != PictureKind::Empty);
                        } else if (graphic->Kind == PictureKind::Metafile ||
                                   graphic->Kind == PictureKind::EnhancedMetafile) {
                            picture->SetMetafile(std::move(graphic->Data),
                                                 graphic->Kind == PictureKind::EnhancedMetafile);
                            object->SetDataLoaded(picture->Kind() != PictureKind::Empty);
                        }
                    }
                    // Reached with the flag still false when the handler returned nothing,
                    // returned another kind of graphic, or returned data the picture did not
                    // accept.
                    if (!object->DataLoaded()) object->AskForData(TRtOCurrState::Attached);
                } else if (onTextObjectLoadStream_) {
                    object->AskForData(TRtOCurrState::Attached);
                } else if (record != nullptr && !htmlFilePath_.isEmpty()) {
                    // The document's own folder is known only once it is loaded:
                    // LoadLinkedObjects looks there then, not in the folder of the document
                    // before.
                    LoadLinkedData(*record, *object, htmlFilePath_);
                }
            } catch (const std::exception&) {
            }
        }
    }
    if (onTextObjectCheckProperties_) {
        // Set again because the data handlers called above run outside code, which may have made
        // another object current in the meantime.
        if (record != nullptr && record->Object) currentObject_ = record->Object;
        onTextObjectCheckProperties_(attached, callAgain);
        // A handler that leaves callAgain false has settled the object's properties. If it is
        // true, the object stays unchecked.
        if (!callAgain) attached.SetPropertiesChecked(true);
    }
}

// Loads an object's data from a file below folderPath and returns true only if the file was read.
// The path is checked first, then onLoadLinkedData_ has to agree, and only then is the file
// opened. AttachObject and LoadLinkedObjects both come through here.
bool TRtCustomRtfEdit::LoadLinkedData(TTextObj& record, TRtObject& object,
                                      const QString& folderPath) {
    if (folderPath.isEmpty()) return false;
    const QDir folder(folderPath);
    // The canonical path has its symbolic links resolved and is empty for a folder that does not
    // exist. Returning at that point leaves DataLoaded untouched, so a later call with a folder
    // that exists can still load the object.
    const QString root = folder.canonicalPath();
    if (root.isEmpty()) return false;
    // The data is looked for once, whether it is found or not.
    object.SetDataLoaded(true);
    const QString name = QString::fromStdString(object.StreamName());
    if (!NameStaysInside(name)) return false;
    // Links in the file's own path are resolved as well, so the comparison below works on the real
    // location and not on the name as written. The result is empty if the file does not exist.
    const QString candidate = QFileInfo(folder.filePath(name)).canonicalFilePath();
    // The slash after root matters: with root "/docs/a", the file "/docs/ab/x.png" would pass a
    // bare prefix test, but it does not start with "/docs/a/". A directory is refused by isFile.
    if (candidate.isEmpty() || !candidate.startsWith(root + '/') || !QFileInfo(candidate).isFile())
        return false;
    // Without a handler no linked file is loaded at all; with one, the handler decides for each
    // path.
    if (!onLoadLinkedData_ || !onLoadLinkedData_(candidate)) return false;
    TTextObj* before = object.TextObj();
    // The object works on this record while it loads. The record it had before is put back on
    // success and on failure alike, so any new way out of this function must restore it too.
    object.SetTextObj(&record);
    try {
        object.LoadFromFile(candidate.toStdString());
        // The record takes over the size the object has after loading. When LoadFromFile throws,
        // these lines are skipped and the record keeps its old size.
        record.Width = object.WidthTW();
        record.Height = object.HeightTW();
    } catch (const std::exception&) {
        // A file that cannot be read leaves the object empty.
        object.SetTextObj(before);
        return false;
    }
    object.SetTextObj(before);
    return true;
}

// Finds the text record belonging to the control that sent a mouse event, by looking up what is
// painted at the control's corner. Null means there is nothing to report: no handler, no control,
// no tag or no object at that place. On success the object also becomes the current one.
TTextObj* TRtCustomRtfEdit::ControlRecord(TRtObject& sender, bool assigned) {
    // Tested first, so that an event nobody listens to costs no lookup and does not change the
    // current object.
    if (!assigned) return nullptr;
    WindowControl* control = sender.GetControl();
    if (control == nullptr || control->Tag() == nullptr) return nullptr;
    // The control's corner, one pixel in, in the editor's pixels.
    const platform::PixelRect& bounds = control->Bounds();
    // One pixel in lands inside the object and not on its edge: a control with left 40 and top 20
    // is looked up at (41, 21).
    const QPoint corner(bounds.left + 1, bounds.top + 1);
    TTextObj* record = PaintedObjectAt(corner);
    if (record != nullptr) currentObject_ = record->Object;
    return record;
}

// The move, down and up handlers share one pattern: ControlRecord returns a record only after
// finding a control with a tag, which is what allows GetControl()->Tag() to be dereferenced in the
// call. An exception from the handler ends here and does not travel back into the control's event
// code.
void TRtCustomRtfEdit::DoTextObjectMouseMove(TRtObject& sender, const ControlMouse& mouse) {
    try {
        if (TTextObj* record = ControlRecord(sender, static_cast<bool>(onTextObjectMouseMove_)))
            onTextObjectMouseMove_(*record, *sender.GetControl()->Tag(), QtButtonOf(mouse.Button),
                                   QtModifiersOf(mouse.Shift), mouse.X, mouse.Y);
    } catch (const std::exception&) {
    }
}

void TRtCustomRtfEdit::DoTextObjectMouseDown(TRtObject& sender, const ControlMouse& mouse) {
    try {
        if (TTextObj* record = ControlRecord(sender, static_cast<bool>(onTextObjectMouseDown_)))
            onTextObjectMouseDown_(*record, *sender.GetControl()->Tag(), QtButtonOf(mouse.Button),
                                   QtModifiersOf(mouse.Shift), mouse.X, mouse.Y);
    } catch (const std::exception&) {
    }
}

void TRtCustomRtfEdit::DoTextObjectMouseUp(TRtObject& sender, const ControlMouse& mouse) {
    try {
        if (TTextObj* record = ControlRecord(sender, static_cast<bool>(onTextObjectMouseUp_)))
            onTextObjectMouseUp_(*record, *sender.GetControl()->Tag(), QtButtonOf(mouse.Button),
                                 QtModifiersOf(mouse.Shift), mouse.X, mouse.Y);
    } catch (const std::exception&) {
    }
}

// A click carries no button, modifiers or position, so the handler gets only the record and the
// tag. The record is found as for the other mouse events, and exceptions end here as well.
void TRtCustomRtfEdit::DoTextObjectClick(TRtObject& sender) {
    try {
        if (TTextObj* record = ControlRecord(sender, static_cast<bool>(onTextObjectClick_))) {
            bool ignore = true;
            onTextObjectClick_(*record, *sender.GetControl()->Tag(), ignore);
        }
    } catch (const std::exception&) {
    }
}

// ------------------------------------------------------------------ spelling positions

void TRtCustomRtfEdit::SelectScannedWordAt(int& x, int& y) {
    // Has to come first: the caret read below is the one that this selection leaves behind.
    SelectScannedWord();
    const CaretBox& caret = input_.Caret();
    // Turns the caret's lower edge from layout units into widget pixels and then into desktop
    // coordinates, so a caller can place a window just below the word.
    const QPoint bottom = mapToGlobal(QPoint(0, input_.LayoutToScreen(caret.Y + caret.Height)));
    y = bottom.y();
    // This is the left edge of the editor, not of the word; only y follows the caret.
    x = mapToGlobal(QPoint(0, 0)).x();
}

// Gives the same y as SelectScannedWordAt, but does not select again, so it relies on the scanned
// word being selected already.
int TRtCustomRtfEdit::GetScannedWordPos() {
    // The caret stands at the end of a selection made by the scan.
    const CaretBox& caret = input_.Caret();
    return mapToGlobal(QPoint(0, input_.LayoutToScreen(caret.Y + caret.Height))).y();
}

// ------------------------------------------------------------------ cursors

void TRtCustomRtfEdit::ShowCursorAt(QPoint point, TParagraph* par, TLine* line, int32_t index) {
    // Over a selection that can be dragged the arrow wins over hyperlinks and objects, since
    // pressing there may begin a drag.
    if (dragAndDropSupport_ && PointInSelection(point)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // The order of the tests guards the last one: Attrs() is indexed only after the line, the
    // index and the presence of attributes have been checked. A hyperLinkCursor_ of 0 turns off
    // the special cursor for links.
    const bool hyperlink = hyperLinkCursor_ != 0 && line != nullptr && par != nullptr &&
                           index < line->Length() && line->HasAttrs() &&
                           line->Attrs()[index].Style.Contains(TOneWrtStyle::afsHyperLink);
    std::optional<Qt::CursorShape> shape;
    if (hyperlink) {
        shape = CursorShapeOf(hyperLinkCursor_);
    } else {
        QRect rect;
        TTextObj* record = ObjectAt(point, rect);
        auto* object = record != nullptr ? dynamic_cast<TRtObject*>(record->Object.get()) : nullptr;
        if (object != nullptr) {
            // The editor's cursor is written into an object that has none of its own, so from then
            // on the object answers with that number itself.
            if (object->Cursor() == 0) object->SetCursor(textObjectCursor_);
            shape = CursorShapeOf(object->Cursor());
        }
    }
    // Without a shape the widget's own cursor is removed, so a hand or arrow set earlier does not
    // stay behind over plain text.
    if (shape)
        setCursor(*shape);
    else
        unsetCursor();
}

}  // namespace lks::richtext
