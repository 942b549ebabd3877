/*
 * Shows possible recipients in one of two stacked grids, a database table or an address book, and
 * reports picks and sends through OnPick and OnSend. The table follows the dataset's current
 * record in both directions through a model wrapped by a colouring proxy. The address book is
 * copied into book_rows_ instead, and FillBookGrid rebuilds its grid. Keys pressed in either grid
 * pass through the event filter into one shared search text. ShowAddressSource has to be called
 * when the source switches, since nothing here watches for that.
 */
#include "mail/forms/email_address_grids.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"

namespace lks::mail {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kTagged(Qt::red);

std::string Trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// The table's rows in red when tagged, navy otherwise; titles bold, navy, the sorted one blue.
class TagColourModel final : public QIdentityProxyModel {
  public:
    explicit TagColourModel(QObject* parent) : QIdentityProxyModel(parent) {}
    // Column 0 is assumed until ColumnsChanged first runs; -1 means that no tag column is shown,
    // and then all rows are navy.
    int tagColumn = 0;
    int sortColumn = -1;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole) {
            if (tagColumn < 0) return kNavy;
            // The colour of any cell depends on the tag cell of its row, so the lookup goes to
            // that column rather than to the cell asked about.
            const QModelIndex tag = this->index(index.row(), tagColumn);
            return QIdentityProxyModel::data(tag, Qt::DisplayRole).toString().trimmed() == "T"
                       ? kTagged
                       : kNavy;
        }
        return QIdentityProxyModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::ForegroundRole)
            return section == sortColumn ? QColor(Qt::blue) : kNavy;
        if (orientation == Qt::Horizontal && role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// The cast is unchecked: it holds only for table_grid_, whose model is set to a TagColourModel in
// the constructor. Without a table source the view has no model and this returns null.
TagColourModel* ColoursOf(QTableView* view) {
    return static_cast<TagColourModel*>(view->model());
}

}  // namespace

EmailAddressGrids::EmailAddressGrids(EmailAddressSource& source,
                                     std::vector<EmailGridColumn> columns, QWidget* parent)
    : QWidget(parent), source_(source), columns_(std::move(columns)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mode_ = new QLabel(this);
    mode_->setObjectName("lblMode");
    mode_->setAutoFillBackground(true);
    layout->addWidget(mode_);
    stack_ = new QStackedLayout;
    auto* grids = stack_;
    table_grid_ = new QTableView(this);
    table_grid_->setObjectName("DBGrid1");
    table_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_grid_->verticalHeader()->hide();
    table_grid_->verticalHeader()->setDefaultSectionSize(20);
    book_grid_ = new QTableWidget(0, 3, this);
    book_grid_->setObjectName("BookGrid");
    book_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    book_grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    book_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    book_grid_->verticalHeader()->hide();
    book_grid_->verticalHeader()->setDefaultSectionSize(20);
    book_grid_->setHorizontalHeaderLabels({"T", "Description", "Email"});
    grids->addWidget(table_grid_);
    grids->addWidget(book_grid_);
    layout->addLayout(grids, 1);
    search_label_ = new QLabel(this);
    search_label_->setObjectName("lblSearchString");
    layout->addWidget(search_label_);

    if (dataset::TDataSource* data = source_.TableSource()) {
        model_ = new dataset::DataSetTableModel(*data, this);
        std::vector<dataset::DataSetTableModel::Column> shown;
        shown.reserve(columns_.size());
        for (const EmailGridColumn& c : columns_)
            shown.push_back({c.field, QString::fromStdString(c.title)});
        model_->SetColumns(std::move(shown));
        model_->SetReadOnly(true);
        auto* colours = new TagColourModel(this);
        colours->setSourceModel(model_);
        table_grid_->setModel(colours);
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { ColumnsChanged(); });
        for (std::size_t i = 0; i < columns_.size(); ++i)
            table_grid_->setColumnWidth(static_cast<int>(i), columns_[i].width);
        // setModel gives the view a new selection model, so this connection must come after it.
        // Row numbers pass to model_ unchanged because the identity proxy keeps them.
        connect(table_grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, model_,
                [this](const QModelIndex& current) { model_->SetCurrentRow(current.row()); });
        // The way back, from dataset to grid. Stopping when the row is already current keeps the
        // two connections from calling each other in circles. qMax turns the column -1 of a grid
        // without a current cell into 0.
        connect(model_, &dataset::DataSetTableModel::currentRowChanged, table_grid_,
                [this](int row) {
                    const QModelIndex current = table_grid_->currentIndex();
                    if (row < 0 || current.row() == row) return;
                    table_grid_->setCurrentIndex(
                        table_grid_->model()->index(row, qMax(0, current.column())));
                });
        connect(table_grid_, &QTableView::clicked, this,
                [this](const QModelIndex& index) { TableClicked(index); });
        connect(table_grid_, &QTableView::doubleClicked, this,
                [this](const QModelIndex& index) { TableDoubleClicked(index); });
        connect(table_grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int column) { SortByColumn(column); });
    }
    connect(book_grid_, &QTableWidget::cellPressed, this,
            [this](int row, int column) { BookPressed(row, column); });
    connect(book_grid_, &QTableWidget::cellClicked, this,
            [this](int row, int) { BookClicked(row); });
    connect(book_grid_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { BookDoubleClicked(row); });
    // The filter sees keys before the grids do; otherwise their built-in keyboard search would act
    // on typed letters.
    table_grid_->installEventFilter(this);
    book_grid_->installEventFilter(this);
}

EmailAddressGrids::~EmailAddressGrids() = default;

void EmailAddressGrids::ShowAddressSource() {
    const bool book = source_.IsAddressBook();
    stack_->setCurrentWidget(book ? static_cast<QWidget*>(book_grid_) : table_grid_);
    QPalette palette = mode_->palette();
    palette.setColor(QPalette::Window, book ? QColor(0, 128, 128) : QColor(128, 0, 0));
    palette.setColor(QPalette::WindowText, QColor(0, 255, 255));
    mode_->setPalette(palette);
    if (book) {
        mode_->setText(" Using Address Book. Click on the Database tab to use the database");
        // A viewport without a width yet borrows the table grid's. The tag column takes 16 pixels
        // and 20 are left over; the rest is halved, so a width of 436 gives two columns of (436 -
        // 16 - 20) / 2 = 200.
        const int width = book_grid_->viewport()->width() > 0 ? book_grid_->viewport()->width()
                                                              : table_grid_->width();
        book_grid_->setColumnWidth(0, 16);
        book_grid_->setColumnWidth(1, (width - 16 - 20) / 2);
        book_grid_->setColumnWidth(2, (width - 16 - 20) / 2);
        FillBookGrid();
    } else {
        mode_->setText(" Using Database. Click on the Address Book tab to use the Address Book");
    }
}

// The flag is kept even when the table is showing, because FillBookGrid reads it the next time the
// address book is filled.
void EmailAddressGrids::SetEmailOnly(bool on) {
    email_only_ = on;
    if (source_.IsAddressBook())
        FillBookGrid();
    else
        source_.SetEmailOnlyFilter(on);
}

// Grid row n always shows book_rows_[n], and the click and search methods rely on that to find the
// entry. Sorting the widget on its own would break the match. setItem hands each new item to the
// grid, which deletes the one it replaces.
void EmailAddressGrids::FillBookGrid() {
    book_rows_ = source_.BookEntries(email_only_);
    book_grid_->setRowCount(static_cast<int>(book_rows_.size()));
    for (int row = 0; row < static_cast<int>(book_rows_.size()); ++row) {
        const BookEntryRow& entry = book_rows_[static_cast<std::size_t>(row)];
        const QColor colour = entry.tagged ? kTagged : kNavy;
        const QString cells[] = {entry.tagged ? "T" : "", QString::fromStdString(entry.description),
                                 QString::fromStdString(entry.address)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setForeground(colour);
            book_grid_->setItem(row, column, item);
        }
    }
}

void EmailAddressGrids::SortByColumn(int column) {
    const dataset::TField* field = model_ == nullptr ? nullptr : model_->FieldAt(column);
    if (field == nullptr) return;
    // The sort is remembered by field name, not by column number, so that ColumnsChanged can find
    // the column again after it has moved. The search text is cleared because it was typed against
    // the former order.
    sort_field_ = field->FieldName();
    source_.SortBy(sort_field_);
    ColumnsChanged();
    ClearSearch();
}

// Needs model_, so it may run only when there is a table source. When a field appears twice its
// first column counts.
void EmailAddressGrids::ColumnsChanged() {
    // The columns may have been changed from the grid's column menu: the tag column and the
    // sorted one are found again by their fields.
    int tag = -1;
    sort_column_ = -1;
    for (int column = 0; column < model_->columnCount(); ++column) {
        const dataset::TField* field = model_->FieldAt(column);
        if (field == nullptr) continue;
        if (field->FieldName() == "TAG" && tag < 0) tag = column;
        if (!sort_field_.empty() && field->FieldName() == sort_field_ && sort_column_ < 0)
            sort_column_ = column;
    }
    ColoursOf(table_grid_)->tagColumn = tag;
    ColoursOf(table_grid_)->sortColumn = sort_column_;
    // Setting the proxy's members sends no change signal, so header and cells must be repainted by
    // hand.
    table_grid_->horizontalHeader()->viewport()->update();
    table_grid_->viewport()->update();
}

// Trimming removes the joining blank when one part is empty: "Mary" with no last name gives
// "Mary".
std::string EmailAddressGrids::RecordName() {
    return Trimmed(source_.CurrentField("FIRST") + " " + source_.CurrentField("LAST"));
}

void EmailAddressGrids::TableClicked(const QModelIndex& index) {
    ClearSearch();
    if (model_ == nullptr || !index.isValid()) return;
    // The record must be made current first, because ToggleTag and CurrentField take no row and
    // work on the current one.
    model_->SetCurrentRow(index.row());
    const dataset::TField* field = model_->FieldAt(index.column());
    if (field != nullptr && field->FieldName() == "TAG") {
        source_.ToggleTag();
        table_grid_->viewport()->update();
        // A click on the tag only toggles it; no recipient is picked.
        return;
    }
    if (OnPick) OnPick(RecordName(), Trimmed(source_.CurrentField("EMAIL")));
}

void EmailAddressGrids::TableDoubleClicked(const QModelIndex& index) {
    if (model_ == nullptr || !index.isValid()) return;
    const dataset::TField* field = model_->FieldAt(index.column());
    // The tag column is left to TableClicked, so a double click there sends nothing.
    if (field != nullptr && field->FieldName() == "TAG") return;
    model_->SetCurrentRow(index.row());
    if (OnSend) OnSend(Trimmed(source_.CurrentField("EMAIL")));
}

void EmailAddressGrids::BookPressed(int row, int column) {
    if (column != 0 || row < 0 || row >= static_cast<int>(book_rows_.size())) return;
    // The source is given the entry's own index, not the grid row. FillBookGrid then replaces
    // book_rows_, so nothing taken from the old rows may be used after it.
    source_.ToggleBookTag(book_rows_[static_cast<std::size_t>(row)].index);
    FillBookGrid();
    book_grid_->setCurrentCell(row, 0);
}

void EmailAddressGrids::BookClicked(int row) {
    ClearSearch();
    if (row < 0 || row >= static_cast<int>(book_rows_.size())) return;
    const BookEntryRow& entry = book_rows_[static_cast<std::size_t>(row)];
    if (OnPick) OnPick(entry.firstLine, entry.address);
}

void EmailAddressGrids::BookDoubleClicked(int row) {
    if (row < 0 || row >= static_cast<int>(book_rows_.size())) return;
    if (OnSend) OnSend(book_rows_[static_cast<std::size_t>(row)].address);
}

// The table is searched by address, the book by a name equal to the whole description. The first
// match in the book becomes current; without one the current cell stays.
void EmailAddressGrids::LocateRecipient(const std::string& name, const std::string& address) {
    if (!source_.IsAddressBook()) {
        source_.LocateByField("EMAIL", address);
        return;
    }
    for (std::size_t row = 0; row < book_rows_.size(); ++row)
        if (book_rows_[row].description == name) {
            book_grid_->setCurrentCell(static_cast<int>(row), 1);
            return;
        }
}

// Compares the start of each description without regard to case, from the top down: "ma" finds the
// first entry such as "Mary Smith".
bool EmailAddressGrids::FindInBook(const QString& text) {
    const QString wanted = text.toUpper();
    for (int row = 0; row < static_cast<int>(book_rows_.size()); ++row) {
        if (QString::fromStdString(book_rows_[static_cast<std::size_t>(row)].description)
                .toUpper()
                .startsWith(wanted)) {
            book_grid_->setCurrentCell(row, 1);
            return true;
        }
    }
    return false;
}

void EmailAddressGrids::TypeAhead(int key, const QString& text) {
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        ClearSearch();
        return;
    }
    if (key == Qt::Key_Backspace) {
        // Shortening the text does not search again, so the grid stays on its row; on empty text
        // this does nothing.
        search_.chop(1);
        ShowSearch();
        return;
    }
    if (text.isEmpty() || !text.at(0).isPrint()) return;
    search_ += text;
    if (source_.IsAddressBook()) {
        // Without a match the book grid stays where it is and keeps the character.
        FindInBook(search_);
    } else if (!source_.FindOnIndex(search_.toStdString())) {
        // In the table a key that leads to no match is taken back: "smi" plus "x" returns to
        // "smi". The length of text is used because one key press can deliver more than one
        // character.
        search_.chop(text.size());
    }
    ShowSearch();
}

void EmailAddressGrids::ClearSearch() {
    search_.clear();
    ShowSearch();
}

void EmailAddressGrids::ShowSearch() {
    search_label_->setText(search_);
}

bool EmailAddressGrids::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == table_grid_ || watched == book_grid_) && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool arrow = key.key() == Qt::Key_Up || key.key() == Qt::Key_Down;
        // Backspace is named separately because its text is not printable. Keys held with Ctrl or
        // Alt are not typing, so grid shortcuts such as Ctrl+C still reach the grid.
        const bool typed = key.key() == Qt::Key_Backspace ||
                           (!key.text().isEmpty() && key.text().at(0).isPrint() &&
                            !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
        if (arrow || typed) TypeAhead(key.key(), key.text());
        // The arrows still move; typed keys go no further.
        return typed;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lks::mail
