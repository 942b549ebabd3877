#pragma once

// " Export to an Excel File": the choice between the direct spreadsheet writer and the
// spreadsheet application, and the export through that application (LibreOffice, run
// headless).

#include <QDialog>
#include <filesystem>
#include <string>

class QRadioButton;

namespace lks::tabledb {
class TLksTable;
}

namespace lks::transfer {

class TExcelExportOptsForm final : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kDirect = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kThroughApplication = 4;

    // Without the application its choice is disabled.
    explicit TExcelExportOptsForm(bool applicationPresent, QWidget* parent = nullptr);

    void ChooseApplication(bool on);
    // "&Export": closes with kDirect or kThroughApplication.
    void Export();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRadioButton* direct_ = nullptr;
    QRadioButton* application_ = nullptr;
};

// The spreadsheet application's program; empty when it is not installed.
std::string SpreadsheetApplication();

// Writes the table (whole memos) and has the application save it in the format the file's
// extension names (.xls, .ods or .xlsx); the record count. Throws std::runtime_error when it
// cannot, leaving no file behind.
int ExportThroughSpreadsheetApplication(tabledb::TLksTable& table,
                                        const std::filesystem::path& file);

}  // namespace lks::transfer
