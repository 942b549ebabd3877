// The engine's headers come before Qt's, whose keywords they would meet otherwise.
#include "tabledb/table.h"
#include "transfer/spreadsheet_export.h"

#include "transfer/forms/spreadsheet_forms.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/private_folder.h"
#include "platform/qt/form_gradient.h"

namespace lks::transfer {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectText =
    "  1.  You can export directly to an Excel file. \r\n\r\n           Excel need not be present "
    "on your machine.\r\n           The unlimited Note field will export only the first 250 "
    "characters.\r\n           It's very fast.";
constexpr const char* kApplicationText =
    "2.  You can use Excel to help do the export.\r\n\r\n          Excel must be installed on "
    "your machine.\r\n          The entire Note Field will be exported.\r\n           It's "
    "slower than the method above.";
// The longest the application may take to convert a table.
constexpr int kConvertMilliseconds = 10 * 60 * 1000;

// The texts break their lines with "\r\n"; a label needs just the "\n".
QString Shown(const char* text) {
    return QString(text).remove('\r');
}

// The application's export filter for the extension.
std::string FilterFor(const fs::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".xls") return "xls:MS Excel 97";
    if (extension == ".ods") return "ods:calc8";
    return "xlsx:Calc MS Excel 2007 XML";
}

// Text on the blue gradient is white.
void UseWhiteText(QWidget& form) {
    QPalette palette = form.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    form.setPalette(palette);
}

}  // namespace

// The two radio buttons exclude each other because they share the form as parent; put under
// different parents, both could be checked. The direct method is preselected, as it is available
// without the application. The result of the dialog is one of the class's codes, except that
// Escape ends it with QDialog::Rejected, 0, so callers should test for the two export codes.
TExcelExportOptsForm::TExcelExportOptsForm(bool applicationPresent, QWidget* parent)
    : QDialog(parent) {
    setObjectName("ExcelExportOptsForm");
    setWindowTitle(" Export to an Excel File");
    UseWhiteText(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(" Larkspur offers two methods to export your addresses to Excel.", this));
    direct_ = new QRadioButton(Shown(kDirectText), this);
    direct_->setObjectName("rbXLS");
    application_ = new QRadioButton(Shown(kApplicationText), this);
    application_->setObjectName("rbEXCEL");
    direct_->setChecked(true);
    application_->setEnabled(applicationPresent);
    layout->addWidget(direct_);
    layout->addWidget(application_);
    auto* buttons = new QHBoxLayout;
    auto* exportButton = new QPushButton("&Export", this);
    auto* cancel = new QPushButton("&Cancel", this);
    buttons->addWidget(exportButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this, &TExcelExportOptsForm::Export);
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelled); });
}

// The gradient is painted over the form's whole size, and the child widgets then draw on top of
// it.
void TExcelExportOptsForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// Asking for the application while its button is disabled selects the direct method, so Export
// can't end with a choice that is not available.
void TExcelExportOptsForm::ChooseApplication(bool on) {
    (on && application_->isEnabled() ? application_ : direct_)->setChecked(true);
}

void TExcelExportOptsForm::Export() {
    done(application_->isChecked() ? kThroughApplication : kDirect);
}

// Looks the program up on the PATH at each call, so an application installed meanwhile is found.
// The import wizard uses it for reading spreadsheets as well.
std::string SpreadsheetApplication() {
    return QStandardPaths::findExecutable("soffice").toStdString();
}

// Goes in three steps: the table is written as .xlsx into a temporary folder, the application
// converts that, and the result is moved to its destination. For "friends.ods" the folder holds
// friends.xlsx and then out/friends.ods. The count returned is the one from the first step.
int ExportThroughSpreadsheetApplication(tabledb::TLksTable& table, const fs::path& file) {
    const std::string program = SpreadsheetApplication();
    if (program.empty()) throw std::runtime_error("The spreadsheet application is not installed.");
    QTemporaryDir work;
    if (!work.isValid()) throw std::runtime_error("Unable to save " + file.string());
    const fs::path folder = work.path().toStdString();
    const fs::path sheet = folder / (file.stem().string() + ".xlsx");
    const int count = WriteSpreadsheet(table, sheet, {});
    // The result gets a folder of its own. The search below takes whatever file it finds there, so
    // the source sheet and the profile must not lie in it, and an .xlsx result would otherwise
    // have the same name as its source.
    const fs::path out = folder / "out";
    // A profile of its own, so a running office does not take the conversion over.
    QProcess office;
    office.start(
        QString::fromStdString(program),
        {"-env:UserInstallation=file://" + QString::fromStdString((folder / "profile").string()),
         "--headless", "--norestore", "--convert-to", QString::fromStdString(FilterFor(file)),
         "--outdir", QString::fromStdString(out.string()), QString::fromStdString(sheet.string())});
    if (!office.waitForFinished(kConvertMilliseconds)) office.kill();
    std::error_code error;
    fs::path made;
    // If the application made no folder, the error code keeps the iterator from throwing, the loop
    // does not run, and the empty path is reported as a failed save.
    for (const auto& entry : fs::directory_iterator(out, error)) made = entry.path();
    if (made.empty()) throw std::runtime_error("Unable to save " + file.string());
    // Copied into a folder of its own beside the file, which only this user may enter, and
    // renamed over the file from there: a failed copy leaves nothing behind, and no file of
    // anyone's is taken for the copy.
    try {
        const platform::PrivateFolder beside(fs::absolute(file).parent_path(), ".lks-export-");
        const fs::path copy = beside.File(file.filename().string());
        // The temporary folder may be on another file system, where a rename fails. The copy
        // brings the data beside the destination first, so the rename replaces the old file in one
        // step.
        fs::copy_file(made, copy);
        fs::rename(copy, file);
    } catch (const fs::filesystem_error& failure) {
        throw std::runtime_error("Unable to save " + file.string() + ": " +
                                 failure.code().message());
    }
    return count;
}

}  // namespace lks::transfer
