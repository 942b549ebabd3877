/*
 * Paints the rows of a folder list by hand: background, picture, then name. The picture is loaded
 * once by the constructor, and both sizeHint and paint place the text by TextLeft, so the width
 * asked for agrees with what is drawn. Selection and window activity only change the colours.
 */
#include "shell/folder_row_delegate.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace lks::shell {

namespace {

// With the margin of 2 above and below, 16 just fills the row height of 20. For a picture 16 wide
// the text starts at 16 + 8 = 24, which leaves 6 pixels after the picture's right edge at 18.
constexpr int kPictureSize = 16;

QPixmap FolderPicture() {
    // The desktop theme's folder; the style's own where no theme has one.
    QIcon icon = QIcon::fromTheme("folder");
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return icon.pixmap(kPictureSize, kPictureSize);
}

}  // namespace

// Pixmaps need a running GUI application, so create the delegate after it. A later change of theme
// does not alter the picture.
FolderRowDelegate::FolderRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), picture_(FolderPicture()) {}

QSize FolderRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // With a picture 16 wide, a name 50 wide asks for 24 + 50 + 2 = 76 pixels.
    return {TextLeft() + option.fontMetrics.horizontalAdvance(text) + kPictureMargin, kRowHeight};
}

void FolderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem look = option;
    // Fills the copy with the index's own text and font; the option passed in is const and lacks
    // the text.
    initStyleOption(&look, index);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // An inactive window takes the inactive palette group, so its selection can look different
    // from the active one's.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
    // The view's painter goes on to other rows, so the font and pen set below must be undone by
    // restore().
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.brush(group, QPalette::Highlight)
                                            : option.palette.brush(group, QPalette::Base));
    painter->drawPixmap(option.rect.left() + kPictureMargin, option.rect.top() + kPictureMargin,
                        picture_);
    painter->setFont(look.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect text = option.rect.adjusted(TextLeft(), 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.text);
    painter->restore();
}

}  // namespace lks::shell
