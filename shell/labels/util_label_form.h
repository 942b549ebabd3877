#pragma once

// "Print miscellaneous Office Labels": a small rich-text editor the size of one office label,
// a clickable map of the sheet whose positions receive the editor's document, sequential
// numbers, the label layouts of the kind, and printing of the sheet or of a test sheet.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "labels/office_label_sheet.h"
#include "labels/office_labels.h"

class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QToolButton;

namespace lks::letters {
class EditorFrame;
}  // namespace lks::letters
namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
class TRtRichText;
class TRtToolPanel;
struct TRtMMInsertTextContents;
}  // namespace lks::richtext

namespace lks::shell {

struct Globals;
class SettingsFile;
class ShellDialogs;

// What the window works with.
struct UtilLabelFormParts {
    labels::TlblUT& lblUT;
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    ShellDialogs& shellDialogs;
    platform::PrinterDevice& printer;
    // The print dialog shown while "Confirm Envelope Print" is on; false cancels.
    std::function<bool()> confirmPrint;
    // Runs a command of the main window by its handler's name ("Preferences1Click"); the
    // caption names the item where the command is not available.
    std::function<void(const QString& handler, const QString& caption)> runMainCommand;
    // Runs the window's modal forms (tests answer them); by default exec().
    std::function<int(QDialog&)> modalRunner;
};

class TUtilLabelForm final : public QWidget {
  public:
    static constexpr int kFirstPanelTag = 100;
    static constexpr int kHelpContext = 252;
    static constexpr const char* kSequenceField = "SEQNUM";

    // A window for the office-label kind (0 to 26); `Usable` is false when its sheet could not
    // be laid out (the reason was said).
    TUtilLabelForm(UtilLabelFormParts parts, int kind, QWidget* parent = nullptr);
    ~TUtilLabelForm() override;

    bool Usable() const { return usable_; }
    int Kind() const { return kind_; }
    const labels::OfficeLabelRecord& Record() const { return record_; }
    const labels::OfficeLabelSheet& Sheet() const { return sheet_; }
    richtext::TRtCustomRtfEdit& Editor();
    // The editor with its tool link and find and replace.
    richtext::TRtRichText& RichEditor() { return *editor_; }
    richtext::TRtToolPanel& FormatToolPanel();
    // The editor with its panels, rulers, dialogs, picture pop-up and keys.
    letters::EditorFrame& Frame() { return *frame_; }
    platform::PrinterDevice& Printer() { return parts_.printer; }

    // --- The sheet map ---
    void PanelClick(int position);
    void PanelDblClick(int position);
    void EntireCMDClick();
    void ClearAllCMDClick();
    QString PanelCaption(int position) const;
    QColor PanelColor(int position) const;
    bool FillAllMode() const { return fillAll_; }

    // --- Printing ---
    // Prints every position in use; false when nothing was printed.
    bool PrintCMDClick();
    // Asks first; prints every position's outline and the editor's document in each.
    bool PrintTestSheet1Click();
    // 1 letter, 5 legal, 9 A4; other values leave the printer's paper alone.
    void SetLabelPaperSize(int code);

    // --- Sequential numbers ---
    void SequentialNumbers1Click();
    // Stores the next number and digit count and inserts a "SEQNUM" field at the caret whose
    // display shows the digit count the field had before.
    void InsertSequenceField(long long nextNumber, int digits);
    long long NextSequenceNumber() const { return nextNumber_; }
    int SequenceDigits() const { return digits_; }

    // --- Layouts ---
    bool SaveLayoutCMDClick();
    bool LoadLayoutCMDClick();
    // The layout file the editor's document was last saved to or loaded from; empty for none.
    std::string LastLayoutPath() const;

    // --- Other commands ---
    void ClearCMDClick();
    // "Pict&ure": asks for a picture file in the window's picture folder and inserts it.
    bool PictureCMDClick();
    // Inserts the picture at the caret, 720 twips wide, its proportions kept; false after
    // the error was shown.
    bool InsertPictureFile(const std::string& file);
    const std::string& PictureFolder() const;
    // 0 captions only, 1 icons only, 2 icons and captions.
    void SetToolbarMode(int mode);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWindow();
    void BuildMenus();
    void BuildSheetMap();
    void PlaceEditorPanel();
    void ApplyLabelPage();
    void ShowDimensions();
    // The editor's document as RTF, and back (the label page kept).
    std::string EditorDocument();
    void LoadEditorDocument(const std::string& rtf);
    // The editor's first line of text, or its second when the first is empty.
    QString FirstTextLine(bool secondWhenEmpty);
    void MergeGetText(const std::string& fieldName, richtext::TRtMMInsertTextContents& contents);
    // Runs the print job: draw gets the canvas in twips from the printable area and the
    // printing offset in inches.
    bool RunPrintJob(const std::function<void(class PrintTarget&)>& draw);
    void DrawEditorAt(class PrintTarget& target, int position);
    void Say(const std::string& text, const std::string& title = {});
    bool AskYesNo(const std::string& text, const std::string& title);
    int RunModal(QDialog& dialog);

    UtilLabelFormParts parts_;
    int kind_;
    bool usable_ = false;
    labels::OfficeLabelRecord record_;
    labels::OfficeLabelSheet sheet_;
    bool fillAll_ = false;
    long long nextNumber_ = 0;
    int digits_ = 4;
    std::string sequenceValue_;
    std::string lastLayoutPath_;

    letters::EditorFrame* frame_ = nullptr;
    richtext::TRtRichText* editor_ = nullptr;  // the frame's
    QWidget* toolbar_ = nullptr;
    std::vector<QToolButton*> toolButtons_;
    QFrame* pnlLabel_ = nullptr;
    QWidget* gradPanel_ = nullptr;
    QWidget* pnlPageParent_ = nullptr;
    QFrame* pnlPage_ = nullptr;
    std::vector<QLabel*> panels_;
    QLabel* lblLabel_ = nullptr;
    QLabel* lblDimensions_ = nullptr;
    std::vector<QAction*> paperItems_;
    std::vector<QAction*> viewItems_;
};

}  // namespace lks::shell
