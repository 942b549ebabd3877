#pragma once

// How the address grid looks: its column titles in the colour scheme's title colours with the
// sorted column highlighted, and tagged records (TAG "T") drawn in red in every column.

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace lks::shell {

class GridTitleHeader : public QHeaderView {
  public:
    explicit GridTitleHeader(QWidget* parent = nullptr);

    void SetColors(const QColor& title, const QColor& text, const QColor& highlight);
    // The highlighted column; -1: none.
    void SetHighlighted(int section);
    int Highlighted() const { return highlighted_; }
    QColor SectionColor(int section) const;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
    // Room for the title as it is painted: in bold, within its margins.
    QSize sectionSizeFromContents(int section) const override;

  private:
    QFont TitleFont() const;

    QColor title_;
    QColor text_;
    QColor highlight_;
    int highlighted_ = -1;
};

class TaggedRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Whether the row's record is tagged: its TAG column holds "T".
    static bool IsTagged(const QModelIndex& cell);

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& cell) const override;
};

}  // namespace lks::shell
