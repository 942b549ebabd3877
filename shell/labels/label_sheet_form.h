#pragma once

// "Print Mailing and Shipping Labels": the window of the Labels tab. A true-scale picture of one
// label of the kind, a clickable map of the sheet whose cells receive the address box, the
// address grid with its tags, and the print commands (the sheet as filled, every address, the
// tagged addresses).

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/label_print_jobs.h"
#include "labels/label_sheet.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace lks::labels {
class LabelKindTable;
class TLabelLayoutObj;
}  // namespace lks::labels
namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

struct Globals;
class BitmapResources;
class TGetLogoForm;
class TLabelLayoutListForm;
class TMyStretchMove;

// A return address chosen in the return-address editor.
struct ChosenReturnAddress {
    std::string description;
    std::vector<std::string> lines;
};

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
    // The store's own tag operations over every address: tag or untag all, invert all.
    std::function<void(bool tagged)> tagAll;
    std::function<void()> invertTags;
    // The return address the box starts with, and the current address.
    std::vector<std::string> returnLines;
    std::vector<std::string> currentAddress;
    // "Select a Sort Field": the chosen field's internal name; nothing when cancelled.
    std::function<std::optional<std::string>()> askSortField;
    // The print dialog shown while "Confirm Label Print" is on; false cancels.
    std::function<bool()> confirmPrint;
    // Writes the window's settings (centring, headings, bar code, toolbar, grid order) at once.
    std::function<void()> saveSettings;
    // The main window's caption of the kind's sheet button (its size text).
    std::string kindCaption;
    // The main window's list of name prefixes.
    std::vector<std::string> titles;
    // The font dialog, preset; nothing when cancelled.
    std::function<std::optional<QFont>(const QFont&)> chooseFont;
    // The one-line input dialog: title, prompt and preset; letters and digits only when asked.
    // Nothing when cancelled or left empty.
    std::function<std::optional<std::string>(const std::string& title, const std::string& prompt,
                                             const std::string& preset, bool lettersAndDigits)>
        askText;
    // The return-address editor with the caption; nothing when it was not used.
    std::function<std::optional<ChosenReturnAddress>(QWidget& parent, const QString& caption)>
        chooseReturnAddress;
    // The lines of a stored return address; empty when there is none of that description.
    std::function<std::vector<std::string>(const std::string& description)> returnLinesOf;
    // Database mode: a field of the address a walk stands on, and a field's display name.
    std::function<std::string(const std::string& field)> fieldText;
    std::function<std::string(const std::string& field)> fieldTitle;
    // The current address format's longest line and its number of lines (the sample text
    // shown while an item is moved).
    int sampleLineLength = 60;
    int sampleLines = 6;
    // The current address as it stands now (after a search of the main window).
    std::function<std::vector<std::string>()> readCurrentAddress;
    // Whether the main window has a command (its handler name), and running it.
    std::function<bool(const std::string& handler)> hasCommand;
    std::function<void(const std::string& handler)> runCommand;
    // The address book's new-entry form preset with the lines.
    std::function<void(const std::vector<std::string>& lines)> saveToAddressBook;
    // The program's named bitmaps (toolbar glyphs, the placeholder logo); may be absent.
    const BitmapResources* bitmaps = nullptr;
};

class TNewLabelForm final : public QWidget, private labels::LabelJobHost {
  public:
    // The Help menu's topics; the last is the window's own.
    static constexpr int kPrintingHelpContext = 102;
    static constexpr int kFormattingHelpContext = 244;
    static constexpr int kLabelsHelpContext = 8;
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
    // "Fill Entire Sheet": every empty cell takes the address box's first eight lines, each cut
    // to the current address format's longest line.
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
    // A click on a name column's title orders the table by that field.
    void GridTitleClick(int column);
    void TagAllRecords(bool tagged);
    void InvertTags();
    void FillGrid();

    // --- Alignment, text and fonts of the two boxes ---
    enum class Box { Return, Address };
    QPlainTextEdit& BoxOf(Box box) { return box == Box::Return ? *returnMemo_ : *addressMemo_; }
    void SetAlignment(Box box, labels::LineAlignment alignment);
    labels::LineAlignment AlignmentOf(Box box) const;
    // "&1  Paste ": the clipboard's text replaces the address box.
    void PasteCMDClick();
    void CopytoClipboardCMDClick();
    void ClearCMDClick();
    // The prefix list; `ChooseTitle` puts the title and a blank before line 0 or 1.
    void AddTitleCMDClick();
    void ChooseTitle(const QString& title);
    QListWidget& TitleList() { return *lbTitles_; }
    enum class TextCase { Upper, Lower, Mixed };
    void ChangeCase(TextCase to);
    // The font size spin boxes: the block's size, saved with the kind.
    void SetFontSize(Box box, int points);
    int FontSizeShown(Box box) const;
    // The font dialog preset from the block; on OK the block takes the font.
    bool ChooseFont(Box box);

    // --- Check boxes and options ---
    void SetPrintReturn(bool on);
    void SetPrintLogo(bool on);
    void SetPrintBarcode(bool on);
    QWidget& BarcodePreview() { return *barcodeView_; }
    const labels::TSSBarcode& Barcode() const { return barcode_; }
    void SmallBarcodes1Click();
    void LargeBarcodes1Click();
    void HumanReadableNumbersUnderBarcode1Click();
    void PrintReturnAddressTitle1Click();
    void PrintAddressTitle1Click();
    void EditReturnAddressHeading1Click();
    void EditAddressHeading1Click();
    void Outlines1Click();
    bool OutlinesOn() const { return outlines_; }
    void CenterAddressHorizontally1Click();
    void CenterAddressVertically1Click();
    // The default places of the kind's text; the first keeps the logo, return address and
    // switches, the second takes their defaults too.
    void RestoreDefaults1Click();
    void RestoreDefaults2Click();
    void MoveBarcode1Click() { StartMove(MoveItem::Barcode); }
    // 0 captions only, 1 glyphs only, 2 both.
    void SetToolbarMode(int mode);
    bool ChangeAddReturnAddress1Click();
    // The address pop-up's "&Save to Address Book": the new-entry form with the box's lines.
    void SavetoAddressBook1Click();

    // --- Label layouts ---
    bool SaveCurrentLayout1Click();
    // `drive` runs the list in place of showing it (tests).
    bool LoadLayoutforthisLabel1Click(const std::function<void(TLabelLayoutListForm&)>& drive = {});

    // --- Typed search in the grid ---
    // A typed character extends the search text and selects the first row that starts with
    // it; a character that finds nothing is dropped. Backspace removes the last character.
    void GridKeyPress(QChar key);
    const QString& SearchText() const { return searchText_; }
    int GridCurrentRow() const;
    // The quick-search (database) or book-search dialog of the main window.
    void QuickSearch1Click();

    // --- Printing ---
    labels::LabelJobResult PrintCMDClick();
    labels::LabelJobResult PrintListCMDClick();
    labels::LabelJobResult PrintTagsCMDClick();
    // The test print of the sheet's set-up: "STATS" in every cell, every label outlined.
    labels::LabelJobResult PrintLabelOutlines();
    // "Print &Test Sheet": asked first ("Print Test Label Sheet"); the empty cells take the
    // address box, every label prints outlined on one sheet, then the sheet map is cleared.
    labels::LabelJobResult PrintTestSheet1Click();
    labels::LabelPrintOptions PrintOptions() const;

    QPlainTextEdit& AddressMemo() { return *addressMemo_; }
    QPlainTextEdit& ReturnMemo() { return *returnMemo_; }
    std::vector<std::string> AddressLines() const;
    // A menu item of the window by its name; null when there is none.
    QAction* MenuItem(const std::string& name) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape or leaving the prefix list hides it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // LabelJobHost
    std::optional<std::string> AskSortField() override;
    bool ConfirmLabelPrint() override;
    bool ConfirmUpdateReferenceDates() override;
    void ShowPrinting(const std::string& text) override;
    void EndPrinting() override;

    void StartMove(MoveItem item);
    // Puts the real texts and alignments back after the sample text of a move.
    void EndSample();
    QWidget* MovedWidget(MoveItem item) const;
    void BuildTextTools(QWidget& parent);
    void ApplyFonts();
    void FitBox(Box box);
    void ApplyCentring();
    void RefreshBarcode();
    void RestoreDefaults(bool keepChoices);
    void SaveSettings();
    // Writes the working record into the kind's slot and the file; the sheet map stays.
    void SaveKind(const labels::LabelKindRecord& record);
    void BuildWindow();
    void BuildMenus();
    void BuildSheetMap();
    void ShowLabelSize();
    void LayoutPreview();
    // Puts the bar-code preview where printing puts the symbol.
    void PlaceBarcodePreview();
    void SetAddress(const std::vector<std::string>& lines);
    void Say(const std::string& text);
    // Why the chosen sheet cannot be laid out: too large for its paper, or too many labels.
    std::string UnusableSheetProblem() const;
    QString CellCaption() const;
    // Every cell without an address takes a new print-list entry of the lines.
    void FillEmptyCells(const std::vector<std::string>& lines);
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
    std::unique_ptr<labels::TLabelLayoutObj> layouts_;
    std::string lastLayoutName_;
    QString searchText_;
    int sortColumn_ = 1;
    bool outlines_ = false;
    bool printReturnHeading_ = false;
    bool printAddressHeading_ = false;
    bool activating_ = true;
    QStringList savedAddress_;
    QStringList savedReturn_;
    bool showingSample_ = false;
    labels::LineAlignment savedAddressAlignment_ = labels::LineAlignment::Left;
    labels::LineAlignment savedReturnAlignment_ = labels::LineAlignment::Left;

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
    QCheckBox* cbLogo_ = nullptr;
    QComboBox* rgSort_ = nullptr;
    QCheckBox* cbBarcode_ = nullptr;
    QSpinBox* spinReturn_ = nullptr;
    QSpinBox* spinAddress_ = nullptr;
    QWidget* barcodeView_ = nullptr;
    QListWidget* lbTitles_ = nullptr;
    QLabel* lblSearchString_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::vector<QToolButton*> toolButtons_;
    std::map<std::string, QAction*> menuItems_;
    QFrame* pnlPage_ = nullptr;
    std::vector<QLabel*> cells_;
    QTableWidget* grid_ = nullptr;
    std::vector<QAction*> paperItems_;
};

}  // namespace lks::shell
