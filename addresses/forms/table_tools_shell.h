#pragma once

// What the table tool windows (repair, backup, restore, grid printing) need of the program:
// its dialogs, the settings they read and write, and the printer.

#include <QString>

#include <optional>
#include <string>

class QFont;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::addresses {

class TTableToolsShell {
  public:
    virtual ~TTableToolsShell() = default;

    virtual platform::Dialogs& Dialogs() = 0;
    // A file to open or to save, starting in the folder; empty when cancelled.
    virtual QString ChooseOpenFile(const QString& title, const QString& folder,
                                   const QString& filter) = 0;
    virtual QString ChooseSaveFile(const QString& title, const QString& folder,
                                   const QString& filter, const QString& defaultSuffix) = 0;
    // The printer setup dialog: the printer to print on, none when cancelled.
    virtual platform::PrinterDevice* SetUpPrinter() = 0;
    // The font dialog preset to the font; none when cancelled.
    virtual std::optional<QFont> ChooseFont(const QFont& font) = 0;

    // DataDir, with its trailing "/".
    virtual std::string DataDir() const = 0;
    // ADDRESS FILE "Backup Table Dir"; setting it writes the setting.
    virtual std::string BackupTableDir() const = 0;
    virtual void SetBackupTableDir(const std::string& folder) = 0;
    // OPTIONS "Grid Print Rows"; setting it writes the setting.
    virtual int GridPrintRows() const = 0;
    virtual void SetGridPrintRows(int rows) = 0;
};

}  // namespace lks::addresses
