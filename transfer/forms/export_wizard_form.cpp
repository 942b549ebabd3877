// The engine's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/grid_print.h"
#include "tabledb/table.h"
#include "transfer/dbase_writer.h"
#include "transfer/export_formats.h"
#include "transfer/export_table.h"
#include "transfer/lotus_worksheet.h"
#include "transfer/paradox_table.h"
#include "transfer/quattro_notebook.h"
#include "transfer/spreadsheet_export.h"

#include "transfer/forms/export_wizard_form.h"
#include "transfer/forms/wizard_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/private_folder.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_printer_device.h"

namespace lks::transfer {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::MessageKind;

constexpr const char* kExportTitle = "Larkspur Exporting...";
constexpr const char* kExportStatus = "Exporting...";
// The PDF grid: screen pixels per character and per row, rows per page, the longest text.
constexpr int kPdfCharacterWidth = 6;
constexpr int kPdfRowHeight = 16;
constexpr int kPdfRowsPerPage = 40;
// The limit counts bytes of the UTF-8 text, not letters. Only values are cut to it; the captions
// keep their full length.
constexpr std::size_t kPdfMaxCharacters = 40;

// One row of the format list. The extension includes its dot and is empty when the format writes
// no file; the filter is a caption and its patterns, each closed by a bar, as the file request
// takes it.
struct ExportChoice {
    ExportFormat format;
    const char* caption;
    const char* extension;
    const char* filter;
};
// The entries stand in the order of ExportFormat's values, because SetFormat and Format convert
// between the enum and a list row and Browse uses it as an index here. A new format needs the same
// position in both, and a case in Write.
constexpr ExportChoice kExportChoices[] = {
    {ExportFormat::Text, "Text file (comma-separated)", ".csv", "Text Files (*.csv)|*.csv|"},
    {ExportFormat::DBase, "dBase table", ".dbf", "dBase Tables (*.dbf)|*.dbf|"},
    {ExportFormat::Spreadsheet, "Excel spreadsheet", ".xlsx", "Excel Files (*.xlsx)|*.xlsx|"},
    {ExportFormat::Html, "HTML table", ".html", "HTML Files (*.html)|*.html;*.htm|"},
    {ExportFormat::Xml, "XML", ".xml", "XML Files (*.xml)|*.xml|"},
    {ExportFormat::Sql, "SQL script", ".sql", "SQL Scripts (*.sql)|*.sql|"},
    {ExportFormat::Ldif, "LDIF (address books, directories)", ".ldif",
     "LDIF Files (*.ldif)|*.ldif;*.ldi|"},
    {ExportFormat::Clipboard, "Clipboard", "", ""},
    {ExportFormat::Pdf, "PDF", ".pdf", "PDF Files (*.pdf)|*.pdf|"},
    {ExportFormat::Paradox, "Paradox table", ".db", "Paradox Tables (*.db)|*.db|"},
    {ExportFormat::Lotus, "Lotus 1-2-3 worksheet (WKS)", ".wks", "Lotus Worksheets (*.wks)|*.wks|"},
    {ExportFormat::Quattro, "Quattro Pro notebook", ".wb2", "Quattro Pro Notebooks (*.wb2)|*.wb2|"},
};

// Writes through a work file in a folder of its own beside the target, which only this user
// may enter, renamed over the target once complete: nobody can put a file of theirs in the
// work file's place or read it meanwhile, and a failure leaves nothing behind. The file
// beside the work file with the extension `companion` (a table's memo file), when the writer
// made one, replaces the target's; else the target's goes.
template <typename Writer>
int WriteReplacing(const fs::path& file, Writer&& write,
                   std::optional<std::string_view> companion = std::nullopt) {
    // Declared outside the try block so that the folder lasts until the function returns, past the
    // renames below.
    std::optional<platform::PrivateFolder> work;
    try {
        // A bare name such as people.csv has an empty parent path, so the path is made absolute
        // first. The folder stands beside the target because fs::rename cannot move a file to
        // another file system.
        work.emplace(fs::absolute(file).parent_path(), ".lks-export-");
    } catch (const fs::filesystem_error&) {
        throw std::runtime_error("Can't make " + file.string());
    }
    // The work file bears the target's own name, so a companion named after it comes out right
    // too: people.dbf gives people.dbt.
    const fs::path part = work->File(file.filename().string());
    // The target is still untouched here: when the writer throws, the rename is never reached and
    // an existing file keeps its contents.
    const int count = write(part);
    fs::rename(part, file);
    if (companion) {
        const fs::path made = fs::path(part).replace_extension(*companion);
        const fs::path target = fs::path(file).replace_extension(*companion);
        std::error_code ignored;
        // When the writer made no companion, one left by an earlier table of the same name must
        // go, or it would be taken for part of the new table. A failure to remove it does not fail
        // the export.
        if (fs::exists(made))
            fs::rename(made, target);
        else
            fs::remove(target, ignored);
    }
    return count;
}

// For the formats written to a stream: opens the work file, hands it to the writer and turns a
// stream failure into an exception, which keeps WriteReplacing from renaming an incomplete file.
template <typename Writer>
int WriteStream(const fs::path& file, Writer&& write) {
    return WriteReplacing(file, [&](const fs::path& part) {
        // Binary mode keeps the line ends exactly as the writer puts them, on every platform.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Can't make " + file.string());
        const int count = write(out);
        // Closing flushes what is still buffered, so a full disk shows in the check that follows;
        // without it a truncated file could count as written. The file must also be closed before
        // WriteReplacing renames it.
        out.close();
        if (!out) throw std::runtime_error("Can't make " + file.string());
        return count;
    });
}

// Makes a value fit one grid row: everything from the first line break on is dropped, then the
// rest is cut to the limit. A value that starts with a line break becomes empty.
std::string PdfCell(std::string text) {
    const auto end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    if (text.size() > kPdfMaxCharacters) {
        // text[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
        // moves back, so no character is split: with a two-byte letter at bytes 39 and 40, the cut
        // goes from 40 to 39 and 39 bytes remain.
        std::size_t cut = kPdfMaxCharacters;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

// Collects the whole table in memory before printing, since a column's width depends on its
// longest value in any row. Row 0 of the grid holds the captions.
int WritePdf(const fs::path& file, const std::vector<ExportColumn>& columns, const RowSource& rows,
             const std::string& title) {
    addresses::PrintGrid grid;
    grid.font = {"DejaVu Sans", 7};
    std::vector<std::string> captions;
    std::vector<std::size_t> widths;
    // The widths start from the captions, so a column of short or empty values still has room for
    // its title.
    for (const ExportColumn& column : columns) {
        captions.push_back(column.name);
        widths.push_back(column.name.size());
    }
    grid.cells.push_back(std::move(captions));
    ExportRow row;
    while (rows(row)) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < row.size(); ++c) {
            cells.push_back(PdfCell(row[c].text));
            // The widths have one entry per exported column, so a row must not bring more cells
            // than there are columns.
            widths[c] = std::max(widths[c], cells.back().size());
        }
        grid.cells.push_back(std::move(cells));
    }
    // Two characters of room are added to the longest text: a column whose longest value has 12
    // bytes becomes (12 + 2) * 6 = 84 pixels wide.
    for (const std::size_t width : widths)
        grid.columnWidths.push_back(static_cast<int>(width + 2) * kPdfCharacterWidth);
    // Needs one height for each row, captions included, so it comes after the last row is added.
    grid.rowHeights.assign(grid.cells.size(), kPdfRowHeight);
    return WriteReplacing(file, [&](const fs::path& part) {
        platform::QtPrinterDevice printer(QString::fromStdString(part.string()));
        printer.SetOrientation(platform::PageOrientation::Landscape);
        addresses::PrintStringGrid(grid, title, kPdfRowsPerPage, printer, 96, 96);
        // The caption row is no record: 251 grid rows mean 250 exported records, and an empty
        // table gives 0.
        return static_cast<int>(grid.cells.size()) - 1;
    });
}

}  // namespace

// Searches by format, not by position. A format without an entry gives an empty string, which
// FormatChanged treats as having no file.
std::string ExportExtension(ExportFormat format) {
    for (const ExportChoice& choice : kExportChoices)
        if (choice.format == format) return choice.extension;
    return {};
}

// The settings are moved into settings_ before the body runs, so the body must read settings_ and
// not the parameter.
TExportWizardForm::TExportWizardForm(ExportWizardSettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName("SMEWizardDlg1");
    setWindowTitle(kExportTitle);
    auto* layout = new QVBoxLayout(this);
    auto* helpMenu = new QMenuBar(this);
    QAction* help = helpMenu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(helpMenu);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_);

    auto* choose = new QWidget;
    auto* chooseLayout = new QHBoxLayout(choose);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Export addresses to:"));
    formats_ = new QListWidget;
    for (const ExportChoice& choice : kExportChoices) formats_->addItem(choice.caption);
    left->addWidget(formats_);
    const FileRow fileRow = AddFileRow(*left);
    file_ = fileRow.file;
    connect(fileRow.browse, &QPushButton::clicked, this, &TExportWizardForm::Browse);
    chooseLayout->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Fields:"));
    fields_ = new QListWidget;
    for (const ExportColumn& column : TableColumns(settings_.table)) {
        // Constructing the item with the list as its parent also appends it, which keeps the
        // fields in table order.
        auto* item = new QListWidgetItem(QString::fromStdString(column.name), fields_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    right->addWidget(fields_);
    chooseLayout->addLayout(right);
    pages_->addWidget(choose);

    statistics_ = AddStatisticsPage(*pages_);
    const WizardFooter footer = AddWizardFooter(*this, *layout, "&Export");
    status_ = footer.status;
    run_ = footer.run;
    connect(run_, &QPushButton::clicked, this, [this] { Run(); });

    // Connected only now that file_ exists, and before the first row is chosen: going from no row
    // to row 0 runs FormatChanged, which enables the file edit and fills in the proposed name.
    connect(formats_, &QListWidget::currentRowChanged, this, &TExportWizardForm::FormatChanged);
    formats_->setCurrentRow(0);
}

// Works through the list, so a change of row also runs FormatChanged and replaces the target's
// extension. A target file with an extension of its own must therefore be set after the format.
void TExportWizardForm::SetFormat(ExportFormat format) {
    formats_->setCurrentRow(static_cast<int>(format));
}

// The list reports row -1 while nothing is selected; that counts as row 0, the text format.
ExportFormat TExportWizardForm::Format() const {
    return static_cast<ExportFormat>(std::max(formats_->currentRow(), 0));
}

void TExportWizardForm::SetTargetFile(const QString& file) {
    file_->setText(file);
}

QString TExportWizardForm::TargetFile() const {
    return file_->text();
}

// Names must match exactly, case included. Fields not named are unchecked, and names the table
// does not have are passed over; an empty list leaves nothing checked, which Run refuses.
void TExportWizardForm::SetFields(const std::vector<std::string>& fields) {
    for (int i = 0; i < fields_->count(); ++i) {
        QListWidgetItem* item = fields_->item(i);
        const bool chosen =
            std::find(fields.begin(), fields.end(), item->text().toStdString()) != fields.end();
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<std::string> TExportWizardForm::Fields() const {
    std::vector<std::string> fields;
    for (int i = 0; i < fields_->count(); ++i)
        if (fields_->item(i)->checkState() == Qt::Checked)
            fields.push_back(fields_->item(i)->text().toStdString());
    return fields;
}

QString TExportWizardForm::StatisticsText() const {
    return statistics_->toPlainText();
}

// The proposed file follows the format: the table's name with the format's extension.
void TExportWizardForm::FormatChanged() {
    const std::string extension = ExportExtension(Format());
    file_->setEnabled(!extension.empty());
    // For the clipboard the edit is only disabled and keeps its text, so the next file format
    // chosen starts from the same name.
    if (extension.empty()) return;
    // A name already entered keeps its folder and stem: /exports/list.csv becomes
    // /exports/list.sql when SQL is chosen.
    fs::path proposed = file_->text().trimmed().toStdString();
    // Only the last part of the data file's path is joined, because joining an absolute path would
    // discard initialDir.
    if (proposed.empty())
        proposed = fs::path(settings_.initialDir) / fs::path(settings_.fileName).filename();
    file_->setText(QString::fromStdString(proposed.replace_extension(extension).string()));
}

void TExportWizardForm::Browse() {
    const ExportChoice& choice = kExportChoices[static_cast<int>(Format())];
    // The clipboard has no file to choose.
    if (*choice.extension == '\0') return;
    platform::FileRequest request;
    request.save = true;
    request.title = "Select a Name for the Exported File";
    request.folder = settings_.initialDir;
    request.filter = choice.filter;
    request.file_name = fs::path(file_->text().toStdString()).filename().string();
    // Without a choice the edit keeps its text.
    if (const auto chosen = settings_.dialogs.ChooseFile(request))
        file_->setText(QString::fromStdString(*chosen));
}

// Writes the checked fields in the given format and returns the number of records. Failures leave
// as exceptions, which Run reports; the name is unused for the clipboard.
int TExportWizardForm::Write(ExportFormat format, const std::string& name) {
    const fs::path file = name;
    const std::vector<ExportColumn> columns = TableColumns(settings_.table, Fields());
    TableWalk walk(settings_.table, columns);
    // The rows are handed out once, from first to last, so a single writer may consume them.
    const RowSource rows = walk.Rows();
    switch (format) {
        case ExportFormat::Text:
            return WriteStream(
                file, [&](std::ostream& out) { return WriteCsvExport(out, columns, rows); });
        case ExportFormat::DBase:
            // The memo file goes beside the table under its final name.
            return WriteReplacing(
                file, [&](const fs::path& part) { return WriteDbaseExport(part, columns, rows); },
                ".dbt");
        case ExportFormat::Spreadsheet:
            // This writer reads the table itself and gets the field names instead of the rows, so
            // the walk above stays unused here.
            return WriteReplacing(file, [&](const fs::path& part) {
                return WriteSpreadsheet(settings_.table, part,
                                        {.memoLimit = kSpreadsheetCellLimit, .fields = Fields()});
            });
        case ExportFormat::Html:
            return WriteStream(file, [&](std::ostream& out) {
                return WriteHtmlExport(out, columns, rows,
                                       fs::path(settings_.fileName).stem().string());
            });
        case ExportFormat::Xml:
            return WriteStream(
                file, [&](std::ostream& out) { return WriteXmlExport(out, columns, rows); });
        case ExportFormat::Sql:
            return WriteStream(file, [&](std::ostream& out) {
                return WriteSqlExport(out, columns, rows, settings_.tableName);
            });
        case ExportFormat::Ldif:
            return WriteStream(
                file, [&](std::ostream& out) { return WriteLdifExport(out, columns, rows); });
        case ExportFormat::Clipboard: {
            // The text is completed before the clipboard is touched, so a failing export leaves
            // the clipboard's contents alone.
            std::ostringstream text;
            const int count = WriteTabTextExport(text, columns, rows);
            QApplication::clipboard()->setText(QString::fromStdString(text.str()));
            return count;
        }
        case ExportFormat::Paradox:
            return WriteReplacing(file, [&](const fs::path& part) {
                return WriteParadoxExport(part, columns, rows);
            });
        case ExportFormat::Lotus:
            return WriteReplacing(
                file, [&](const fs::path& part) { return WriteLotusExport(part, columns, rows); });
        case ExportFormat::Quattro:
            return WriteReplacing(file, [&](const fs::path& part) {
                return WriteQuattroExport(part, columns, rows);
            });
        case ExportFormat::Pdf:
            return WritePdf(file, columns, rows, fs::path(settings_.fileName).stem().string());
    }
    // Reached only with a value outside the enum.
    return 0;
}

// All questions and refusals come before the first write, so a return from them leaves the files
// and the statistics as they were.
bool TExportWizardForm::Run() {
    // Returns false so that a refusal is a single return statement.
    const auto say = [this](const std::string& text) {
        settings_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, text});
        return false;
    };
    if (Fields().empty()) return say("Select fields first");
    const ExportFormat format = Format();
    std::string file;
    if (format != ExportFormat::Clipboard) {
        file = file_->text().trimmed().toStdString();
        if (file.empty()) return say("You must enter a file name");
        // The extension is added before the check for an existing file, so the question concerns
        // the file really written: people becomes people.csv, while people.txt stays as typed.
        if (fs::path(file).extension().empty()) file += ExportExtension(format);
        if (fs::exists(file) &&
            settings_.dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                                           file + " already exists.\r\n\r\nOverwrite?"}) !=
                platform::DialogResult::Yes)
            return false;
    }
    status_->setText(kExportStatus);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string failure;
    try {
        // When Write throws, the assignment does not happen and exported_ keeps the count of the
        // last successful run.
        exported_ = Write(format, file);
    } catch (const std::exception& error) {
        // Kept instead of shown at once, so that the cursor and the status line are restored
        // before the message box opens.
        failure = error.what();
    }
    QApplication::restoreOverrideCursor();
    status_->clear();
    if (!failure.empty()) return say(failure);
    const std::string where = format == ExportFormat::Clipboard ? "the clipboard" : file;
    statistics_->setPlainText(QString::fromStdString(
        "Records exported: " + std::to_string(exported_) + "\nTo: " + where));
    // Page 0 is the chooser, added first in the constructor; page 1 holds the statistics.
    pages_->setCurrentIndex(1);
    return true;
}

}  // namespace lks::transfer
