#pragma once

// The editor frame: one rich-text editor with what a window needs to write and format text
// in it, made once and used by every window that holds such an editor.
//
// A window makes its frame in its constructor, adds the tools it shows in the order they
// stand, and lays the parts out:
//
//   EditorFrameSetup setup;
//   setup.editorName = "WP1";          // the editor's object name
//   setup.verticalRuler = true;        // the horizontal ruler is always made
//   setup.statusItems = {...};         // none: no status bar
//   frame_ = new EditorFrame(*this, dialogs, setup);   // a child of the window
//   frame_->AddAction(EditorPanel::Main, "SaveCMD", "Save", "Save file", [this] { Save(); });
//   frame_->AddTools(EditorPanel::Main, {"RTI_CUT", "RTI_COPY", "RTI_PASTE", "UndoCMD"});
//   frame_->AddTools(EditorPanel::Format, EditorFrame::kFormatTools);
//   frame_->LayOut(*layout);   // main panel, format panel, ruler, editor, status bar
//   frame_->SetModalRunner(...);              // optional: tests answer the dialogs
//   frame_->SetOnChanged([this] { ... });     // optional: after a table or picture went in
//
// The window's menu items then call the frame: FontDialog(), SymbolDialog(), TableDialog(),
// BulletDialog(), TabDialog(), ParagraphDialog(), BordersDialog(), FindDialog(),
// ReplaceDialog(), ChoosePicture(), TableCommand(). The editor keys (Ctrl+B/I/U, Ctrl+E/J/L/R,
// Ctrl with plus or minus) work in the editor as soon as the frame exists. A panel with no
// tools added stays hidden in LayOut. A button's picture comes from the icon theme when its
// panel is first shown (until then it shows its words): a window that opens hidden, or with
// a panel switched off, does not look its pictures up before they can be seen.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "letters/dialogs/bullet_dialog.h"
#include "letters/dialogs/symbol_dialog.h"
#include "letters/dialogs/tab_dialog.h"
#include "letters/dialogs/table_dialog.h"

class QComboBox;
class QDialog;
class QKeyEvent;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtAltStatusBar;
class TRtRichText;
class TRtRuler;
class TRtToolPanel;
class TRtVertRuler;
}  // namespace lks::richtext

namespace lks::letters {

enum class EditorPanel { Main, Format };

// How an inserted picture is sized.
enum class PictureRule {
    // At most six inches of the screen wide or high, its proportions kept.
    Document,
    // Always 720 twips wide, its proportions kept.
    Letterhead,
};

struct EditorFrameSetup {
    const char* editorName = "RtRichText1";
    const char* rulerName = "RtRuler1";
    // Centimetres instead of inches on the rulers.
    bool centimetres = false;
    bool verticalRuler = false;
    // The status bar's items (as TRtAltStatusBar::SetStrings takes them); none: no status bar.
    std::vector<std::string> statusItems;
    PictureRule pictureRule = PictureRule::Document;
    // The folder the picture dialog opens in first.
    std::string pictureFolder;
};

class EditorFrame final : public QObject {
  public:
    // The standard tools by name: the main panel's linked editor buttons ...
    static const std::initializer_list<const char*> kEditTools;
    // ... and the whole format panel of the letter window (alignment, styles, lists, table,
    // font name, size, colour and background colour, zoom).
    static const std::initializer_list<const char*> kFormatTools;

    // The editor and the other parts are children of host.
    EditorFrame(QWidget& host, platform::Dialogs& dialogs, const EditorFrameSetup& setup);
    ~EditorFrame() override;
    EditorFrame(const EditorFrame&) = delete;
    EditorFrame& operator=(const EditorFrame&) = delete;

    richtext::TRtRichText& Editor() { return *editor_; }
    richtext::TRtToolPanel& MainToolPanel() { return *mainTool_; }
    richtext::TRtToolPanel& FormatToolPanel() { return *formatTool_; }
    richtext::TRtRuler& Ruler() { return *ruler_; }
    // Null when the window has none.
    richtext::TRtVertRuler* VerticalRuler() { return vertRuler_; }
    richtext::TRtAltStatusBar* StatusBar() { return statusBar_; }
    // The zoom box; null until the "cmboZoom" tool is added.
    QComboBox* ZoomBox() { return zoomBox_; }

    // Adds a standard tool (a name of kEditTools or kFormatTools, or "RTI_PRINTSETUP") at the
    // end of the panel; false for a name the frame does not know.
    bool AddTool(EditorPanel panel, std::string_view name);
    void AddTools(EditorPanel panel, std::initializer_list<const char*> names);
    // Adds a button of the window's own that runs the command.
    QToolButton* AddAction(EditorPanel panel, const char* name, const char* text, const char* hint,
                           std::function<void()> run);
    // Adds the panels that have tools, the rulers, the editor (stretching) and the status bar.
    void LayOut(QVBoxLayout& layout);
    // The two halves of LayOut, for a window that keeps its panels apart from its editor (an
    // editor the size of a label in a box of its own): the panels that have tools ...
    void LayOutPanels(QVBoxLayout& layout);
    // ... and the rulers, the editor and the status bar.
    void LayOutEditor(QVBoxLayout& layout);
    // Places the tool panels' controls in rows again at the panels' present width (a window
    // that measures itself before it shows gives them their width first).
    void ArrangePanels();

    // Flat (raised only under the mouse) or raised tool buttons.
    void SetFlatButtons(bool flat);
    // The panels in money green, or in the desktop's colour.
    void SetGreenPanels(bool green);
    void SetRulerUnits(bool centimetres);

    // Runs the frame's modal forms (tests answer them); by default exec().
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }
    int RunModal(QDialog& dialog);
    // Called after a command of the frame changed the document (a table or a picture).
    void SetOnChanged(std::function<void()> changed) { onChanged_ = std::move(changed); }

    // The word-processor dialogs on the editor. Each answers whether it changed something
    // where it can tell.
    // Font, size, colour and styles of the selection or of what is typed next.
    bool FontDialog();
    // The list of fonts, each drawn in itself; the chosen one goes on the caret's text.
    bool FontPreview();
    void SymbolDialog();
    void BulletDialog();
    bool TabDialog();
    // The table dialog; tables show their grid lines from then on.
    void TableDialog();
    bool ParagraphDialog();
    bool BordersDialog();
    bool PageSetupDialog(platform::PrinterDevice* printer,
                         std::function<bool(platform::PrinterDevice&, QWidget*)> printerSetup);
    void FindDialog();
    void ReplaceDialog();
    // The table menu's commands by handler ("InsertRow1Click", "DeleteRow1Click",
    // "SelectRow1Click", "SelectColumn1Click", "HideRowBorders1Click",
    // "ShowRowBorders1Click"); false for another handler or when it did nothing.
    bool TableCommand(std::string_view handler);
    static bool IsTableCommand(std::string_view handler);

    // Asks for a picture file in the picture folder (remembering the folder) and inserts it.
    bool ChoosePicture();
    // Inserts the picture file at the caret by the frame's rule; false after the error was
    // shown.
    bool InsertPictureFile(const std::string& file);
    // The message shown when the editor refuses a picture it read (too large for the page);
    // none: the refusal is silent.
    void SetPictureRefusedMessage(std::string text) { pictureRefused_ = std::move(text); }
    const std::string& PictureFolder() const { return pictureFolder_; }
    void SetPictureFolder(std::string folder) { pictureFolder_ = std::move(folder); }

    // A right click on a picture opens the graphic pop-up: in line with the text, or floating
    // beside its paragraph (wrap 0 the wider side, 1 text on its right, 2 on its left).
    QMenu& GraphicPopup() { return *graphicPopup_; }
    // The pop-up's items on the object last pressed; undoable; false when there is none or
    // the document may not change.
    bool SetPopupObjectPosition(uint8_t mode, uint8_t wrap);

    // Ctrl+B, Ctrl+I, Ctrl+U toggle bold, italic, underline; Ctrl+E, Ctrl+J, Ctrl+L, Ctrl+R
    // align the paragraph; Ctrl with plus or minus steps the zoom by 25; a blank typed with
    // Ctrl held is swallowed. Answers whether the key was taken.
    bool HandleEditorKey(const QKeyEvent& key);
    void SetZoom(int percent);
    // 25 more, or 25 less while above 25; the editor takes the focus.
    void StepZoom(bool up);

    // The international character set: 8-bit plain text is read in it and the font at the
    // caret is tagged with it. Nothing while not in use.
    void ApplyCharSet(bool inUse, std::int32_t charset);
    // The size of the text typed into an empty document, in points.
    void SetDefaultFontSize(int points);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    richtext::TRtToolPanel& Panel(EditorPanel panel);
    // Gives the button its picture now when its panel shows, else when the panel first does.
    void PictureWhenShown(richtext::TRtToolPanel& panel, QToolButton& button);
    void GivePendingPictures(richtext::TRtToolPanel& panel);
    void BuildGraphicPopup();
    void Changed();
    // Runs a dialog of the word-processor set on the editor; the editor takes the focus after.
    template <typename Dialog>
    bool RunOnEditor(Dialog& dialog);

    QWidget& host_;
    platform::Dialogs& dialogs_;
    PictureRule pictureRule_;
    std::string pictureFolder_;
    std::string pictureRefused_;
    richtext::TRtRichText* editor_;
    richtext::TRtToolPanel* mainTool_;
    richtext::TRtToolPanel* formatTool_;
    richtext::TRtRuler* ruler_;
    richtext::TRtVertRuler* vertRuler_ = nullptr;
    richtext::TRtAltStatusBar* statusBar_ = nullptr;
    QMenu* graphicPopup_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    // Buttons added while their panel had not been shown yet, waiting for their pictures.
    std::vector<QPointer<QToolButton>> unpictured_;
    uint16_t popupObject_ = 0;  // the object last pressed (its record's id)
    std::function<int(QDialog&)> modalRunner_;
    std::function<void()> onChanged_;
    TRtSymbolDlg symbolDlg_;
    TRtTableDlg tableDlg_;
    TRtBulletDlg bulletDlg_;
    TRtTabDlg tabDlg_;
};

}  // namespace lks::letters
