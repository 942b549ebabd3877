#pragma once

// Rows of a folder list: 20 pixels high, the folder picture 2 pixels in from the row's left
// and top edges, the folder's name at the row's top edge just right of the picture.

#include <QPixmap>
#include <QStyledItemDelegate>

namespace lks::shell {

class FolderRowDelegate final : public QStyledItemDelegate {
  public:
    static constexpr int kRowHeight = 20;
    static constexpr int kPictureMargin = 2;
    static constexpr int kTextGap = 8;

    explicit FolderRowDelegate(QObject* parent = nullptr);

    const QPixmap& Picture() const { return picture_; }
    // Where the row's text begins, from the row's left edge.
    int TextLeft() const { return picture_.width() + kTextGap; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    QPixmap picture_;
};

}  // namespace lks::shell
