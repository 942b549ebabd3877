#pragma once

#include <string>

class QString;
class QWidget;

namespace lks::letters {

// The commands of the document window that the Documents tab's menu passes on.
enum class DocumentCommand {
    NewCMDClick,
    OpenCMDClick,
    OpenFromTemplate1Click,
    MRUitemClick,  // argument: the recent file's number, 0 to 9
    Save1Click,
    SaveAsClick,
    SaveasTemplate1Click,
    PrintCMDClick,
    PrinterDialog1Click,
    PrinttoFax1Click,
    EMail1Click,
    Undo1Click,
    Cut1Click,
    Copy1Click,
    Paste1Click,
    SelectAll1Click,
    Find1Click,
    Replace1Click,
    MainToolBar1Click,
    FormatToolBar1Click,
    Ruler1Click,
    StatusBarItemClick,
    Goto1Click,
    ZoomMenuClick,  // argument: the zoom in percent
    ChangeFontDialog1Click,
    PageSetup1Click,
    ParagraphIndentation1Click,
    ParagraphBorders1Click,
    PageBreak1Click,
    Picture1Click,
    Symbol1Click,
    FileatCursorPosition1Click,
    ShortDate1Click,
    LongDate1Click,
    InsertTime1Click,
    SpellCMDClick,
    ThesaurusItem1Click,
    Preferences1Click,
    SelectFaxDriver1Click,
    SpellCheckHelp1Click,
    BulletsandNumbers1Click,
    TabStops1Click,
    CreateTable1Click,
    NormalView1Click,
    NormalwPageBreaks1Click,
    LayoutView1Click,
    View1Click,  // the View menu opens: its check marks follow the view
    ShowFormattingSymbols1Click,
    PrintPreview1Click,
};

// The document window that lives for the whole run and is docked into the Documents tab.
class DocumentWindow {
  public:
    virtual ~DocumentWindow() = default;

    // The window itself; the main window docks it into its Documents tab.
    virtual QWidget& Widget() = 0;

    // Runs a menu command; false when the window does not offer it (yet).
    virtual bool RunCommand(DocumentCommand command, int argument = 0) = 0;

    // Whether the document changed since it was last loaded or saved.
    virtual bool IsModified() const = 0;
    // The file last loaded or saved; empty for a new document.
    virtual std::string LastFileName() const = 0;
    // Saves to the last file name, or through the save-as dialog when there is none; false
    // when the user cancelled or the save failed.
    virtual bool SaveDocument() = 0;
    // Offers to save the current document, then loads the file.
    virtual void OpenDocument(const std::string& file) = 0;
    // The window's print dialog asked for its printer only, before another job prints (an
    // envelope): OK selects the printer chosen. False when the user cancelled.
    virtual bool ChoosePrinter() = 0;
    // Types the text at the editor's caret, as the keyboard would.
    virtual void TypeText(const QString& text) = 0;

    // "Page: " and "Line: " with the caret's page and line.
    virtual void RefreshStatusLine() = 0;
    // Shows or hides paragraph, space and tab marks.
    virtual void ApplyFormattingSymbols(bool show) = 0;
    // The spell checker's settings file and key, and live checking.
    virtual void ConfigureSpellChecker(const std::string& settingsFile, const std::string& key,
                                       bool live) = 0;
    // The editor's screen-resolution mode (its low 7 bits are the stored printing mode).
    virtual int ScreenResMode() const = 0;
    virtual void SetScreenResMode(int mode) = 0;
    // The mode value that the editor's text engine paints by.
    virtual void SetEngineModeValue(int value) = 0;
    // The record navigator, shown while the address table is the address source.
    virtual void SetNavigatorVisible(bool visible) = 0;
    // Flat tool buttons or raised ones ("Tool Bar Appearance").
    virtual void SetFlatButtons(bool) {}
    // The tool panels in the colour scheme's panel colour.
    virtual void ApplyToolColors() {}
};

}  // namespace lks::letters
