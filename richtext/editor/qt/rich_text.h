#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/ruler.h"
#include "richtext/editor/set_mode_control.h"
#include "richtext/editor/tool_control.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::richtext {

class TRtFindReplaceDialog;
class TRtTextFinder;

// What the Find and Replace dialogs hand the editor.
struct TRtFindRequest {
    std::u16string FindText;
    std::u16string ReplaceText;
    bool Down = true;
    bool WholeWord = false;
    bool MatchCase = false;
    bool ReplaceAll = false;
};

// The rich-text editor forms place: the editor control with its attribute control, the link
// to a chain of tool controls, the file commands with the Open and Save dialogs, Find and
// Replace, tables and the paragraph-format wrappers.
class TRtCustomRichText : public TRtCustomRtfEdit, public TRtToolTarget {
    Q_OBJECT

  public:
    // The editor's last I/O result.
    static constexpr int kIoOk = 0;
    static constexpr int kIoCancelled = 1;
    static constexpr int kIoStarted = 4;
    static constexpr int kIoFailed = 5;
    static constexpr const char* kFileFilter =
        "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
        "(*.txt)|*.TXT|All files (*.*)|*.*|";
    static constexpr const char* kNotFound = "Text not found";
    static constexpr const char* kSaveChanged = "Save changed text?";
    static constexpr const char* kUnreadable = "it is not a document Larkspur can read";

    explicit TRtCustomRichText(QWidget* parent = nullptr);
    ~TRtCustomRichText() override;

    TRtSetModeControl& GetAttrControl() { return *attrs_; }
    // The message boxes and file dialogs (tests script them); by default the Qt ones.
    void SetDialogs(platform::Dialogs& dialogs) { dialogs_ = &dialogs; }
    platform::Dialogs& Dialogs();

    // ------------------------------------------------------------ links
    TRtToolControl* RtToolBar() const { return toolBar_; }
    void SetRtToolBar(TRtToolControl* toolBar);
    using AttrChangeHandler = std::function<void(TRtCustomRichText&, TRtSetModeControl&)>;
    using TableSizePickerFn = std::function<bool(QWidget* below, int& columns, int& rows)>;
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(std::string value) { initialDir_ = std::move(value); }
    void SetOnChangeLastFilename(std::function<void()> value) {
        onChangeLastFilename_ = std::move(value);
    }
    void SetStartSpellCheck(std::function<void()> value) { startSpellCheck_ = std::move(value); }
    void SetOnParagraphAttrChange(AttrChangeHandler value) {
        onParagraphAttrChange_ = std::move(value);
    }
    void SetOnCharacterAttrChange(AttrChangeHandler value) {
        onCharacterAttrChange_ = std::move(value);
    }
    // Seams to the dialogs of the word-processor kit: the table-size picker (columns and
    // rows; false when cancelled), the printer setup and print dialogs.
    void SetTableSizePicker(TableSizePickerFn value) { tableSizePicker_ = std::move(value); }
    // The table button's whole command (picking the size and inserting the table) in place
    // of the size picker and the plain insertion.
    using TableInserterFn = std::function<void(QWidget* below)>;
    void SetTableInserter(TableInserterFn value) { tableInserter_ = std::move(value); }
    void SetPrinterSetupDialog(std::function<bool()> value) {
        printerSetupDialog_ = std::move(value);
    }
    void SetPrintDialogRunner(std::function<bool()> value) {
        printDialogRunner_ = std::move(value);
    }
    // Asks the linked horizontal ruler to repaint (table rows changed).
    void SetRulerRepaint(std::function<void()> value) { rulerRepaint_ = std::move(value); }

    // ------------------------------------------------------------ files
    int IOResult() const { return ioResult_; }
    // Kept in the engine; setting it updates the file-name and folder status texts.
    const std::string& GetLastFileName() const { return RtfText().FileName(); }
    void SetLastFileName(const std::string& name);
    void ClearDocument();
    void OpenDialog();
    // Answers the name saved under (empty when nothing was saved).
    std::string SaveAsDialog();
    void SaveDocument();
    bool AskSaveChanges();
    // Saves through a temporary file; the name changes only on success. Throws on failure.
    virtual void SaveToFile(const std::string& name);
    // Reads the whole file first: a file that fails throws and leaves the document as it is.
    virtual void LoadFromFile(const std::string& name);

    // ------------------------------------------------------------ find and replace
    void FindDialog();
    void ReplaceDialog();
    TRtFindReplaceDialog* FindReplaceWindow() const;
    // The Find dialog's search; false (after the "Text not found" message) when none.
    bool SearchText(const TRtFindRequest& request);
    // The Replace dialog's replace (and replace all).
    void ReplaceText(const TRtFindRequest& request);
    TRtTextFinder& GetFinder();
    const std::u16string& LastFindText() const { return lastFindText_; }

    bool InTable() const;
    int GetRowCount() const;
    int GetRowIndex() const;
    void GotoRow(int row);
    int GetColumnCount() const;
    int GetColumnIndex() const;
    void GotoColumn(int column);
    bool InsertRow();
    bool DeleteRow();
    bool InsertColumn();
    bool DeleteColumn();
    void SplitCells();
    void MergeCells();
    void DeleteCells();
    void SelectColumn();
    void SelectRow();

    // ------------------------------------------------------------ paragraphs
    void SetAlignment(TParAlign alignment);
    void SetSpacing(int before, int between, int after);
    // -1000 keeps a value.
    void SetIndents(int first, int left, int right);
    void SetParColorShading(int shading, int colour);
    // Style index 0/1 none, 2 bullet, 3 1., 4 A), 5 a), 6 I., 7 i.
    void SetOutline(int styleIndex, int level);
    void SelectAll();
    // flags: border sides (bit 0, borders on, is added when any is set); width in points,
    // colour index, spacing in points.
    void SetBorders(uint16_t flags, int width, int colour, int spacing);
    void EndBorderGroup();
    // Page size and margins in twips; -1000 keeps a value.
    virtual void SetPageLayout(int left, int right, int top, int bottom, int width, int height);

    // ------------------------------------------------------------ fields
    // 0 "PAGE", 1 "NEXTPAGE", 2 "PRIORPAGE", 3 "NUMPAGES", 4 "DATE", 5 "TIME"; others nothing.
    void InsertStandardField(int kind);
    // A text field object of that name at the caret; answers its id (0: none inserted).
    uint16_t InsertTextField(const std::string& name);
    // A merge field at the caret: marker character, display text, field name.
    void InsertMergeField(char16_t marker, std::u16string_view display, const std::string& name);
    // Writes the selection (nothing without one).
    virtual void SelectionToStream(std::ostream& stream);
    // Tab in the last cell of a table's last row adds a row.
    bool AutoInsertRow() const { return autoInsertRow_; }
    void SetAutoInsertRow(bool value) { autoInsertRow_ = value; }

    // ------------------------------------------------------------ the tool link
    void ExecuteToolCommand(const void* sender, uint8_t& kind, std::string_view name, int group,
                            int number, int id) override;
    void ApplyToolSelection(const void* sender, uint8_t& kind, std::string_view text,
                            int number) override;
    void ToolControlRemoved(const TRtToolControl& control) override;
    // Tells the linked tools and the attribute control that this editor is the active one.
    void UpdateLinkedControls();
    // Re-reads the caret's attributes and edit state into the tools.
    void UpdateAttrDisplay();
    // The insert attribute takes the text's at the caret again, as after a caret move, also
    // where the caret stayed while the document under it was replaced; the tools show it.
    void FollowCaretAttrAfresh();
    void SetButtonEnabled(int group, int number, bool enable);
    void SetButtonDown(int group, int number, bool down);
    bool ButtonDown(int group, int number) const;
    bool ButtonDisabled(int group, int number) const;
    void SetZooming(int32_t percent) override;
    void DoChange() override;

    // The editor that last took the focus (none after it was destroyed).
    static TRtCustomRichText* LastFocused() { return lastFocused_; }
    // The given editor, or without one the editor that last took the focus.
    static TRtCustomRichText* ResolveEditor(TRtCustomRichText* editor) {
        return editor != nullptr ? editor : lastFocused_;
    }
    static bool HasEditor(TRtCustomRichText* editor) { return ResolveEditor(editor) != nullptr; }

    // ------------------------------------------------------------ rulers and outside bars
    // The horizontal and the vertical ruler that follow this editor (null: none).
    TRtCustomRuler* RtRuler() const { return ruler_; }
    void SetRtRuler(TRtCustomRuler* ruler);
    TRtCustomRuler* RtVertRuler() const { return vertRuler_; }
    void SetRtVertRuler(TRtCustomRuler* ruler);
    // The vertical ruler's band: the caret's page in the page layouts, else the window.
    virtual void UpdateVertRuler();
    // Scroll bars placed outside the editor that scroll it and follow it.
    QScrollBar* ExternVerScrollBar() const { return externVert_; }
    void SetExternVerScrollBar(QScrollBar* bar);
    QScrollBar* ExternHorScrollBar() const { return externHorz_; }
    void SetExternHorScrollBar(QScrollBar* bar);
    void UpdateVertScrollBar() override;
    void UpdateHorzScrollBar() override;
    // The background and text colour of selected text.
    platform::Color HighLightColor() const { return RtfText().HighLightColor(); }
    void SetHighLightColor(platform::Color color);
    platform::Color HighLightTextColor() const { return RtfText().HighLightTextColor(); }
    void SetHighLightTextColor(platform::Color color);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void WireAttributes();
    void ScheduleRefresh();
    void FollowCaretAttr();
    void ShowParagraphButtons();
    void ShowCharacterButtons();
    void ShowPositionButtons();
    void ShowZoomButtons();
    void DoEditState(bool selection, bool clipboard);
    void ChangeStyles(bool include, TWrtStyle styles);
    void RunTableCommand(const void* sender, int number, int borderValue);
    bool TableCellAtCaret() const;
    TParagraph* CaretCell() const;
    void ShowMessage(const std::string& text);

    std::unique_ptr<TRtSetModeControl> attrs_;
    std::unique_ptr<TRtTextFinder> finder_;
    std::unique_ptr<platform::Dialogs> ownDialogs_;
    platform::Dialogs* dialogs_ = nullptr;
    TRtToolControl* toolBar_ = nullptr;
    QPointer<TRtFindReplaceDialog> findDialog_;
    std::u16string lastFindText_;
    int ioResult_ = 0;
    bool fileDialogBusy_ = false;
    bool hiddenStyle_ = false;
    bool refreshPosted_ = false;
    // Where the caret stood when the insert attribute last followed it: its paragraph and the
    // characters before it there (a reformat makes the lines afresh, so a line tells nothing).
    std::pair<const TParagraph*, int32_t> lastCaret_{nullptr, -1};
    std::array<uint32_t, 16> disabled_{};
    std::array<uint32_t, 16> down_{};
    static TRtCustomRichText* lastFocused_;
    std::string initialDir_;
    std::function<void()> onChangeLastFilename_;
    std::function<void()> startSpellCheck_;
    AttrChangeHandler onParagraphAttrChange_;
    AttrChangeHandler onCharacterAttrChange_;
    TableSizePickerFn tableSizePicker_;
    TableInserterFn tableInserter_;
    std::function<bool()> printerSetupDialog_;
    std::function<bool()> printDialogRunner_;
    std::function<void()> rulerRepaint_;
    bool autoInsertRow_ = false;
    QPointer<TRtCustomRuler> ruler_;
    QPointer<TRtCustomRuler> vertRuler_;
    QPointer<QScrollBar> externVert_;
    QPointer<QScrollBar> externHorz_;
    bool updatingExternBars_ = false;
};

// The rich-text editor as forms place it.
class TRtRichText final : public TRtCustomRichText {
    Q_OBJECT

  public:
    using TRtCustomRichText::TRtCustomRichText;
};

}  // namespace lks::richtext
