#pragma once

// Mapping the fields of a text import with the mouse: a source field dragged onto a target
// maps it there (one field may go to several targets); a target dragged onto another moves
// its field there and is emptied; a target dragged back onto the source list is emptied.
// A click on a target still opens its list of fields.

#include <QListWidget>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <span>
#include <vector>

class QComboBox;
class QMimeData;

namespace lks::transfer {

// The source list of the mapping window: a dragged field carries its position in the list.
class SourceFieldList final : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

class ImportMappingDrops final : public QObject {
  public:
    // Each target's list holds an empty choice, then the source fields in the list's order.
    ImportMappingDrops(QListWidget& source, std::span<QComboBox* const> targets,
                       QObject* parent = nullptr);

    // What a drag from the target carries.
    static QMimeData* TargetDragData(const QComboBox& target);
    // Whether the data may be dropped on the widget (a target or the source list's viewport).
    bool CanDrop(const QObject* onto, const QMimeData& data) const;
    // Changes the mapping as dropping the data on the widget does; false when it does not apply.
    bool Drop(const QObject* onto, const QMimeData& data);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QComboBox* Target(const QObject* widget) const;
    QComboBox* DraggedTarget(const QMimeData& data) const;
    int DraggedSourceRow(const QMimeData& data) const;
    bool MouseOnTarget(QComboBox& target, QEvent& event);

    QListWidget& source_;
    // The source list's viewport, compared with what events reach, never called: events still
    // come while the list is being freed.
    QPointer<QWidget> sourceViewport_;
    std::vector<QComboBox*> targets_;
    QComboBox* pressed_ = nullptr;
    QPoint pressedAt_;
};

}  // namespace lks::transfer
