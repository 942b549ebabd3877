#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "addresses/recent_tables.h"
#include "letters/document_window.h"
#include "shell/core/address_services.h"
#include "shell/core/envelope_objects.h"
#include "shell/core/fax_object.h"
#include "shell/core/globals.h"
#include "shell/core/main_form_services.h"
#include "shell/database/database_tag_commands.h"
#include "shell/main_menus.h"
#include "shell/main_toolbars.h"

class QAction;
class QKeyEvent;
class QSize;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTextEdit;
class QToolButton;

namespace lks::addresses {
class TFilterObj;
class TBookList;
}  // namespace lks::addresses

namespace lks::shell {

class AddressBookCommands;
class TGradPanel;
class TInputDlg;

// The letter window as the main window docks it and passes its menu commands on.
using letters::DocumentCommand;
using letters::DocumentWindow;

// The main window: five tabs (Documents, Database, Address Book, Envelopes, Labels), each with
// its own main menu and toolbar; it builds the program's global state when it is created and
// frees it when it is destroyed.
//
// Menu commands are handlers named after their menu items ("New1Click"). The handlers of the
// window itself are registered at creation; a feature subsystem adds its own with SetCommand.
// A command that has no handler yet tells the user so when it is chosen.
class TMainForm : public QMainWindow, private AddressTableDisplay {
    Q_OBJECT

  public:
    // A menu command; `sender` is the item chosen (null when run by code).
    using Command = std::function<void(QAction* sender)>;

    // Runs the create handler.
    explicit TMainForm(MainFormEnvironment environment, QWidget* parent = nullptr);
    // Runs the destroy handler.
    ~TMainForm() override;

    // --- Commands ---
    void SetCommand(const std::string& handler, Command command);
    bool HasCommand(const std::string& handler) const;
    // Runs the handler; one that does not exist yet says so with the item's caption.
    void RunCommand(const std::string& handler, QAction* sender = nullptr);
    // Told of every command run by name: the handler, and whether it exists (the menu audit).
    void SetCommandObserver(std::function<void(const std::string&, bool)> observer) {
        commandObserver_ = std::move(observer);
    }
    // Runs a button's handler; one that does not exist yet says so with the button's caption.
    void RunButtonCommand(const std::string& handler, const QString& caption);
    // The message for a command whose part of the program is not there yet.
    static QString NotAvailableText(const QString& caption);
    // The action of the item or menu of that name, on any tab's menu; null when none. A tab's
    // menus are built when first needed: its tab shown, or one of their items looked up here.
    QAction* MenuAction(const QString& name);
    // The actions of the menu bar now (the active tab's main menu).
    QList<QAction*> MenuBarActions() const;

    // --- The document window, created after the main window and docked at first activation ---
    void AttachDocumentWindow(DocumentWindow& window);
    DocumentWindow* MemoForm() const { return memoForm_; }

    // --- Event handlers ---
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    // Keys, seen before the control that has the focus; true when the key is consumed.
    bool FormKeyDown(const QKeyEvent& key, QWidget& sender);
    bool FormKeyPress(const QKeyEvent& key);
    // The window's first size on a screen of that size: at most 700 by 540.
    void SetStartSize(const QSize& screen);
    // The close query: whether the window may close.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void FormPlacement1SavePlacement();
    // A file dropped on the window: an existing ".RTF" or ".TXT" file opens in the document
    // window on the Documents tab.
    void appmessage(const QString& droppedFile);

    // Asks for the start-up password; true when it was accepted.
    bool AskStartupPassword();
    // Replaces the password form (tests).
    void SetPasswordPrompt(std::function<bool()> prompt) { passwordPrompt_ = std::move(prompt); }
    // The start-up password was refused: the program ends without the close query.
    bool TerminateRequested() const { return terminateRequested_; }
    // Ends the program through the close path without its questions (a signal or the session
    // manager's logout): an open modal dialog is cancelled first, and a walk over the
    // addresses is let finish. Runs once.
    void CloseForShutdown();
    // Whether the close handler has run.
    bool Closed() const { return closed_; }

    // --- Tabs, address source, toolbars ---
    void pgControlChange();
    void SelectTab(MainTab tab);
    MainTab ActiveTab() const;
    int HelpContext() const { return helpContext_; }
    int GridHelpContext() const { return gridHelpContext_; }
    void ToggleAddressSource();
    void RefreshModeDisplay();
    void RefreshDatabaseStatus();
    void LayoutAddressBookTab();
    void ShowSampleDatabaseHint();
    void FillOfficeLabelList();
    void FillAddressBookGrid();
    void ShowBookEntry();
    // The Address Book tab's grid, entry editor and commands.
    AddressBookCommands& BookCommands() { return *bookCommands_; }
    // The name of the table to open for `name`; empty when there is none (a conversion
    // refused or failed).
    std::string ConvertOldTable(const std::string& name);
    // Asks for an address-table file with the open dialog; empty when cancelled.
    std::string AskDatabaseFileName() override;
    // Replaces the open dialog of AskDatabaseFileName (the address table's commands set it).
    void SetDatabaseFilePrompt(std::function<std::string()> prompt) {
        databaseFilePrompt_ = std::move(prompt);
    }
    // The one-line input dialog that many commands reuse.
    TInputDlg& InputDialog() { return *inputDialog_; }
    void ClearToolbarCaptions();
    void SetupDatabaseToolbar();
    void SetupAddressBookToolbar();
    void SetupEnvelopeToolbar();
    // The menu items that show the address box's alignment and the recent tables; the items
    // of a tab's menus not built yet take them when they are built.
    void ShowAddressAlignment();
    void ShowRecentTables();

    void ToolbarCaptionsOnly1Click();
    void ToolbarGlyphsOnly1Click();
    void ToolbarGlyphsandCaptions1Click();
    void ToolbarCaptionsOnly2Click();
    void ToolbarGlyphsOnly2Click();
    void ToolbarGlyphsandCaptions2Click();
    void ToolbarCaptionsOnly3Click();
    void ToolbarGlyphsOnly3Click();
    void ToolbarGlyphsandCaptions3Click();
    void View2Click();
    void View3Click();
    void View4Click();
    void SystemInfo1Click();
    // "&About": the About box, after its zoom animation.
    void About1Click();
    // "Color Scheme": the colour-scheme form; on "&Close" the window and the address grid's
    // titles take the scheme's colours.
    void ColorScheme1Click();
    // "Contact &Us": the contact form, modeless.
    void SupportViaInternet1Click();

    // E&xit on each tab: the normal close.
    void EXit1Click();

    // --- The Documents menu's commands of the document window ---
    void New1Click();
    void Open1Click();
    void OpenFromTemplate1Click();
    void MRUitemClick(QAction* sender);
    void Save1Click();
    void SaveAs1Click();
    void SaveasTemplate1Click();
    void Print1Click();
    void PrinterDialog1Click();
    void PrinttoFax1Click();
    void EMail1Click();
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    void Find1Click();
    void Replace1Click();
    void MainToolBar1Click();
    void FormatToolBar1Click();
    void Ruler1Click();
    void StatusBarItemClick();
    void Goto1Click();
    void ZoomMenuClick(QAction* sender);
    void FontDialogCtrlShiftF1Click();
    void PageSetup1Click();
    void ParagraphIndentation1Click();
    void ParagraphBorders1Click();
    void TemplateList1Click();
    void PageBreak1Click();
    void Picture1Click();
    void Symbol1Click();
    void FileatCursorPosition1Click();
    void ShortDate1Click();
    void LongDate1Click();
    void InsertTime1Click();
    void SpellCheck1Click();
    void ThesaurusItem1Click();
    void Preferences1Click();
    void SelectFaxDriver1Click();
    void SpellCheckHelp1Click();

    // A walk over the addresses (a merge print, an envelope or tag run) holds one of these
    // while it runs: the menus are off, so no command re-enters it, and the program does not
    // close under it.
    class WalkScope {
      public:
        explicit WalkScope(TMainForm& form);
        ~WalkScope();
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;

      private:
        TMainForm& form_;
    };
    bool WalkRunning() const { return walks_ > 0; }
    static constexpr const char* kWalkRunningText =
        "Larkspur is still working through the addresses. Close it once that has finished.";

    // --- Tags of the address table's records (nothing while the address table is a stand-in) ---
    void SetCurrentTag(bool tag);
    void TagAllRecords(bool tag);
    void InvertAllTags();
    void TagFilterMatches(const addresses::TFilterObj& filter);
    void TagRecordsFromCursor(int count, bool tag);
    void OfferTableBackup();
    // The Database tab's tag and bulk commands; null while the address table is a stand-in.
    DatabaseTagCommands* TagCommands() const { return tagCommands_.get(); }

    // --- State ---
    // False once the window has been activated for the first time.
    bool FirstActivation() const { return firstActivation_; }
    // False once the Database tab has been shown.
    bool FirstDatabaseVisit() const { return firstDatabaseVisit_; }
    // True from the first activation until the close handler ran.
    bool LayoutReady() const { return layoutReady_; }
    // The next close asks no questions (a modified document is not saved).
    void SetSkipClosePrompts(bool skip) { skipClosePrompts_ = skip; }
    // What the window works with, for the feature commands registered on it.
    MainFormEnvironment& Environment() { return env_; }
    // The prefix lists (envelope and address book) and the category box, from their files.
    void LoadTitleList();
    void LoadCategories();

    // --- Global objects made by the create handler and freed by the destroy handler (null
    // before and after) ---
    addresses::RecentTables* RecentDatabases() const { return recentDatabases_.get(); }
    FieldNameTable* FldObj() const { return fieldNames_.get(); }
    addresses::TBookList* Booklist() const { return addressBook_.get(); }
    AddressFormatList* AddrFrmtObj() const { return addressFormats_.get(); }
    FilterCriteria* FilterObj() const { return filter_.get(); }
    GridColumnTable* GridObj() const { return gridColumns_.get(); }
    EnvelopeLayouts* EnvLayoutObj() const { return envelopeLayouts_.get(); }
    FaxObject* FaxObj() const { return fax_.get(); }
    OfficeLabelTable* lblUT() const { return officeLabels_.get(); }
    PrinterStore* StorePrn() const { return printerStore_.get(); }
    StartPrinterFile* StartPrinter() const { return startPrinter_.get(); }
    BackupWarning* WarnBackup() const { return backupWarning_.get(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // AddressTableDisplay.
    void ShowWarning(const std::string& text) override;
    void HideWarning() override;
    std::string BaseTitle() const override;
    void ShowCaption(const std::string& caption) override;
    void ShowRecordCount(const std::string& text) override;
    void SelectAlphaTab(char letter) override;

    void BuildWindow();
    void BuildDatabaseSheet();
    void BuildAddressBookSheet();
    void BuildEnvelopeSheet();
    void BuildLabelSheet();
    // The tab's menus, built on first use.
    const BuiltMainMenu& Menu(MainTab tab);
    void RegisterOwnCommands();
    void OpenAddressBook();
    void ShowMenu(MainTab tab);
    void ApplyColorScheme();
    void ApplyControlSettings();
    void CopyControlSettings();
    void MigrateIfVersion1();
    void WriteProgramFolderRecord();
    // The address table module, made on first use.
    AddressTableModule& AddressTable();
    void OpenAddressDatabaseModule();
    void OpenTagCommands(AddressTableModule& table);
    void RestorePlacement();
    void SavePlacement();
    void SetToolbarMode(MainToolbar toolbar, std::uint8_t Globals::*mode, int value);
    void CheckToolbarMode(MainToolbar toolbar, int mode);
    void Forward(DocumentCommand command, int argument = 0);
    // Runs a hook that a feature subsystem registered as a command; nothing when none is.
    void RunHook(const std::string& name);
    // Shows the message of an exception that `action` raises, as the class library's default
    // error box does, and goes on.
    void Report(const std::function<void()>& action);
    void Message(const std::string& text);
    // Runs one step of shut-down; an exception shows `failure` and the next step runs.
    void Guard(const std::string& failure, const std::function<void()>& step);
    void MoveNoticePanel(QWidget* parent);

    MainFormEnvironment env_;
    Globals& g_;
    DocumentWindow* memoForm_ = nullptr;
    std::map<std::string, Command> commands_;
    std::function<void(const std::string&, bool)> commandObserver_;
    std::array<std::optional<BuiltMainMenu>, kMainTabCount> menus_;
    std::function<bool()> passwordPrompt_;
    std::function<std::string()> databaseFilePrompt_;
    QAction* currentSender_ = nullptr;
    bool terminateRequested_ = false;
    bool closed_ = false;
    bool documentDocked_ = false;
    bool destroyed_ = false;
    int walks_ = 0;
    int helpContext_ = 0;
    int gridHelpContext_ = 0;

    // --- State ---
    bool firstActivation_ = true;
    bool firstDatabaseVisit_ = true;
    bool layoutReady_ = false;
    bool skipClosePrompts_ = false;
    QString captionTitle_;
    QStringList tempAddresses_;
    // The exception log's header lines.
    QString logUserLine_, logSystemLine_, logExtraLine_;

    // --- Global objects made by the create handler and freed by the destroy handler ---
    std::unique_ptr<addresses::RecentTables> recentDatabases_;
    std::unique_ptr<FieldNameTable> fieldNames_;
    std::unique_ptr<addresses::TBookList> addressBook_;
    std::unique_ptr<AddressFormatList> addressFormats_;
    std::unique_ptr<FilterCriteria> filter_;
    std::unique_ptr<GridColumnTable> gridColumns_;
    std::unique_ptr<EnvelopeLayouts> envelopeLayouts_;
    std::unique_ptr<FaxObject> fax_;
    std::unique_ptr<OfficeLabelTable> officeLabels_;
    std::unique_ptr<PrinterStore> printerStore_;
    // Shared with the printer, which saves it on its first use.
    std::shared_ptr<StartPrinterFile> startPrinter_;
    std::unique_ptr<BackupWarning> backupWarning_;
    std::unique_ptr<DatabaseTagCommands> tagCommands_;

    // --- Components (each with its component name as objectName) ---
    QMenuBar* menuBar_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    TGradPanel* backdrop_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* documentsPage_ = nullptr;
    QWidget* databasePage_ = nullptr;
    QWidget* addressBookPage_ = nullptr;
    QWidget* envelopePage_ = nullptr;
    QWidget* labelsPage_ = nullptr;
    QLabel* noticePanel_ = nullptr;
    // Database
    QWidget* databaseToolbar_ = nullptr;
    QTableView* databaseGrid_ = nullptr;
    QWidget* statusPanel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* recordCountLabel_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QLabel* categoryLabel_ = nullptr;
    QComboBox* categoryCombo_ = nullptr;
    QTabBar* alphabetTabs_ = nullptr;
    // Address Book
    QWidget* bookToolbar_ = nullptr;
    TGradPanel* bookBackdrop_ = nullptr;
    QTableWidget* bookGrid_ = nullptr;
    QLabel* bookNameLabel_ = nullptr;
    QLineEdit* bookDescriptionEdit_ = nullptr;
    QPlainTextEdit* bookEntryMemo_ = nullptr;
    std::array<QLineEdit*, 5> bookMiscEdits_{};
    QListWidget* bookTitleList_ = nullptr;
    // Envelopes
    QWidget* envelopeToolbar_ = nullptr;
    TGradPanel* envelopeBackdrop_ = nullptr;
    QWidget* envelopeFace_ = nullptr;
    QTextEdit* addressMemo_ = nullptr;
    QPlainTextEdit* returnMemo_ = nullptr;
    QLineEdit* noteEdit_ = nullptr;
    QLabel* barcodeLabel_ = nullptr;
    QCheckBox* useReturnCheck_ = nullptr;
    QCheckBox* useLogoCheck_ = nullptr;
    QCheckBox* useBarcodeCheck_ = nullptr;
    QComboBox* noteCombo_ = nullptr;
    QSpinBox* copiesSpin_ = nullptr;
    QListWidget* envelopeTitleList_ = nullptr;
    QWidget* bookNavigator_ = nullptr;
    QWidget* databaseNavigator_ = nullptr;
    // Labels
    TGradPanel* labelsBackdrop_ = nullptr;
    QWidget* miniLabelsGroup_ = nullptr;
    QComboBox* officeLabelCombo_ = nullptr;
    // The one-line input dialog that many commands reuse.
    std::unique_ptr<TInputDlg> inputDialog_;
    std::unique_ptr<AddressBookCommands> bookCommands_;
};

}  // namespace lks::shell
