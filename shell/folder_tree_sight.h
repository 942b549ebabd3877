#pragma once

// FolderTreeSight: keeps the current folder of a folder tree in sight. The tree's model reads
// the folders on the way down to it a level at a time in the background and sorts each level
// later, and every change of rows on the way moves the folder; a tree scrolled to it while
// hidden had no height to scroll in. The folder is scrolled to after each such change and when
// the tree shows.

#include <QObject>

class QFileSystemModel;
class QModelIndex;
class QTreeView;

namespace lks::shell {

class FolderTreeSight final : public QObject {
  public:
    // Follows the tree's current folder for as long as the tree lives.
    FolderTreeSight(QTreeView& tree, QFileSystemModel& model);

    // Scrolls the current folder into sight: to the middle of the tree when it is out of it.
    void Show();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether the folder `parent` lies on the way down to the current folder.
    bool OnTheWay(const QModelIndex& parent) const;

    QTreeView& tree_;
    QFileSystemModel& model_;
};

}  // namespace lks::shell
