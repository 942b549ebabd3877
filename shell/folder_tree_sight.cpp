/*
 * Keeps a folder tree's current row in sight while the file system model is still filling. The
 * model reads folders in the background, and rows that arrive later can push the current one out
 * of view. Its insert and layout signals, and the showing of the tree, therefore lead to Show,
 * which scrolls only if needed. The object is a child of the tree and goes with it.
 */
#include "shell/folder_tree_sight.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <algorithm>

namespace lks::shell {

FolderTreeSight::FolderTreeSight(QTreeView& tree, QFileSystemModel& model)
    : QObject(&tree), tree_(tree), model_(model) {
    connect(&model_, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        // Rows arriving under unrelated folders are ignored, so they do not pull the view back
        // from where the user has scrolled.
        if (OnTheWay(parent)) Show();
    });
    connect(&model_, &QFileSystemModel::layoutChanged, this,
            [this](const QList<QPersistentModelIndex>& parents) {
                // In Qt an empty list of parents means that the whole model may have changed, so
                // it counts as concerning the current folder.
                if (parents.isEmpty() || std::any_of(parents.begin(), parents.end(),
                                                     [this](const QPersistentModelIndex& parent) {
                                                         return OnTheWay(parent);
                                                     }))
                    Show();
            });
    tree_.installEventFilter(this);
}

void FolderTreeSight::Show() {
    const QModelIndex current = tree_.currentIndex();
    if (!current.isValid()) return;
    // Out of sight, it comes to the middle, with the folders around it; in sight, it stays.
    if (!tree_.viewport()->rect().contains(tree_.visualRect(current)))
        tree_.scrollTo(current, QAbstractItemView::PositionAtCenter);
}

bool FolderTreeSight::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches: the event still goes on to the tree.
    if (watched == &tree_ && event->type() == QEvent::Show) Show();
    return QObject::eventFilter(watched, event);
}

bool FolderTreeSight::OnTheWay(const QModelIndex& parent) const {
    const QString path = model_.filePath(parent);
    const QString folder = model_.filePath(tree_.currentIndex());
    // The added slash stops "/data/a" from matching "/data/ab", and the root already ends with
    // one. The current folder itself counts as on the way; with no current folder the path is
    // empty and the answer false.
    return !path.isEmpty() && !folder.isEmpty() &&
           (folder == path || folder.startsWith(path.endsWith('/') ? path : path + '/'));
}

}  // namespace lks::shell
