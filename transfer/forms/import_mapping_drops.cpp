/*
 * Lets the fields of an import be mapped by dragging: a source row onto a combo box selects it
 * there, one combo box onto another moves its choice, and a combo box onto the source list clears
 * it. Each drag carries a row number or an object name under its own MIME type. An event filter on
 * the list's viewport and the combo boxes sends drag events to CanDrop and Drop, and mouse events
 * to MouseOnTarget, which starts the combo box drags. Index 0 of a combo box means no field, so
 * source row n is index n + 1.
 */
#include "transfer/forms/import_mapping_drops.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace lks::transfer {

namespace {

constexpr const char* kSourceFieldType = "application/x-larkspur-import-source";
constexpr const char* kTargetType = "application/x-larkspur-import-target";

}  // namespace

QStringList SourceFieldList::mimeTypes() const {
    return {kSourceFieldType};
}

QMimeData* SourceFieldList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    // Carries the row number and not the text, so source fields with equal names stay distinct.
    data->setData(kSourceFieldType, QByteArray::number(row(items.front())));
    return data;
}

ImportMappingDrops::ImportMappingDrops(QListWidget& source, std::span<QComboBox* const> targets,
                                       QObject* parent)
    : QObject(parent),
      source_(source),
      sourceViewport_(source.viewport()),
      targets_(targets.begin(), targets.end()) {
    source_.setDragDropMode(QAbstractItemView::DragOnly);
    source_.setDefaultDropAction(Qt::CopyAction);
    // Choosing DragOnly switches drops off, so they are switched on again after it; the list has
    // to take combo boxes dropped back on it.
    source_.setAcceptDrops(true);
    sourceViewport_->setAcceptDrops(true);
    // Qt delivers a scroll area's mouse and drag events to its viewport, so a filter on the list
    // itself would miss them.
    sourceViewport_->installEventFilter(this);
    for (QComboBox* target : targets_) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

QMimeData* ImportMappingDrops::TargetDragData(const QComboBox& target) {
    auto* data = new QMimeData;
    data->setData(kTargetType, target.objectName().toUtf8());
    return data;
}

QComboBox* ImportMappingDrops::Target(const QObject* widget) const {
    const auto found = std::find(targets_.begin(), targets_.end(), widget);
    return found == targets_.end() ? nullptr : *found;
}

QComboBox* ImportMappingDrops::DraggedTarget(const QMimeData& data) const {
    if (!data.hasFormat(kTargetType)) return nullptr;
    const QString name = QString::fromUtf8(data.data(kTargetType));
    // A combo box whose object name lacks this prefix can receive drops, but its own drag is
    // refused everywhere.
    if (!name.startsWith("lbl")) return nullptr;
    for (QComboBox* target : targets_)
        if (target->objectName() == name) return target;
    return nullptr;
}

// Gives -1 for other data, for text that is no number and for a row the list does not have, so
// callers need only test for a negative value.
int ImportMappingDrops::DraggedSourceRow(const QMimeData& data) const {
    if (!data.hasFormat(kSourceFieldType)) return -1;
    bool number = false;
    const int row = data.data(kSourceFieldType).toInt(&number);
    return number && row >= 0 && row < source_.count() ? row : -1;
}

bool ImportMappingDrops::CanDrop(const QObject* onto, const QMimeData& data) const {
    // A source row dropped back on its own list means nothing; only a combo box is accepted there.
    if (onto == sourceViewport_) return DraggedTarget(data) != nullptr;
    if (Target(onto) == nullptr) return false;
    return DraggedSourceRow(data) >= 0 || DraggedTarget(data) != nullptr;
}

bool ImportMappingDrops::Drop(const QObject* onto, const QMimeData& data) {
    if (!CanDrop(onto, data)) return false;
    QComboBox* from = DraggedTarget(data);
    if (onto == sourceViewport_) {
        from->setCurrentIndex(0);
        return true;
    }
    QComboBox* to = Target(onto);
    if (from == nullptr) {
        // Source row 2 selects index 3, since index 0 is the empty choice.
        to->setCurrentIndex(DraggedSourceRow(data) + 1);
    } else if (from != to) {
        // The choice is copied before its origin is cleared, and replaces what the receiving box
        // had. The index carries over, so the combo boxes must list the same fields in the same
        // order. A box dropped on itself keeps its choice.
        to->setCurrentIndex(from->currentIndex());
        from->setCurrentIndex(0);
    }
    return true;
}

// A press on a target waits: moved far enough it drags the target's field, released it opens
// the target's list as a click does.
bool ImportMappingDrops::MouseOnTarget(QComboBox& target, QEvent& event) {
    auto& mouse = static_cast<QMouseEvent&>(event);
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            if (mouse.button() != Qt::LeftButton) return false;
            pressed_ = &target;
            pressedAt_ = mouse.position().toPoint();
            // The press is consumed here and never reaches the combo box, so the focus a click
            // would give is set by hand.
            target.setFocus(Qt::MouseFocusReason);
            return true;
        case QEvent::MouseMove:
            if (pressed_ != &target || (mouse.buttons() & Qt::LeftButton) == 0) return false;
            // Horizontal and vertical distance are added: with a drag distance of 10, a move by 6
            // and 3 still waits, one by 6 and 4 starts the drag.
            if ((mouse.position().toPoint() - pressedAt_).manhattanLength() <
                QApplication::startDragDistance())
                return true;
            // Cleared before exec, which runs until the drop; a later release then no longer opens
            // the list.
            pressed_ = nullptr;
            if (target.currentIndex() > 0) {
                auto* drag = new QDrag(&target);
                drag->setMimeData(TargetDragData(target));
                drag->exec(Qt::CopyAction, Qt::CopyAction);
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (pressed_ != &target || mouse.button() != Qt::LeftButton) return false;
            pressed_ = nullptr;
            target.showPopup();
            return true;
        default:
            return false;
    }
}

bool ImportMappingDrops::eventFilter(QObject* watched, QEvent* event) {
    const bool onSource = sourceViewport_ != nullptr && watched == sourceViewport_;
    QComboBox* target = Target(watched);
    if (!onSource && target == nullptr) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            const bool applies =
                data != nullptr &&
                (event->type() == QEvent::Drop ? Drop(watched, *data) : CanDrop(watched, *data));
            if (applies) {
                // Enter and move events derive from QDropEvent, so one cast serves all three. Only
                // the drop itself changes a combo box; the other two just show whether it would be
                // accepted.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            // Consumed even when refused, so the widget's own drop handling never runs.
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return target != nullptr && MouseOnTarget(*target, *event);
        default:
            return false;
    }
}

}  // namespace lks::transfer
