#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace lks::fax {

// What the external fax printer choice needs of the program.
struct FaxPrinterFormServices {
    // The machine's printers, in the system's order.
    std::vector<std::string> printers;
    // FAX DRIVER "Fax Driver Name" as it stands.
    std::string currentName;
    // Asks the question with the two buttons (AskWithButtons); true for the first.
    std::function<bool(const QString& question, const QString& yes, const QString& cancel)> ask;
    // Opens the help topic of the form's help context.
    std::function<void(int context)> showHelp;
    // Applies the program's character set to the form (ApplyCharSetToForm), on activation.
    std::function<void(QWidget& form)> applyCharSet;
};

// "Printer Drivers": picks another installed fax printer (from other fax software) to print
// faxes on. Ends with OK and ChosenFaxPrinter() once the user confirms an entry.
class TFaxPrinterForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 904;

    explicit TFaxPrinterForm(FaxPrinterFormServices services, QWidget* parent = nullptr);

    const std::string& ChosenFaxPrinter() const { return chosen_; }
    void ListBox1Click(QListWidgetItem* item);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    FaxPrinterFormServices services_;
    QListWidget* list_;
    std::string chosen_;
};

}  // namespace lks::fax
