// The engine's headers come before Qt's, whose keywords they would meet otherwise.
#include "transfer/import_sources.h"
#include "transfer/paradox_table.h"

#include "transfer/forms/import_wizard_form.h"
#include "transfer/forms/wizard_frame.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "transfer/forms/markup_sources.h"
#include "transfer/forms/spreadsheet_forms.h"

namespace lks::transfer {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::MessageKind;

constexpr const char* kImportTitle = "Larkspur Import Dialog";
// The footer shows this from the start of the run, and the progress callback adds the number of
// records read, as in "Importing... 300".
constexpr const char* kImportStatus = "Importing...";
// The longest the spreadsheet application may take to read a spreadsheet.
constexpr int kConvertMilliseconds = 10 * 60 * 1000;

// One line of the format list: the caption the user reads and the file filter that Browse passes
// on while that line is selected.
struct ImportChoice {
    ImportFormat format;
    const char* caption;
    const char* filter;
};
// The entries must stand in the order of ImportFormat, because the list row, the enum value and
// the index here are one and the same number: SetFormat casts the enum to a row, Format casts the
// row back and Browse indexes this array with it. Paradox, for instance, has the enum value 4 and
// is the fifth entry. A format inserted in just one of the two places would pair captions with the
// wrong readers.
constexpr ImportChoice kImportChoices[] = {
    {ImportFormat::Text, "Text file (comma-separated, column names first)",
     "Text Files (*.csv;*.txt)|*.csv;*.txt;*.CSV;*.TXT|All Files (*.*)|*.*|"},
    {ImportFormat::DBase, "dBase table", "dBase Tables (*.dbf)|*.dbf;*.DBF|"},
    {ImportFormat::Spreadsheet, "Spreadsheet (Excel, OpenDocument)",
     "Spreadsheets (*.xlsx;*.xls;*.ods)|*.xlsx;*.xls;*.ods;*.XLSX;*.XLS;*.ODS|"},
    {ImportFormat::Table, "Larkspur database", "Database files (*.dat)|*.dat;*.DAT|"},
    {ImportFormat::Paradox, "Paradox table", "Paradox Tables (*.db)|*.db;*.DB|"},
    {ImportFormat::Access, "Access database (its first table)",
     "Access Databases (*.mdb;*.accdb)|*.mdb;*.accdb;*.MDB;*.ACCDB|"},
    {ImportFormat::Lotus, "Lotus 1-2-3 worksheet",
     "Lotus Worksheets (*.wks;*.wk1;*.wk3;*.wk4;*.123)|*.wks;*.wk1;*.wk3;*.wk4;*.123;*.WKS;*.WK1;"
     "*.WK3;*.WK4|"},
    {ImportFormat::Quattro, "Quattro Pro notebook",
     "Quattro Pro Notebooks (*.wq1;*.wq2;*.wb1;*.wb2;*.wb3;*.qpw)|*.wq1;*.wq2;*.wb1;*.wb2;*.wb3;"
     "*.qpw;*.WQ1;*.WQ2;*.WB1;*.WB2;*.WB3;*.QPW|"},
    {ImportFormat::Html, "HTML table (the page's first)",
     "HTML Files (*.html;*.htm)|*.html;*.htm|"},
    {ImportFormat::Xml, "XML (one element per record)", "XML Files (*.xml)|*.xml;*.XML|"},
};

// The first sheet of a spreadsheet as comma-separated text in the folder, by the spreadsheet
// application.
fs::path SpreadsheetAsText(const fs::path& sheet, const fs::path& folder) {
    const std::string program = SpreadsheetApplication();
    if (program.empty())
        throw std::runtime_error(
            "Reading spreadsheets needs the spreadsheet application (LibreOffice), which is not "
            "installed.");
    // The result and the application's own profile get separate folders inside the caller's, so
    // both disappear when that one is removed.
    const fs::path out = folder / "csv";
    // The spreadsheet application takes no "--": an absolute name never reads as an option.
    const fs::path source = fs::absolute(sheet);
    QProcess office;
    office.start(
        QString::fromStdString(program),
        {"-env:UserInstallation=file://" + QString::fromStdString((folder / "profile").string()),
         "--headless", "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1",
         "--outdir", QString::fromStdString(out.string()),
         QString::fromStdString(source.string())});
    // waitForFinished also returns false when the program could not be started, and kill then has
    // nothing to do. The check for the converted file below turns that case into an error.
    if (!office.waitForFinished(kConvertMilliseconds)) office.kill();
    // The application names its result after the source with the extension changed: "friends.xlsx"
    // becomes csv/friends.csv.
    fs::path text = out / sheet.filename().replace_extension(".csv");
    if (!fs::exists(text)) throw std::runtime_error("Can't read " + sheet.string());
    return text;
}

// Runs an mdbtools program and gives its output; throws when it fails.
QByteArray RunMdbTool(const QString& program, const QStringList& arguments,
                      const fs::path& database) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(kConvertMilliseconds)) tool.kill();
    // A crash and a nonzero exit code both count as failure. What the tool wrote to its standard
    // error ends the message, which Run shows to the user.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error("Can't read " + database.string() + " as an Access database: " +
                                 tool.readAllStandardError().trimmed().toStdString());
    return tool.readAllStandardOutput();
}

// The first table of an Access database as comma-separated text in the folder, by mdbtools.
fs::path AccessAsText(const fs::path& database, const fs::path& folder) {
    // Both programs are looked up before either is run, since the table's name from the first is
    // of no use without the second.
    const QString tables = QStandardPaths::findExecutable("mdb-tables");
    const QString exporter = QStandardPaths::findExecutable("mdb-export");
    if (tables.isEmpty() || exporter.isEmpty())
        throw std::runtime_error(
            "Reading Access databases needs mdbtools (mdb-export), which is not installed.");
    // Names after "--" are never options; the database's name is absolute besides.
    const QString name = QString::fromStdString(fs::absolute(database).string());
    QString table;
    // With -1 the tool prints one table name per line. The first line that is not blank names the
    // table to import, so the output "Friends", "Towns" gives "Friends".
    for (const QByteArray& line : RunMdbTool(tables, {"-1", "--", name}, database).split('\n'))
        if (!line.trimmed().isEmpty()) {
            table = QString::fromUtf8(line.trimmed());
            break;
        }
    if (table.isEmpty()) throw std::runtime_error(database.string() + " holds no table");
    fs::path text = folder / "access.csv";
    // The file is opened before the exporter runs, so a folder that can't be written fails without
    // an export. A failing exporter throws its own message from RunMdbTool. The destructor closes
    // the file, so its text is written out by the time the caller has the path.
    QFile out(QString::fromStdString(text.string()));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(RunMdbTool(exporter, {"-D", "%Y-%m-%d", "--", name, table}, database)) < 0)
        throw std::runtime_error("Can't write " + text.string());
    return text;
}

// Asks the file system whether two names lead to the same file, so a link to the table's file or
// another spelling of its path is recognised too. When that can't be found out, as for a name that
// does not exist, the error code takes the failure and the answer is false.
bool SamePath(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

}  // namespace

// Builds a stack of two pages. The choice of format and file must be added first, at index 0, and
// the statistics second, because Run turns to index 1 by number. Widgets made without a parent get
// one when they enter a layout or the stack, and are deleted with the form. The settings hold
// references to the dialogs and the import target, so both must outlive the form.
TImportWizardForm::TImportWizardForm(ImportWizardSettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName("SMIWizardDlg1");
    setWindowTitle(kImportTitle);
    auto* layout = new QVBoxLayout(this);
    auto* helpMenu = new QMenuBar(this);
    QAction* help = helpMenu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(helpMenu);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_);

    auto* choose = new QWidget;
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->addWidget(new QLabel("Import addresses from:"));
    formats_ = new QListWidget;
    for (const ImportChoice& choice : kImportChoices) formats_->addItem(choice.caption);
    // A row is selected from the start, so Run and Browse have a format before the user touches
    // the list.
    formats_->setCurrentRow(0);
    // The width is measured after the captions are added, since the hint comes from the widest of
    // them. With a caption of 300 pixels and a frame of 1, the minimum is 300 + 2 + 8 = 310.
    formats_->setMinimumWidth(formats_->sizeHintForColumn(0) + 2 * formats_->frameWidth() + 8);
    chooseLayout->addWidget(formats_);
    const FileRow fileRow = AddFileRow(*chooseLayout);
    file_ = fileRow.file;
    connect(fileRow.browse, &QPushButton::clicked, this, &TImportWizardForm::Browse);
    // emptyTable doubles as the mode: when set, the import replaces the records, and when empty,
    // it appends. Run tests it the same way.
    chooseLayout->addWidget(new QLabel(settings_.emptyTable
                                           ? "The imported records replace the table's records."
                                           : "The imported records are added to the table."));
    pages_->addWidget(choose);

    statistics_ = AddStatisticsPage(*pages_);
    const WizardFooter footer = AddWizardFooter(*this, *layout, "&Import");
    status_ = footer.status;
    run_ = footer.run;
    connect(run_, &QPushButton::clicked, this, [this] { Run(); });
}

void TImportWizardForm::SetFormat(ImportFormat format) {
    formats_->setCurrentRow(static_cast<int>(format));
}

// currentRow is -1 when no row is selected. That becomes 0, the Text format, so the result can be
// used as an index into kImportChoices.
ImportFormat TImportWizardForm::Format() const {
    return static_cast<ImportFormat>(std::max(formats_->currentRow(), 0));
}

void TImportWizardForm::SetSourceFile(const QString& file) {
    file_->setText(file);
}

QString TImportWizardForm::StatisticsText() const {
    return statistics_->toPlainText();
}

QString TImportWizardForm::StatusText() const {
    return status_->text();
}

void TImportWizardForm::Browse() {
    platform::FileRequest request;
    request.title = "Select a File to Import";
    request.folder = settings_.initialDir;
    request.filter = kImportChoices[static_cast<int>(Format())].filter;
    // Without a chosen file there is no value, and the path entered earlier stays.
    if (const auto chosen = settings_.dialogs.ChooseFile(request))
        file_->setText(QString::fromStdString(*chosen));
}

// Works in two stages. The first opens the file, matches its columns and settles the language;
// when it stops, the result is false and the import has not begun. The second empties the table in
// replace mode, imports and turns to the statistics. It returns true even when the import broke
// off with an exception, so callers must look at Stats().failure to tell.
bool TImportWizardForm::Run() {
    const fs::path typed = file_->text().trimmed().toStdString();
    // Shows the error and returns false, so a check can report and leave Run in one statement.
    const auto say = [this](const std::string& text) {
        settings_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, text});
        return false;
    };
    if (typed.empty()) return say("Select a file to import first.");
    if (!fs::exists(typed)) return say("Can't open " + typed.string());
    // The readers of other programs (mdbtools, the spreadsheet application) take a name that
    // starts with "-" as an option: they get the whole path.
    const fs::path file = fs::absolute(typed);
    if (Format() == ImportFormat::Table && SamePath(file, settings_.tableFile))
        return say("A database can't be imported into itself.");
    // Holds the text converted from spreadsheets and Access databases until Run returns, because
    // each opening reads it from here. It is declared before the source so that the source is
    // destroyed first and has let go of the file when the folder is removed.
    QTemporaryDir work;
    std::unique_ptr<RecordSource> source;
    try {
        // The file is read twice: its texts are checked against the table's language before
        // the import reads it again.
        std::function<std::unique_ptr<RecordSource>()> open;
        switch (Format()) {
            case ImportFormat::Text:
                open = [file] { return OpenTextSource(file); };
                break;
            case ImportFormat::DBase:
                open = [file] { return OpenDbaseSource(file); };
                break;
            case ImportFormat::Spreadsheet:
            case ImportFormat::Lotus:
            case ImportFormat::Quattro:
                // The conversion runs in the capture, once, while the lambda is being made.
                // Calling open later just reads the finished text, so the second pass does not
                // start the application again. A failed conversion throws here and is reported by
                // the catch below. Access databases are handled the same way.
                open = [text = SpreadsheetAsText(file, work.path().toStdString())] {
                    return OpenTextSource(text);
                };
                break;
            case ImportFormat::Paradox:
                open = [file] { return OpenParadoxSource(file); };
                break;
            case ImportFormat::Access:
                open = [text = AccessAsText(file, work.path().toStdString())] {
                    return OpenTextSource(text);
                };
                break;
            case ImportFormat::Html:
                open = [file] { return OpenHtmlSource(file); };
                break;
            case ImportFormat::Xml:
                open = [file] { return OpenXmlSource(file); };
                break;
            case ImportFormat::Table:
                open = [file] { return OpenTableSource(file); };
                break;
        }
        source = open();
        const std::vector<std::string> fields = MatchColumns(source->Columns(), settings_.titles);
        // An empty entry stands for a column that matches no title, and one match is enough to go
        // on. all_of is also true for an empty list, so a file without columns ends here as well.
        if (std::all_of(fields.begin(), fields.end(), [](const auto& f) { return f.empty(); }))
            return say("None of the columns of " + file.string() +
                       " is a field of the address table.");
        if (!AgreeOnImportLanguage(settings_.dialogs, *source, fields, file.string(),
                                   settings_.tableLanguage))
            return false;
        // The language check has read from the first reader, so a new one is opened to begin again
        // at the first record.
        source = open();
    } catch (const std::exception& error) {
        return say(error.what());
    }
    status_->setText(kImportStatus);
    // The earlier returns leave the button enabled for another try. From here on it stays
    // disabled, so the button starts one import per form.
    run_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Comes after the checks, so a file that can't be opened or has no matching column leaves
        // the old records in place.
        if (settings_.emptyTable) settings_.emptyTable();
        stats_ = RunWizardImport(
            *source, settings_.titles, settings_.target, [this](const WizardImportStats& stats) {
                // With 250 records the status changes at 100 and at 200.
                if (stats.read % 100 != 0) return;
                status_->setText(QString(kImportStatus) + " " + QString::number(stats.read));
                // The import holds the event loop, so the new status is painted here. User input
                // is left waiting, which keeps a click or key from closing the form in the middle
                // of the import.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    } catch (const std::exception& error) {
        // The exception's text is kept with the statistics, so it is passed on to the page shown
        // below.
        stats_.failure = error.what();
    }
    // Both paths come through here because the catch does not rethrow. Override cursors are
    // stacked, and each one set needs its own restore.
    QApplication::restoreOverrideCursor();
    status_->clear();
    statistics_->setPlainText(QString::fromStdString(WizardImportText(stats_)).remove('\r'));
    pages_->setCurrentIndex(1);
    return true;
}

}  // namespace lks::transfer
