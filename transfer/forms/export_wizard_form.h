#pragma once

// The wizard of Export To Other Formats ("Larkspur Exporting..."): a format, the fields and a
// file are chosen, the run shows "Exporting..." and the last page shows the statistics. The
// formats: comma-separated text, dBase III, spreadsheet (.xlsx), HTML, XML, SQL, LDIF, the
// clipboard (tab-separated text), PDF (printed by the program's own grid printing), Paradox,
// Lotus 1-2-3 worksheet (.wks) and Quattro Pro notebook (.wb2); every format has the title
// row.

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::tabledb {
class TLksTable;
}

namespace lks::transfer {

enum class ExportFormat {
    Text = 0,
    DBase,
    Spreadsheet,
    Html,
    Xml,
    Sql,
    Ldif,
    Clipboard,
    Pdf,
    Paradox,
    Lotus,
    Quattro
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
