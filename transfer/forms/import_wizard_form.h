#pragma once

// The wizard of Import From Other Formats ("Larkspur Import Dialog"): a format and a file are
// chosen, the run shows "Importing..." and the last page shows the statistics. The formats:
// comma-separated text with the column names first, dBase tables, spreadsheets (read through
// the spreadsheet application) and the program's own tables. Columns go into the fields of
// their names; the user does not map them. More than 100 errors end the import. Before a record
// is written the file's values are checked against the table's language (import_languages.h): a
// table made for the import may take the language that holds them, and the values the table
// cannot keep are listed first.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "transfer/forms/import_language_check.h"
#include "transfer/wizard_import.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::transfer {

enum class ImportFormat {
    Text = 0,
    DBase,
    Spreadsheet,
    Table,
    Paradox,
    Access,
    Lotus,
    Quattro,
    Html,
    Xml
};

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
    // The language of the table the records go into, and for a table made for this import the
    // way to give it another one before its first record.
    ImportTableLanguage tableLanguage;
};

class TImportWizardForm final : public QDialog {
    Q_OBJECT
  public:
    explicit TImportWizardForm(ImportWizardSettings settings, QWidget* parent = nullptr);

    void SetFormat(ImportFormat format);
    ImportFormat Format() const;
    void SetSourceFile(const QString& file);
    // "&Import": reads the file into the table and shows the statistics; false when nothing
    // could be read (the reason is said) or the user stopped before the table's language could
    // not hold some of the file's values.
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

}  // namespace lks::transfer
