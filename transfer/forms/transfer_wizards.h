#pragma once

// The wizards of Import From Other Formats ("Larkspur Import Dialog") and Export To Other
// Formats ("Larkspur Exporting..."): a format and a file are chosen, the run shows its
// status, and the last page shows the statistics.
//
// Import formats: comma-separated text with the column names first, dBase tables, spreadsheets
// (read through the spreadsheet application) and the program's own tables. Columns go into the
// fields of their names; the user does not map them. More than 100 errors end the import.
// Export formats: comma-separated text, dBase III, spreadsheet (.xlsx), HTML, XML, SQL, LDIF,
// the clipboard (tab-separated text) and PDF (printed by the program's own grid printing);
// every format has the title row.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "transfer/wizard_import.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace lks::platform {
class Dialogs;
}
namespace lks::tabledb {
class TLksTable;
}

namespace lks::transfer {

enum class ImportFormat { Text = 0, DBase, Spreadsheet, Table };
enum class ExportFormat { Text = 0, DBase, Spreadsheet, Html, Xml, Sql, Ldif, Clipboard, Pdf };

struct ImportWizardSettings {
    platform::Dialogs& dialogs;
    ImportTarget& target;
    // The column titles the table's fields answer to.
    FieldTitles titles;
    std::string initialDir;
    // The open table's data file: a table does not import into itself.
    std::string tableFile;
    // Replace mode: empties the table before the first record is imported; empty in append
    // mode.
    std::function<void()> emptyTable;
};

class TImportWizardForm final : public QDialog {
    Q_OBJECT
  public:
    explicit TImportWizardForm(ImportWizardSettings settings, QWidget* parent = nullptr);

    void SetFormat(ImportFormat format);
    ImportFormat Format() const;
    void SetSourceFile(const QString& file);
    // "&Import": reads the file into the table and shows the statistics; false when nothing
    // could be read (the reason is said).
    bool Run();
    const WizardImportStats& Stats() const { return stats_; }
    QString StatisticsText() const;
    QString StatusText() const;

  private:
    void Browse();

    ImportWizardSettings settings_;
    QStackedWidget* pages_ = nullptr;
    QListWidget* formats_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLabel* status_ = nullptr;
    QPlainTextEdit* statistics_ = nullptr;
    QPushButton* run_ = nullptr;
    WizardImportStats stats_;
};

struct ExportWizardSettings {
    platform::Dialogs& dialogs;
    tabledb::TLksTable& table;
    // The table's data file, which names the proposed file, and the name SQL gives the table.
    std::string fileName;
    std::string tableName;
    std::string initialDir;
};

class TExportWizardForm final : public QDialog {
    Q_OBJECT
  public:
    explicit TExportWizardForm(ExportWizardSettings settings, QWidget* parent = nullptr);

    void SetFormat(ExportFormat format);
    ExportFormat Format() const;
    void SetTargetFile(const QString& file);
    QString TargetFile() const;
    // The fields to export, in table order; all of them at first.
    void SetFields(const std::vector<std::string>& fields);
    std::vector<std::string> Fields() const;
    // "&Export": writes the chosen fields of every record the table shows; false when nothing
    // was written (the reason is said). An existing file is replaced only after a Yes.
    bool Run();
    int Exported() const { return exported_; }
    QString StatisticsText() const;

  private:
    void Browse();
    void FormatChanged();
    int Write(ExportFormat format, const std::string& file);

    ExportWizardSettings settings_;
    QStackedWidget* pages_ = nullptr;
    QListWidget* formats_ = nullptr;
    QListWidget* fields_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLabel* status_ = nullptr;
    QPlainTextEdit* statistics_ = nullptr;
    QPushButton* run_ = nullptr;
    int exported_ = 0;
};

// The extension a format's file takes (with its dot); empty for the clipboard.
std::string ExportExtension(ExportFormat format);

}  // namespace lks::transfer
