#pragma once

// The window over the envelope print log: the entries by first line or by date, an entry's
// address in a pop-up panel (copied or put back on the envelope), and the log saved to a text
// file or printed, each by its own button.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "labels/envelope_print_log.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QTabBar;
class QTableWidget;
class QWidget;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class TEnvPrtLogForm final : public QDialog {
  public:
    struct Services {
        const labels::EnvelopePrintLogBook& log;
        platform::Dialogs& dialogs;
        platform::PrinterDevice& printer;
        // The folder the save dialog opens in.
        std::string programDir;
        // Asks for the file to save to; empty when cancelled.
        std::function<QString(const QString& folder)> askSaveFile;
        // Replaces the lines of the envelope's address box.
        std::function<void(const QStringList& lines)> placeOnEnvelope;
    };

    TEnvPrtLogForm(Services services, QWidget* parent = nullptr);

    // " First Line" (0) or " Date" (1).
    void SortBy(int order);
    // Moves to the first entry whose ordering value starts with the letter.
    void GoToLetter(QChar letter);
    // Fills the pop-up from the entry of that row and shows it.
    void ShowEntry(int row);
    void SaveCMDClick();
    void PrintCMDClick();
    void ToEnvelopeCMDClick();

    QTableWidget* DBGrid1;
    QTabBar* TabControl1;
    QWidget* pnlPopup;
    QLabel* lblDateTime;
    QPlainTextEdit* Memo1;

  private:
    void Fill();

    Services services_;
    std::vector<const labels::EnvelopeLogEntry*> order_;
    int sort_ = 1;
};

}  // namespace lks::shell
