/*
 * Paints the grid's titles as flat coloured sections and the text of tagged rows in red. The
 * header's setters only store a colour or section and ask for a repaint; paintSection reads them
 * when Qt next draws. Measuring and painting share TitleFont, so a section sized to its contents
 * has room for the bold title. The delegate keeps no state and looks up the tag for each cell it
 * styles.
 */
#include "shell/address_grid_look.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"

namespace lks::shell {
namespace {

// Between a title and its section's edges.
constexpr int kTitleMargin = 4;

}  // namespace

GridTitleHeader::GridTitleHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent),
      title_(Qt::cyan),
      text_(Qt::darkBlue),
      highlight_(Qt::yellow) {
    // A QHeaderView created directly ignores clicks until this is set.
    setSectionsClickable(true);
    setHighlightSections(false);
}

void GridTitleHeader::SetColors(const QColor& title, const QColor& text, const QColor& highlight) {
    // An invalid QColor leaves that colour as it was, so a caller can change one and pass QColor()
    // for the others.
    if (title.isValid()) title_ = title;
    if (text.isValid()) text_ = text;
    if (highlight.isValid()) highlight_ = highlight;
    // A header is a scroll area and paints on its viewport, so that is what must be updated.
    viewport()->update();
}

// Takes a logical index, as paintSection does, so the mark stays with its column when sections
// move. An index no column has, such as -1, highlights none.
void GridTitleHeader::SetHighlighted(int section) {
    highlighted_ = section;
    viewport()->update();
}

QFont GridTitleHeader::TitleFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QSize GridTitleHeader::sectionSizeFromContents(int section) const {
    QSize size = QHeaderView::sectionSizeFromContents(section);
    if (model() == nullptr) return size;
    const int title =
        QFontMetrics(TitleFont())
            .horizontalAdvance(model()->headerData(section, orientation()).toString());
    // The margins each side, and the line at the right.
    size.setWidth(std::max(size.width(), title + 2 * kTitleMargin + 1));
    return size;
}

QColor GridTitleHeader::SectionColor(int section) const {
    return section == highlighted_ ? highlight_ : title_;
}

void GridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
    if (!rect.isValid() || model() == nullptr) return;
    // The painter goes on to other sections, so its pen and font are put back at the end.
    painter->save();
    painter->fillRect(rect, SectionColor(section));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setFont(TitleFont());
    // The highlight is light: its title reads in black.
    painter->setPen(section == highlighted_ ? QColor(Qt::black) : text_);
    painter->drawText(rect.adjusted(kTitleMargin, 0, -kTitleMargin, 0),
                      Qt::AlignVCenter | Qt::AlignLeft,
                      model()->headerData(section, orientation()).toString());
    painter->restore();
}

bool TaggedRowDelegate::IsTagged(const QModelIndex& cell) {
    // Only cells directly from a DataSetTableModel can be tagged; for those of a proxy model the
    // cast gives null. The TAG field must be among the model's columns, and its text must be
    // exactly "T".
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
    // The base call fills the option, text colour included, so it comes first or it could
    // overwrite the red. Both palette roles are set so that a tagged row stays red while selected.
    QStyledItemDelegate::initStyleOption(option, cell);
    if (!IsTagged(cell)) return;
    option->palette.setColor(QPalette::Text, Qt::red);
    option->palette.setColor(QPalette::HighlightedText, Qt::red);
}

}  // namespace lks::shell
