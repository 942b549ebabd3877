#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "letters/document_links.h"
#include "letters/document_window.h"
#include "letters/font_settings.h"
#include "letters/letter_questions.h"
#include "letters/merge_fields.h"
#include "letters/page_numbers.h"
#include "letters/page_settings.h"
#include "letters/program_settings.h"
#include "letters/recent_files.h"
#include "letters/thesaurus.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QDialog;
class QLabel;
class QMenu;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
class TRtRichText;
class TRtToolPanel;
class DeferredSpellDictionary;
class TRtAltStatusBar;
class TRtRuler;
}  // namespace lks::richtext

namespace lks::letters {

class EditorFrame;

// What the document window uses of the program around it.
struct MemoFormServices {
    ProgramSettings& settings;
    platform::Dialogs& dialogs;
    LetterQuestions& shellDialogs;
    // " Do you want to save <name> first?": 0 unasked or closed, 1 Yes, 2 No, 3 Cancel.
    std::function<int(const QString& name, bool modified)> askSaveFirst;
    // The main window's menu item of that name; null when there is none.
    std::function<QAction*(const QString& name)> menuAction;
    // The program's printer; null: the window does not print.
    platform::PrinterDevice* printer = nullptr;
    // Runs the printer setup dialog; true when confirmed.
    std::function<bool(platform::PrinterDevice& printer, QWidget* parent)> printerSetup;
    // Opens the program's help at a context; null: no help.
    std::function<void(int context)> showHelp;
    // Runs the program command a link of one of the program's own documents names.
    std::function<void(LinkCommand command)> runLinkCommand;
    // Give a window the place kept for it, and keep it; null: windows open where Qt puts them.
    std::function<void(QWidget& form)> restorePlacement;
    std::function<void(const QWidget& form)> savePlacement;
    // The fax command: asks for the fax method while the choice is open, then faxes the
    // document with the integrated fax or prints it on the external fax printer.
    std::function<void()> faxDocument;
};

// The letter editor's document window: one rich-text editor with its status line, the
// document's file name, the New / Open / Save / Save As roads and the recent-documents list.
class TMemoForm final : public QWidget, public DocumentWindow {
  public:
    static constexpr const char* kRecentFileName = "MRUFILES.MRU";
    static constexpr const char* kStartupDocument = "Startup.rtf";

    explicit TMemoForm(MemoFormServices services, QWidget* parent = nullptr);
    ~TMemoForm() override;

    QWidget& Widget() override { return *this; }
    bool RunCommand(DocumentCommand command, int argument = 0) override;
    bool IsModified() const override;
    std::string LastFileName() const override { return lastFileName_; }
    bool SaveDocument() override { return Save1Click(); }
    void OpenDocument(const std::string& file) override;
    bool ChoosePrinter() override;
    void RefreshStatusLine() override;
    void ApplyFormattingSymbols(bool show) override;
    void ConfigureSpellChecker(const std::string& settingsFile, const std::string& key,
                               bool live) override;
    int ScreenResMode() const override;
    void SetScreenResMode(int mode) override;
    void SetEngineModeValue(int) override {}
    void SetNavigatorVisible(bool) override {}
    void SetFlatButtons(bool flat) override;
    // "Page: ", "Line: " and "Pos: " of the caret in the status line.
    void ShowCaretPosition();
    // "Insert" or "Overwrite".
    void ShowInsertMode(bool inserting);
    void ApplyToolColors() override;

    richtext::TRtCustomRtfEdit& Editor() { return *editor_; }
    // The editor with its tool panels, rulers, dialogs and keys.
    EditorFrame& Frame() { return *frame_; }
    richtext::TRtRuler& Ruler() { return *ruler_; }
    richtext::TRtAltStatusBar& StatusBar() { return *statusBar_; }
    // The editor with its tool link, find and replace and table commands.
    richtext::TRtRichText& RichEditor() { return *richText_; }
    // The main and the format tool panels, linked to the editor.
    richtext::TRtToolPanel& MainToolPanel() { return *mainTool_; }
    richtext::TRtToolPanel& FormatToolPanel() { return *formatTool_; }
    // The menu items the window runs itself (table commands, font preview), by handler.
    static const char* const kEditorMenuHandlers[];
    bool RunMenuItem(const std::string& handler);
    // The document's text.
    QString Text() const;
    // The document's text as a message takes it: lines separated by LF, each merge field as
    // its placeholder without the field's marker.
    QString EmailText() const;
    // The document as RTF, as the fax prints it.
    std::string RichText() const;
    const RecentFiles& Recent() const { return recent_; }
    // Whether the document came whole from one of the program's own documents (nothing read
    // in or pasted since), so that its links may run program commands.
    bool IsProgramDocument() const { return programDocument_; }
    // A click on a link: the command its target names runs only in the program's own
    // documents; answers whether a command ran.
    bool FollowHyperlink(const std::u16string& target);

    // The roads of the File menu; each answers whether it went through.
    bool NewCMDClick();
    bool OpenCMDClick();
    bool MRUitemClick(int index);
    bool Save1Click();
    bool SaveAsClick();
    // The template chooser; the chosen template is loaded as a new document or for editing.
    bool OpenFromTemplate1Click();
    // Saves the document as a named template; its own name stays.
    bool SaveasTemplate1Click();
    // Runs the window's modal forms (tests answer them); by default exec().
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }
    // Asks the print dialog and prints the chosen pages, sides and copies; false when the
    // user cancelled or the printer failed.
    bool PrintCMDClick();
    // Prints the whole document, with its page numbers, on the printer as it is set up (the
    // external fax printer); false after the failure was shown.
    bool PrintDocumentOn(platform::PrinterDevice& printer);
    // The page-number dialog; the caret goes to the first line of the page chosen (within
    // the document's pages). False when the user cancelled.
    bool Goto1Click();
    // The print preview of the document (also the tool panel's preview button).
    void PrintPreview1Click();
    void PrtPreviewCMDClick() { PrintPreview1Click(); }
    // The tool panel's e-mail and fax buttons: the main window's "&Email" item, the fax
    // command of the program.
    void EMail1Click();
    void FaxCMDClick();
    // Loads the file in place of the document, without asking to save first.
    bool LoadDocumentFile(const std::string& file);
    // While held (the letter printing for the addresses), no other document takes the
    // document's place: New, Open and the other roads that would load one say so and stop,
    // and the tool panels, whose commands would print, save or change it meanwhile, are off.
    void HoldDocument(bool held);

    // Reads the file in at the caret (a letterhead), keeping the page size, margins and the
    // attributes of new text, and starts a new paragraph after it. Throws when the file
    // cannot be read.
    void InsertFileAtCursor(const std::string& file);

    // The help context of "Spell Check Help".
    static constexpr int kSpellCheckHelpContext = 400;
    // Checks the spelling of the document (or of the selection) with the installed
    // dictionary; false when the check could not start or was cancelled.
    bool SpellCMDClick();
    // The same check on another editor (a cover page's); that editor's modified flag shows
    // the change.
    bool SpellCheck(richtext::TRtCustomRtfEdit& editor);
    // Looks up the word at the editor's caret in the thesaurus and puts the synonym the user
    // chose in its place; false when the thesaurus is missing or the user cancelled. Also on
    // another editor (a cover page's).
    bool RunThesaurus(richtext::TRtCustomRtfEdit& editor);

    void TypeText(const QString& text) override;

    // 0 writes blanks into the status line's changed mark, 1 "modified".
    void SetModified(int state);
    // The main window's Undo item and the Undo button follow the kind of the change that
    // undo would take back (0: nothing to undo).
    void ShowUndoKind(int kind);

    // The record whose fields the editor's merge fields are filled from; null for none (every
    // field then merges empty).
    void SetMergeRecord(MergeRecord* record) { mergeRecord_ = record; }
    MergeRecord* CurrentMergeRecord() const { return mergeRecord_; }

    // The picture pop-up's items on the object last pressed: mode 0 puts it in line with
    // the text (keeping its wrap mode), mode 1 lets it float beside its paragraph with the
    // wrap mode given (0 the wider side, 1 text on its right, 2 on its left). Undoable;
    // false when there is no such object or the document may not change.
    bool SetPopupObjectPosition(uint8_t mode, uint8_t wrap);
    QMenu& GraphicPopup();

    // Insert "&Picture": asks for a picture file in the picture folder and inserts it.
    bool Picture1Click();
    // Inserts the picture file at the caret, at most six inches wide; false after the error
    // was shown.
    bool InsertPictureFile(const std::string& file);
    // Insert "F&ile at Cursor Position": asks for the file, confirms, inserts it.
    bool FileatCursorPosition1Click();
    // Insert "Auto &Date Field" and "Auto &Time Field".
    void AutoDateField1Click();
    void AutoTimeField1Click();
    // The page size, margins and indents of a new document.
    void ApplyPageSettings(const PageSettingsRecord& page);
    // Reads the page-number settings again; every print does before it starts.
    void InitPageNumberInfo();
    // The window's own keys in the editor: Ctrl+B, Ctrl+I and Ctrl+U toggle bold, italic and
    // underline, Ctrl+E, Ctrl+J, Ctrl+L and Ctrl+R align the paragraph, Ctrl with plus or minus
    // steps the zoom by 25, and a blank typed with Ctrl held is swallowed. Answers whether the
    // key was taken.
    bool HandleEditorKey(const QKeyEvent& key);
    // The zoom in percent; the format panel's zoom box shows it.
    void SetZoom(int percent);
    // 25 more, or 25 less while above 25; the editor takes the focus.
    void StepZoom(bool up);
    // The start-up font (settings section "STARTUP FONT") on the insert attribute.
    void ApplyStartupFont();
    // The start-up font as the settings give it (the built-in one when they cannot be read).
    FontSettingsRecord StartupFont() const;
    // The page-number settings the last print read.
    const TPgNumInfo& PageNumbers() const { return pageNumbers_; }
    // With the international character set in use, the font at the caret is tagged with it
    // (saved RTF names it as the font's "\fcharset") and 8-bit plain text is read in it.
    void ApplyInternationalCharSet();
    // The initial-address font record, cleared at creation; the preferences write it to
    // section "INITIAL ADDRESS" while it has a name.
    FontSettingsRecord& InitialAddressFont() { return initialAddressFont_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    enum class SaveKind { Document, PlainText, Template };

    // Prints the letter with its page numbers; a printer that fails is said, giving false.
    bool PrintWithPageNumbers(platform::PrinterDevice& printer);

    // The View menu's modes and marks (memo_form_view.cpp).
    bool RunViewCommand(DocumentCommand command);
    // 0 normal, 1 normal with page breaks, 2 layout.
    void ApplyViewMode(int mode);
    void CheckMenuItem(const char* name, bool checked);

    // Offers to save a modified document; false when the user cancelled or the save failed.
    bool SaveFirst(bool throughSaveAs);
    // False, after saying so, while the document is held.
    bool DocumentMayBeReplaced();
    // Reads the file into a spare text first: a file that fails leaves the document as it is.
    bool LoadFile(const std::string& file);
    bool ConfirmSave(const std::string& file, bool plainText);
    bool WriteFile(const std::string& file, const char* format);
    void AfterSave(const std::string& file, bool fullCaption);
    void SetCaption(const QString& fileText);
    std::string EditorFolder() const;
    void RememberFolderOf(const std::string& file);
    void AddRecentFile(const std::string& file);
    void RefreshRecentMenu();
    void LoadStartupDocument();
    // The built-in page, then the settings' PAPER MARGINS.
    void ApplyStoredPageSettings();
    void ShowError(const std::string& text);
    int RunModal(QDialog& dialog);
    // The View menu's tool panels, ruler and status bar follow their check marks.
    void ApplyToolVisibility(bool write);
    std::filesystem::path RecentListFile() const;

    void BuildToolPanels();

    MemoFormServices services_;
    EditorFrame* frame_;
    richtext::TRtCustomRtfEdit* editor_;
    richtext::TRtRuler* ruler_;
    richtext::TRtAltStatusBar* statusBar_;
    richtext::TRtRichText* richText_;
    richtext::TRtToolPanel* mainTool_;
    richtext::TRtToolPanel* formatTool_;
    // Shows the document's full path when the file name in the status line is clicked.
    QMenu* fileNamePopup_;
    RecentFiles recent_;
    std::string lastFileName_;
    int shownModified_ = 0;
    std::unique_ptr<richtext::DeferredSpellDictionary> dictionary_;
    std::unique_ptr<Thesaurus> thesaurus_;
    std::string dictionaryPath_ = "/usr/share/hunspell/en_US";
    MergeRecord* mergeRecord_ = nullptr;
    bool programDocument_ = false;
    bool documentHeld_ = false;
    std::function<int(QDialog&)> modalRunner_;

    // Page numbers in the print header and footer, the date field's text.
    void SetUpPrintingAndFields();
    TPgNumInfo pageNumbers_;
    FontSettingsRecord initialAddressFont_;
};

}  // namespace lks::letters
