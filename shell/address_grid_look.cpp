#include "shell/address_grid_look.h"

#include <QPainter>

#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"

namespace lks::shell {

GridTitleHeader::GridTitleHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent),
      title_(Qt::cyan),
      text_(Qt::darkBlue),
      highlight_(Qt::yellow) {
    setSectionsClickable(true);
    setHighlightSections(false);
}

void GridTitleHeader::SetColors(const QColor& title, const QColor& text, const QColor& highlight) {
    if (title.isValid()) title_ = title;
    if (text.isValid()) text_ = text;
    if (highlight.isValid()) highlight_ = highlight;
    viewport()->update();
}

void GridTitleHeader::SetHighlighted(int section) {
    highlighted_ = section;
    viewport()->update();
}

QColor GridTitleHeader::SectionColor(int section) const {
    return section == highlighted_ ? highlight_ : title_;
}

void GridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
    if (!rect.isValid() || model() == nullptr) return;
    painter->save();
    painter->fillRect(rect, SectionColor(section));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    // The highlight is light: its title reads in black.
    painter->setPen(section == highlighted_ ? QColor(Qt::black) : text_);
    painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      model()->headerData(section, orientation()).toString());
    painter->restore();
}

bool TaggedRowDelegate::IsTagged(const QModelIndex& cell) {
    const auto* model = qobject_cast<const dataset::DataSetTableModel*>(cell.model());
    if (model == nullptr) return false;
    for (int column = 0; column < model->columnCount(); ++column) {
        const dataset::TField* field = model->FieldAt(column);
        if (field != nullptr && field->FieldName() == "TAG")
            return model->index(cell.row(), column).data().toString() == "T";
    }
    return false;
}

void TaggedRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& cell) const {
    QStyledItemDelegate::initStyleOption(option, cell);
    if (!IsTagged(cell)) return;
    option->palette.setColor(QPalette::Text, Qt::red);
    option->palette.setColor(QPalette::HighlightedText, Qt::red);
}

}  // namespace lks::shell
