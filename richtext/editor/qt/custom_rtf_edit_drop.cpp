// Dragging text within and between editors, text and files dropped from elsewhere, and the
// data of objects linked to files beside the document.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/scope_guard.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/object_stream.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/undo_step.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

namespace {

// The first local file a drop carries; empty for none.
QString DroppedFile(const QMimeData& data) {
    // Web addresses and other URLs that are not local are passed over, and any files after the
    // first local one are not looked at.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

// Decides by the file name's extension alone, without opening the file; InsertDroppedFile treats
// other extensions as objects.
bool IsTextFile(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == "rtf" || ext == "htm" || ext == "html" || ext == "txt";
}

// A picture file the object registry does not take (PNG, JPEG) as a picture object.
std::shared_ptr<TRtObject> CompressedPicture(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    PictureKind kind = PictureKind::Empty;
    if (ext == "png") kind = PictureKind::Png;
    if (ext == "jpg" || ext == "jpeg") kind = PictureKind::Jpeg;
    // Any other extension ends here, before the file is opened.
    if (kind == PictureKind::Empty) return nullptr;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    auto picture = std::make_shared<TRtOImage>();
    // The bytes have to be accepted as the kind that the extension names; otherwise no object is
    // made.
    if (!picture->SetCompressedPicture(std::string(bytes.constData(), bytes.size()), kind))
        return nullptr;
    // The object gets the picture's natural size, as nothing else here gives a new picture a width
    // and height.
    picture->SetWidthTW(picture->GetNaturalWidth());
    picture->SetHeightTW(picture->GetNaturalHeight());
    return picture;
}

}  // namespace

// ------------------------------------------------------------------ moving the selection

bool TRtCustomRtfEdit::MoveSelectionTo(int32_t target, bool copy) {
    const int32_t start = GetSelStart();
    const int32_t length = GetSelLength();
    if (length <= 0) return false;
    bool doIt = true;
    // The handler can refuse by clearing doIt. It is asked before anything changes, so a refusal
    // leaves both text and selection as they were.
    if (onBeforeCopyEvent_) onBeforeCopyEvent_(doIt);
    if (!doIt) return false;
    std::unique_ptr<QMimeData> data = SelectionMimeData();
    // The selection's data is collected before the deletion below, which would otherwise remove
    // the only copy of the text. Without formatted data nothing is moved.
    if (!data || !data->hasFormat(kRtfMime) || !BeginChange()) return false;
    if (input_.InputNotify().OnSaveForUNDO) input_.InputNotify().OnSaveForUNDO();
    // The deletion at the source and the insertion at the target undo together.
    const CommandUndo undo(input_, ukDragAndDrop);
    // Deleting the range shifts what follows it. With a selection from 10 of length 5, target 20
    // becomes 15, targets 10 to 15 become 10, and target 4 stays 4. A copy deletes nothing and
    // keeps the target.
    int32_t at = target;
    if (copy) {
        // The selection is taken away without its text, so that the paste below inserts a copy and
        // does not replace the original.
        HideSelection();
    } else {
        // A drop inside the moved range puts it back where it was.
        if (target >= start && target <= start + length)
            at = start;
        else if (target > start + length)
            at = target - length;
        input_.DeleteSelection();
    }
    input_.SetCursorCharPos(at);
    // Only the RTF form is handed on, so the paste cannot choose another format that the selection
    // offered and lose the formatting.
    QMimeData rtf;
    rtf.setData(kRtfMime, data->data(kRtfMime));
    PasteMimeData(rtf);
    return true;
}

// Pastes the other editor's selection at this editor's caret. dropEvent has to obtain BeginChange
// and place the caret before it calls this.
bool TRtCustomRtfEdit::DropFromEditor(TRtCustomRtfEdit& source, bool) {
    bool doIt = true;
    // The editor that gives the text is asked, not the one receiving it.
    if (source.onBeforeCopyEvent_) source.onBeforeCopyEvent_(doIt);
    if (!doIt) return false;
    std::unique_ptr<QMimeData> data = source.SelectionMimeData();
    if (!data) return false;
    source.HideSelection();
    // Undo is recorded in the receiving editor only; the source merely loses its selection marks.
    const CommandUndo undo(input_, ukDragAndDrop);
    PasteMimeData(*data);
    return true;
}

// ------------------------------------------------------------------ dropped files

bool TRtCustomRtfEdit::InsertDroppedFile(const QString& fileName) {
    // Inserts a file as text or as an object, depending on its extension. False means it was not
    // inserted, and exceptions while reading count as that too.
    if (!BeginChange()) return false;
    try {
        if (IsTextFile(fileName)) {
            std::ifstream file(std::filesystem::path(fileName.toStdString()), std::ios::binary);
            if (!file) return false;
            TextOptions& options = input_.Options();
            const std::string saved = options.TextLoadFormat;
            // The user's load format is put back on each way out of this block, including an
            // exception from LoadFromStream. Without it, "AUTO" would stay set for later loads.
            platform::Finally restore([&] { options.TextLoadFormat = saved; });
            options.TextLoadFormat = "AUTO";
            // Done only after the file has been opened, so a file that cannot be opened does not
            // cost the user the selected text.
            if (input_.HasSelection()) input_.DeleteSelection();
            input_.LoadFromStream(file);
            input_.FormatAll();
            input_.PaginateView();
            AfterEdit();
            return true;
        }
        // The object registry has first choice; CompressedPicture takes over only for files it
        // returns nothing for.
        std::shared_ptr<TRtObject> object = CreateObjectForFile(fileName.toStdString(), false);
        if (!object) object = CompressedPicture(fileName);
        if (!object) return false;
        object->SetWriteRTFMode(TRtObjectWriteRTFMode::wobBoth);
        object->SetParentColor(false);
        object->SetParentFont(false);
        // A result of 0 means that the object was not inserted, so there is no edit to follow up.
        if (objects_->InsertObject(object) == 0) return false;
        AfterEdit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ------------------------------------------------------------------ drag over and drop

void TRtCustomRtfEdit::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Tested for null here because the condition below uses the result before it reaches its own
    // null test.
    const bool file = data != nullptr && !DroppedFile(*data).isEmpty();
    // A drag is refused if dragging is off or the text cannot be changed. A file additionally
    // needs acceptFiles_, and anything else has to carry text.
    if (!dragAndDropSupport_ || input_.ReadOnly() || !input_.CanChange() ||
        (file && !acceptFiles_) || data == nullptr || (!file && !data->hasText())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TRtCustomRtfEdit::dragMoveEvent(QDragMoveEvent* event) {
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t index = 0;
    int32_t x = 0;
    // Away from any text there is no place to drop, so the bar from the last move is removed and
    // the drag refused at this point. The next move asks again.
    if (!HitAt(event->position().toPoint(), par, line, index, x)) {
        input_.SetInsertMarker(nullptr, nullptr, platform::colors::kBlack, 0);
        event->ignore();
        return;
    }
    // A bar shows where the drop goes.
    input_.SetInsertMarker(par, line, platform::colors::kBlack,
                           input_.GetCaretIndexAt(*par, *line, x));
    event->acceptProposedAction();
    update();
}

void TRtCustomRtfEdit::dragLeaveEvent(QDragLeaveEvent* event) {
    // The drag can end outside this editor without a dropEvent, so the bar has to be removed here
    // as well.
    input_.SetInsertMarker(nullptr, nullptr, platform::colors::kBlack, 0);
    TextPaintView::dragLeaveEvent(event);
}

void TRtCustomRtfEdit::dropEvent(QDropEvent* event) {
    // Done before any of the early returns, so the bar disappears whether or not the drop is
    // taken.
    input_.SetInsertMarker(nullptr, nullptr, platform::colors::kBlack, 0);
    const QPoint p = event->position().toPoint();
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !dragAndDropSupport_) {
        event->ignore();
        return;
    }
    // Files are looked at before text, because a file drag may also carry its name or address as
    // text, which would otherwise be inserted.
    const QString file = DroppedFile(*data);
    if (!file.isEmpty()) {
        if (!acceptFiles_ || !BeginChange()) {
            event->ignore();
            return;
        }
        // The caret goes to the drop point before onDropFile_ is called. A handler that inserts
        // the file itself and clears proceed thus finds the caret in the right place.
        SetCaretPos(CharPosAt(p));
        bool proceed = true;
        if (onDropFile_) onDropFile_(file, proceed);
        if (proceed) InsertDroppedFile(file);
        event->acceptProposedAction();
        return;
    }
    // The editor the drag came from: the desktop's drag source, else the one the data names.
    auto* source = qobject_cast<TRtCustomRtfEdit*>(event->source());
    // The drag data names its editor by a hexadecimal number, which serves when Qt gives no source
    // widget.
    if (source == nullptr && data->hasFormat(kDragSourceMime)) {
        bool ok = false;
        const quintptr named = data->data(kDragSourceMime).toULongLong(&ok, 16);
        // The number is only compared with the addresses of this application's living widgets and
        // never used as a pointer. A number from another process or a closed editor normally
        // matches nothing, and the drop then goes on as plain text.
        for (QWidget* widget : QApplication::allWidgets())
            if (ok && reinterpret_cast<quintptr>(widget) == named)
                source = qobject_cast<TRtCustomRtfEdit*>(widget);
    }
    // The position is taken before anything is changed, as it refers to the text as the user sees
    // it. MoveSelectionTo makes the correction for the deleted range.
    const int32_t target = CharPosAt(p);
    // Ctrl held at the last mouse move or at the drop itself makes it a copy.
    const bool copy = keys_.CtrlAtLastMove || (event->modifiers() & Qt::ControlModifier);
    if (source == this) {
        MoveSelectionTo(target, copy);
    } else if (source != nullptr) {
        if (!BeginChange()) return;
        SetCaretPos(target);
        DropFromEditor(*source, copy);
    } else if (data->hasText()) {
        if (!BeginChange()) return;
        SetCaretPos(target);
        // Only the text is passed on from foreign data; other formats it may offer are left out.
        QMimeData plain;
        plain.setText(data->text());
        const CommandUndo undo(input_, ukDragAndDrop);
        PasteMimeData(plain);
    } else {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    input_.ShowCaret();
    setFocus();
}

// ------------------------------------------------------------------ linked object data

int TRtCustomRtfEdit::LoadLinkedObjects() {
    // Fetches the data of linked objects once the document's folder is known, which AttachObject
    // could not yet do while the text was being loaded. Without a folder nothing is tried.
    if (linkedDataFolder_.isEmpty()) return 0;
    int loaded = 0;
    input_.ForEachTextObject([&](TTextObj& record) {
        auto* object = dynamic_cast<TRtObject*>(record.Object.get());
        // Objects that already have data are skipped. LoadLinkedData marks an object as looked for
        // even if its file is missing, so a second call does not try that one again.
        if (object == nullptr || object->DataLoaded() || object->StreamName().empty()) return;
        if (LoadLinkedData(record, *object, linkedDataFolder_)) ++loaded;
    });
    // Loaded objects bring their own sizes, which moves lines and page breaks. If nothing was
    // loaded, the layout still holds.
    if (loaded > 0) {
        input_.FormatAll();
        input_.PaginateView();
        update();
    }
    return loaded;
}

}  // namespace lks::richtext
