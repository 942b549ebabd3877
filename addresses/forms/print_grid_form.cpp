/*
 * Copies a table view into an editable grid of texts and prints that copy. LoadFromDBGrid fills
 * the grid by walking the dataset behind the view; from then on the user's edits, column widths,
 * column order and font live in the grid widget and do not flow back to the dataset. Contents
 * turns the widget into a plain structure at the moment of printing, and PrintCMDClick hands it to
 * the printer. The title outlives the form in a static member, the rows per page through the
 * shell.
 */
#include "addresses/forms/print_grid_form.h"

#include "addresses/forms/table_tools_shell.h"
#include "dataset/dataset.h"
#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/scope_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lks::addresses {

std::string TPrintGridForm::LastGridTitle;

TPrintGridForm::TPrintGridForm(TTableToolsShell& shell, QWidget* parent)
    : QDialog(parent),
      shell_(shell),
      grid_(new QTableWidget(this)),
      title_(new QLineEdit(this)),
      rows_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("PrintGridForm"));
    setWindowTitle(QStringLiteral("Print Grid"));
    auto* help = new QLabel(QStringLiteral("Drag column borders to adjust column widths.        "
                                           "     Click on a cell to edit the text."),
                            this);
    grid_->setObjectName(QStringLiteral("SG1"));
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsMovable(true);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    title_->setObjectName(QStringLiteral("edGridTitle"));
    title_->setText(QString::fromStdString(LastGridTitle));
    rows_->setObjectName(QStringLiteral("SpinEdit1"));
    // The spin box clamps the stored setting to this range, so a stored 0 shows as 1 and a page
    // holds at least one row.
    rows_->setRange(1, 9999);
    rows_->setValue(shell.GridPrintRows());
    auto* print = new QPushButton(QStringLiteral("&Print"), this);
    print->setObjectName(QStringLiteral("PrintCMD"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Button1"));
    // With no auto-default button, Enter in the title box neither prints nor closes the form.
    for (QPushButton* b : {print, close}) b->setAutoDefault(false);
    auto* menu = new QMenuBar(this);
    QAction* font = menu->addAction(QStringLiteral("&Font"));
    font->setObjectName(QStringLiteral("Font1"));

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral(" Grid Printout Title "), this));
    settings->addWidget(title_, 1);
    settings->addWidget(new QLabel(QStringLiteral("Rows per Page"), this));
    settings->addWidget(rows_);
    settings->addWidget(print);
    settings->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(help);
    layout->addWidget(grid_, 1);
    layout->addLayout(settings);

    connect(print, &QPushButton::clicked, this, [this] { PrintCMDClick(); });
    connect(close, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(font, &QAction::triggered, this, [this] { Font1Click(); });
}

TPrintGridForm::~TPrintGridForm() = default;

// Captions and widths come from the view's model, the record texts from the dataset's fields. A
// view without a dataset model still gets its columns, but no rows.
void TPrintGridForm::LoadFromDBGrid(QTableView& view) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guards run in reverse order on every exit, exceptions included: first the dataset is put
    // back, then the cursor.
    const platform::Finally restoreCursor([] { QApplication::restoreOverrideCursor(); });
    auto* model = dataset::DataSetTableModel::Behind(view.model());
    const int columns = view.model() == nullptr ? 0 : view.model()->columnCount();
    grid_->clear();
    grid_->setColumnCount(columns);
    grid_->setRowCount(0);
    QStringList captions;
    // Field names are kept per column so that each record's text can be looked up by name during
    // the walk. A column without a field keeps its place with an empty name, which keeps names and
    // column numbers in step.
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) {
        captions.push_back(view.model()->headerData(c, Qt::Horizontal).toString());
        grid_->setColumnWidth(c, view.columnWidth(c));
        const dataset::TField* field = model == nullptr ? nullptr : model->FieldAt(c);
        names.push_back(field == nullptr ? std::string() : field->FieldName());
    }
    grid_->setHorizontalHeaderLabels(captions);
    // The first column's field is the way to the dataset; without it the grid keeps its headings
    // and stays empty.
    dataset::TField* first = model == nullptr ? nullptr : model->FieldAt(0);
    if (first == nullptr) return;
    dataset::TDataSet& data = first->DataSet();
    // The dataset goes back to where it was, and the grid shows nothing of the walk.
    const dataset::TBookmark position =
        data.BookmarkAvailable() ? data.GetBookmark() : dataset::TBookmark{};
    data.DisableControls();
    const platform::Finally putBack([&] {
        // The move back happens while controls are still disabled, so attached views do not show
        // the jump. Enabling them first would expose it.
        if (!position.empty() && data.BookmarkValid(position)) data.GotoBookmark(position);
        data.EnableControls();
    });
    // The walk starts at the first record wherever the view stood, and Next must close each round
    // or Eof would not be reached.
    data.First();
    while (!data.Eof()) {
        const int row = grid_->rowCount();
        grid_->setRowCount(row + 1);
        for (int c = 0; c < columns; ++c) {
            const dataset::TField* field = data.FindField(names[c]);
            grid_->setItem(
                row, c,
                new QTableWidgetItem(
                    field == nullptr ? QString() : QString::fromStdString(field->DisplayText())));
        }
        data.Next();
    }
}

// Builds the printout from what the widget holds now. Widths, captions and cells all follow the
// same column order, so they must be gathered through the same list.
PrintGrid TPrintGridForm::Contents() const {
    PrintGrid contents;
    const QFont font = grid_->font();
    contents.font = {font.family().toStdString(),
                     font.pointSizeF(),
                     font.bold(),
                     font.italic(),
                     font.underline(),
                     font.strikeOut()};
    const int columns = grid_->columnCount();
    // Columns in the order they are shown, the user's moves included.
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(columns));
    // Dragging a header changes its visual position but not its logical index. With three columns
    // and the last dragged to the front, the order is 2, 0, 1, and each row is read in that
    // sequence.
    for (int visual = 0; visual < columns; ++visual)
        order.push_back(grid_->horizontalHeader()->logicalIndex(visual));
    std::vector<std::string> captions;
    for (int c : order) {
        contents.columnWidths.push_back(grid_->columnWidth(c));
        const QTableWidgetItem* item = grid_->horizontalHeaderItem(c);
        captions.push_back(item == nullptr ? std::string() : item->text().toStdString());
    }
    // The captions become row 0 and the header's height goes with them, so cells and row heights
    // stay the same length: 10 records give 11 of each.
    contents.cells.push_back(std::move(captions));
    contents.rowHeights.push_back(grid_->horizontalHeader()->height());
    for (int r = 0; r < grid_->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c : order) {
            // A cell without an item counts as empty text, which keeps each row as long as the
            // caption row.
            const QTableWidgetItem* item = grid_->item(r, c);
            row.push_back(item == nullptr ? std::string() : item->text().toStdString());
        }
        contents.cells.push_back(std::move(row));
        contents.rowHeights.push_back(grid_->rowHeight(r));
    }
    return contents;
}

void TPrintGridForm::PrintCMDClick() {
    platform::PrinterDevice* printer = shell_.SetUpPrinter();
    // A null printer or one that is not ready ends the command before anything is printed or
    // remembered.
    if (printer == nullptr || !platform::PrinterReady(shell_.Dialogs(), *printer)) return;
    const std::string title = title_->text().toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const platform::Finally restoreCursor([] { QApplication::restoreOverrideCursor(); });
    try {
        // Widths and heights in the contents are screen pixels, so the grid's logical resolution
        // is passed with them.
        PrintStringGrid(Contents(), title, rows_->value(), *printer, grid_->logicalDpiX(),
                        grid_->logicalDpiY());
    } catch (const platform::PrinterIoError& e) {
        shell_.Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
        return;
    }
    // Reached after a print without an error, so a failed one leaves the earlier title for the
    // next form to start with.
    LastGridTitle = title;
}

void TPrintGridForm::Font1Click() {
    // An empty result keeps the current font. A chosen one changes the grid on screen and, through
    // Contents, the printout.
    if (const std::optional<QFont> font = shell_.ChooseFont(grid_->font())) grid_->setFont(*font);
}

void TPrintGridForm::KeepRowsSetting() {
    shell_.SetGridPrintRows(rows_->value());
}

// Button, Escape and window closing can leave by different routes, so the setting is stored both
// here and in closeEvent. Closing a visible dialog also leads to this method, which then just
// stores the same value again.
void TPrintGridForm::done(int result) {
    KeepRowsSetting();
    QDialog::done(result);
}

void TPrintGridForm::closeEvent(QCloseEvent* event) {
    KeepRowsSetting();
    QDialog::closeEvent(event);
}

}  // namespace lks::addresses
