#pragma once

// The main window's file dialog for address tables, prepared by the data module's dialog
// set-ups (folder, title, filter, file name).

#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace lks::addresses {
struct TFileDialogSetup;
}

namespace lks::shell {

enum class FileDialogMode { Open, Save };

class TableFileDialog {
  public:
    virtual ~TableFileDialog() = default;
    // The chosen file's full name; empty when cancelled.
    virtual std::string Execute(const addresses::TFileDialogSetup& setup, FileDialogMode mode) = 0;
};

class QtTableFileDialog final : public TableFileDialog {
  public:
    explicit QtTableFileDialog(QWidget* parent) : parent_(parent) {}
    std::string Execute(const addresses::TFileDialogSetup& setup, FileDialogMode mode) override;

  private:
    QWidget* parent_;
};

// A filter of "description|patterns|" pairs (patterns separated by ";") as Qt's name
// filters, one per line, each pattern also in the other letter case:
// "Database files|*.dat|" gives "Database files (*.dat *.DAT)".
QString QtNameFilters(std::string_view filter);

}  // namespace lks::shell
