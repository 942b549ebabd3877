#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/value_edit.h"
#include "platform/small_set.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::letters {

enum class TRtPagePropOption : uint8_t { ppoNoPagePreview, ppoGetPrinterPaperList };
using TRtPagePropOptions = platform::SmallSet<TRtPagePropOption, uint8_t>;

// The "Page Layout" form: paper size (from the printer's papers or the built-in list),
// orientation and margins of the editor's page, with a small preview of the page. Margins
// never go below what the printer can print.
class TRtPageProp final : public TRtShadedForm {
    Q_OBJECT

  public:
    TRtPageProp(richtext::TRtCustomRtfEdit& editor, platform::PrinterDevice* printer,
                bool printerPaperList, bool showPreview, QWidget* parent = nullptr);

    TRtValueEdit& PW() { return *pw_; }
    TRtValueEdit& PH() { return *ph_; }
    TRtValueEdit& MT() { return *mt_; }
    TRtValueEdit& MB() { return *mb_; }
    TRtValueEdit& ML() { return *ml_; }
    TRtValueEdit& MR() { return *mr_; }
    QComboBox& PaperList() { return *paperList_; }
    bool Landscape() const;
    void SetLandscape(bool landscape);
    // Whether the list holds the built-in sizes (else the printer's papers).
    bool BuiltInList() const { return builtIn_; }
    // The smallest margins the printer prints in: left, top, right, bottom (twips).
    int32_t MinLeft() const { return minLeft_; }
    int32_t MinTop() const { return minTop_; }
    int32_t MinRight() const { return minRight_; }
    int32_t MinBottom() const { return minBottom_; }

    // What leaving a margin box does: each margin within its minimum and the page.
    void CheckMargins();
    // Writes the boxes into the editor's page setup (OK).
    void Apply();
    // The page as the preview draws it (pixels).
    QRect PreviewPage() const;
    // The printer setup the Printer button runs; true when confirmed.
    using PrinterSetupRunner = std::function<bool(platform::PrinterDevice&, QWidget*)>;
    void SetPrinterSetup(PrinterSetupRunner run);

  private:
    void FillPaperList();
    void ReadPrinterMinimums();
    void PaperSizeEdited();
    void PaperChosen(int index);
    // A unit chosen in one box goes to all six.
    void UnitChosen(TRtEditUnit unit);
    void EnableSizeBoxes();
    void PrinterClicked();
    void AcceptClicked();

    richtext::TRtCustomRtfEdit& editor_;
    platform::PrinterDevice* printer_;
    bool printerPaperList_;
    bool builtIn_ = true;
    bool busy_ = false;
    bool settingUnits_ = false;
    int32_t minLeft_ = 0, minTop_ = 0, minRight_ = 0, minBottom_ = 0;
    TRtValueEdit* pw_;
    TRtValueEdit* ph_;
    TRtValueEdit* mt_;
    TRtValueEdit* mb_;
    TRtValueEdit* ml_;
    TRtValueEdit* mr_;
    QComboBox* paperList_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QWidget* preview_;
    QPushButton* printerButton_;
    PrinterSetupRunner printerSetup_;
};

// The page-layout command of an editor: runs the form over the linked editor.
class TRtPagePropDlg : public TRtCustomAttrDlg {
  public:
    platform::PrinterDevice* Printer = nullptr;
    // Gives the page size and orientation to the printer after OK.
    bool UpdatePrinter = false;
    TRtPagePropOptions Options;
    // The printer setup dialog; without one the Printer button stays disabled.
    TRtPageProp::PrinterSetupRunner PrinterSetup;

    // False unless there is an editor whose text may change; true when the form closed with
    // OK (the page setup has changed then).
    bool Execute();
};

}  // namespace lks::letters
