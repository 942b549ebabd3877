#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "platform/printer_device.h"
#include "richtext/editor/printer_engine.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace lks::platform {
class Dialogs;
}

namespace lks::richtext {

class TRtCustomRtfEdit;

// What the print dialog was told: the printer, all pages or a page list, which sides and how
// many copies.
struct PrintChoices {
    std::string printer;
    bool allPages = true;
    std::string pageList;  // "1,3-4"
    TRtPageSides sides = TRtPageSides::rtsAll;
    int copies = 1;
    bool collate = false;  // copies as whole sets: 1, 2, 1, 2
};

// Puts the choices into an editor's print settings.
void ApplyPrintChoices(const PrintChoices& choices, TRtPrinterEngine& engine);

// The editor's print command: the printer is checked, the text reformatted, the print dialog
// offers the editor's pages, and print runs on the pages chosen (the choices hold for that
// print only). False when the printer is not ready, the user cancelled or print failed.
bool PrintThroughDialog(platform::Dialogs& dialogs, platform::PrinterDevice& printer,
                        TRtCustomRtfEdit& editor, QWidget* parent,
                        const std::function<bool(platform::PrinterDevice&)>& print);

// The print dialog asked for its printer only (another job prints, with choices of its own):
// OK selects the printer chosen. False when the user cancelled.
bool ChoosePrinterThroughDialog(platform::PrinterDevice& printer, QWidget* parent);

// The print dialog of the editors: the installed printers, all pages or a page list of the
// document's pageCount pages, all, odd or even pages, the number of copies and whether they
// come out collated.
class TRtPrintDialog final : public QDialog {
    Q_OBJECT

  public:
    TRtPrintDialog(const platform::PrinterDevice& printer, int pageCount,
                   QWidget* parent = nullptr);

    PrintChoices Choices() const;
    // Leaves only the printer to choose: the page, side and copy rows are hidden.
    void OfferPrinterOnly();

    QComboBox& Printers() { return *printers_; }
    QRadioButton& AllPages() { return *allPages_; }
    QRadioButton& SomePages() { return *somePages_; }
    QLineEdit& PageList() { return *pageList_; }
    QComboBox& Sides() { return *sides_; }
    QSpinBox& Copies() { return *copies_; }
    QCheckBox& Collate() { return *collate_; }

    void accept() override;

  private:
    bool ListNamesAPage() const;

    int pageCount_;
    QFormLayout* form_;
    QComboBox* printers_;
    QRadioButton* allPages_;
    QRadioButton* somePages_;
    QLineEdit* pageList_;
    QComboBox* sides_;
    QSpinBox* copies_;
    QCheckBox* collate_;
};

}  // namespace lks::richtext
