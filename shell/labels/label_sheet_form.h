#pragma once

// "Print Mailing and Shipping Labels": the window of the Labels tab. A true-scale picture of one
// label of the kind, a clickable map of the sheet whose cells receive the address box, the
// address grid with its tags, and the print commands (the sheet as filled, every address, the
// tagged addresses).

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/label_print_jobs.h"
#include "labels/label_sheet.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace lks::labels {
class LabelKindTable;
}
namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

struct Globals;
class TGetLogoForm;
class TMyStretchMove;

// What the window works with: the stored kinds, the settings, the printer and the address store
// of the mode in force (the address table or the current address book).
struct LabelSheetFormParts {
    labels::LabelKindTable& kinds;
    Globals& globals;
    platform::Dialogs& dialogs;
    platform::PrinterDevice& printer;
    labels::LabelAddressSource& source;
    bool databaseMode = true;
    // Tags or untags the store's address at the position of a walk.
    std::function<void(int index, bool tagged)> setTag;
    // The return address the box starts with, and the current address.
    std::vector<std::string> returnLines;
    std::vector<std::string> currentAddress;
    // "Select a Sort Field": the chosen field's internal name; nothing when cancelled.
    std::function<std::optional<std::string>()> askSortField;
    // The print dialog shown while "Confirm Label Print" is on; false cancels.
    std::function<bool()> confirmPrint;
    // Writes a changed setting at once.
    std::function<void()> saveSettings;
};

class TNewLabelForm final : public QWidget, private labels::LabelJobHost {
  public:
    // A window for the kind (0 to 13); `Usable` is false when its sheet could not be built (the
    // reason was said).
    TNewLabelForm(LabelSheetFormParts parts, int kind, bool forCurrentAddress,
                  QWidget* parent = nullptr);
    ~TNewLabelForm() override;

    bool Usable() const { return usable_; }
    int Kind() const { return kind_; }
    labels::LabelSheet& Sheet() { return sheet_; }
    const labels::LabelKindRecord& Working() const { return sheet_.Working(); }
    // 1 letter, 5 legal, 9 A4.
    int LabelPaperSize() const { return paperSize_; }
    void SetLabelPaperSize(int code);

    // --- The sheet map ---
    void PanelClick(int cell);
    void PanelDblClick(int cell);
    void EntireCMDClick();
    void ClearAllCMDClick();
    QString CellText(int cell) const;

    // The logo picker; on OK the kind prints the chosen logo. `drive` runs the picker in place
    // of showing it (tests).
    bool SelectAddLogo1Click(const std::function<void(TGetLogoForm&)>& drive = {});

    // --- Moving and sizing on the label (the inches follow the pixels moved) ---
    enum class MoveItem { Return = 0, Address = 1, Logo = 2, Barcode = 4, None = 5 };
    // Asks first while automatic centring is on; false when the move did not start.
    bool MoveAddress1Click();
    void MoveReturnAddress1Click() { StartMove(MoveItem::Return); }
    void MoveLogo1Click() { StartMove(MoveItem::Logo); }
    void ResizeLogo1Click();
    // The drop: the moved item's position or the logo's size grows by the pixel change / the
    // screen's pixels per inch / the preview's scale, and the kind is saved.
    void MyStretchMove1MouseUp();
    MoveItem Moving() const { return moving_; }
    double PreviewScale() const { return scale_; }
    double ScreenDpi() const { return dpi_; }
    QLabel& LogoPicture() { return *logo_; }

    // --- The address grid ---
    int GridRows() const;
    // A click in the tag column toggles the address's tag; elsewhere the address fills the box.
    void GridCellClick(int row, int column);
    bool RowTagged(int row) const;
    void TagAllRecords(bool tagged);
    void InvertTags();
    void FillGrid();

    // --- Printing ---
    labels::LabelJobResult PrintCMDClick();
    labels::LabelJobResult PrintListCMDClick();
    labels::LabelJobResult PrintTagsCMDClick();
    labels::LabelPrintOptions PrintOptions() const;

    QPlainTextEdit& AddressMemo() { return *addressMemo_; }
    QPlainTextEdit& ReturnMemo() { return *returnMemo_; }
    std::vector<std::string> AddressLines() const;

  private:
    // LabelJobHost
    std::optional<std::string> AskSortField() override;
    bool ConfirmLabelPrint() override;
    bool ConfirmUpdateReferenceDates() override;
    void ShowPrinting(const std::string& text) override;
    void EndPrinting() override;

    void StartMove(MoveItem item);
    QWidget* MovedWidget(MoveItem item) const;
    // Writes the working record into the kind's slot and the file; the sheet map stays.
    void SaveKind(const labels::LabelKindRecord& record);
    void BuildWindow();
    void BuildMenus();
    void BuildSheetMap();
    void ShowLabelSize();
    void LayoutPreview();
    void SetAddress(const std::vector<std::string>& lines);
    void Say(const std::string& text);
    QString CellCaption() const;
    void PaintCell(int cell, const QString& text);
    labels::LabelJobResult RunPrint(const std::function<labels::LabelJobResult(
                                        labels::LabelPrintJobs&, labels::LabelSheetPrinter&)>& job);

    LabelSheetFormParts parts_;
    int kind_;
    bool usable_ = false;
    int paperSize_ = 1;
    labels::LabelSheet sheet_;
    labels::TSSBarcode barcode_;
    std::vector<bool> rowTags_;
    std::vector<std::string> rowCaptions_;

    MoveItem moving_ = MoveItem::None;
    bool resizing_ = false;
    QPoint moveStart_;
    QSize logoStart_;
    double scale_ = 1;
    double dpi_ = 96;
    TMyStretchMove* mover_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* lblLabel_ = nullptr;
    QLabel* lblDimensions_ = nullptr;
    QLabel* lblPrinting_ = nullptr;
    QFrame* labelPanel_ = nullptr;
    QWidget* scrollBox_ = nullptr;
    QPlainTextEdit* addressMemo_ = nullptr;
    QPlainTextEdit* returnMemo_ = nullptr;
    QCheckBox* cbReturn_ = nullptr;
    QCheckBox* cbAddress_ = nullptr;
    QFrame* pnlPage_ = nullptr;
    std::vector<QLabel*> cells_;
    QTableWidget* grid_ = nullptr;
    std::vector<QAction*> paperItems_;
};

}  // namespace lks::shell
