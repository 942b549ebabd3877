/*
 * Runs the main window: it shows one tab at a time, swaps menu bar and toolbar to match, and
 * routes menu, button and key input to handlers. Handlers sit in a map from name to function that
 * the constructor fills; RunCommand looks them up and runs them under Report, which deals with
 * their exceptions. Letter commands go on through Forward to the attached document window. A tab
 * change takes effect in pgControlChange, which also keeps the shared DatabaseMode flag in step
 * with the Database and Address Book tabs.
 */
#include "shell/main_form.h"

#include "platform/application_exception.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "addresses/address_book.h"
#include "platform/dialogs.h"
#include "platform/file_version.h"
#include "platform/qt/qt_color.h"
#include "shell/about_box.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_book/book_exchange_commands.h"
#include "shell/address_grid_columns.h"
#include "shell/address_grid_look.h"
#include "shell/address_source.h"
#include "shell/bitmap_resources.h"
#include "shell/color_scheme_form.h"
#include "shell/core/envelope_label_services.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_writers.h"
#include "shell/database/database_tab_commands.h"
#include "shell/database/database_tool_commands.h"
#include "shell/database/database_view_commands.h"
#include "shell/database/preferences_commands.h"
#include "shell/dialer_commands.h"
#include "shell/envelopes/envelope_page.h"
#include "shell/envelopes/envelope_print_commands.h"
#include "shell/help_commands.h"
#include "shell/hint_text.h"
#include "shell/input_dlg.h"
#include "shell/popup_form.h"
#include "shell/sheet_buttons.h"
#include "shell/system_info.h"
#include "shell/url_form.h"
#include "shell/wheel_mouse.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// For comparing file names and extensions without regard to case; the result is not meant for
// opening a file.
QString Lower(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

}  // namespace

// g_ is initialised from env_, not from the parameter, which has been moved from by then. This
// relies on env_ being declared before g_ in the class.
TMainForm::TMainForm(MainFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), env_(std::move(environment)), g_(env_.globals) {
    HintWrapper::PrepareStyle();
    // Made ahead of bookCommands_, whose context takes a reference to this dialog.
    inputDialog_ = std::make_unique<TInputDlg>();
    BuildWindow();
    // The menu can be built before any command is registered, because its dispatch looks the
    // handler up by name when it is called.
    ShowMenu(MainTab::Documents);
    // The window's own commands come first. SetCommand replaces an entry of the same name, so a
    // registration made after this line can override one of them.
    RegisterOwnCommands();
    bookCommands_ = std::make_unique<AddressBookCommands>(BookTabContext{
        *this, g_, env_.settings, env_.dialogs, env_.shellDialogs, *inputDialog_, env_.printer});
    bookCommands_->Register();
    RegisterHelpCommands(*this);
    RegisterDialerCommands(*this);
    RegisterBookExchangeCommands(*this);
    RegisterPreferencesCommands(*this);
    RegisterEnvelopePrintCommands(*this);
    RegisterEnvelopePage(*this);
    // Connected after the window is built and the first menu shown, so tab changes up to this
    // point do not run pgControlChange. Report keeps an exception in a page's set-up from leaving
    // the slot.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this] { Report([this] { pgControlChange(); }); });
    // Installed on the application object, so the filter sees the events of every widget in the
    // program; eventFilter sorts out those of other windows.
    qApp->installEventFilter(this);
    // Wheel turns over the window scroll its focused control.
    auto* wheel = new TWheelMouse(this);
    wheel->setObjectName("WheelMouse1");
    wheel->AutoUpdate = false;
    wheel->SendWMToAll = false;
    FormCreate();
}

// The filter goes first, so that keys no longer reach a window being taken apart. FormDestroy runs
// here only when destroyed_ says it has not run already. Child widgets still exist in this body,
// since the Qt base class destructors delete them afterwards.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    if (!destroyed_) FormDestroy();
    // The document window lives on after the main window: take it out before the sheets go.
    if (memoForm_ != nullptr && documentDocked_) memoForm_->Widget().setParent(nullptr);
}

// --- Commands ---

const BuiltMainMenu& TMainForm::Menu(MainTab tab) {
    // Each tab's menu is built on first request and then kept; the enum value of the tab is the
    // index into menus_.
    std::optional<BuiltMainMenu>& menu = menus_[static_cast<std::size_t>(tab)];
    if (!menu) {
        const MenuDispatch dispatch = [this](const std::string& handler, QAction* sender,
                                             bool opening) {
            // A menu that merely opens needs no handler. Without this test, opening one that has
            // none would bring up the "not available" message.
            if (opening && !HasCommand(handler)) return;
            RunCommand(handler, sender);
        };
        // The slot must be filled before the two calls below. Both return early while it is empty,
        // and both use MenuAction, which calls Menu again and would otherwise start a second
        // build.
        menu = BuildMainMenu(tab, *this, dispatch);
        // Items that show the window's state take it now.
        if (tab == MainTab::Database) ShowRecentTables();
        if (tab == MainTab::Envelopes) ShowAddressAlignment();
    }
    return *menu;
}

void TMainForm::ShowMenu(MainTab tab) {
    const BuiltMainMenu& menu = Menu(tab);
    // QMenuBar::clear takes the actions off the bar without deleting them, so the menus kept for
    // the other tabs can be shown again later.
    menuBar_->clear();
    for (QAction* action : menu.barActions) menuBar_->addAction(action);
}

// The key is the handler name that menus, buttons and hooks ask for. A second registration under
// one name replaces the first without notice.
void TMainForm::SetCommand(const std::string& handler, Command command) {
    commands_[handler] = std::move(command);
}

bool TMainForm::HasCommand(const std::string& handler) const {
    return commands_.count(handler) != 0;
}

QString TMainForm::NotAvailableText(const QString& caption) {
    return "\"" + PlainCaption(caption).trimmed() +
           "\" is not available in this version of Larkspur yet.";
}

// Runs the handler registered under a name. An unknown name gets a message instead, which shows
// the sender's text or, without a sender, the handler name. The observer hears of either outcome
// before anything runs.
void TMainForm::RunCommand(const std::string& handler, QAction* sender) {
    const auto found = commands_.find(handler);
    if (commandObserver_) commandObserver_(handler, found != commands_.end());
    // The sender is held for Forward, which names it in its message. Keeping the previous one lets
    // a command run another command and still find its own sender afterwards. Report catches
    // standard exceptions, so the sender is put back after a failed handler too.
    QAction* const previous = currentSender_;
    currentSender_ = sender;
    if (found == commands_.end()) {
        Message(
            NotAvailableText(sender != nullptr ? sender->text() : QString::fromStdString(handler))
                .toStdString());
    } else {
        Report([&] { found->second(sender); });
    }
    currentSender_ = previous;
}

// There is no menu action here to take a caption from, so the missing case is handled with the
// caption passed in; RunCommand would show the bare handler name.
void TMainForm::RunButtonCommand(const std::string& handler, const QString& caption) {
    if (HasCommand(handler)) {
        RunCommand(handler);
        return;
    }
    if (commandObserver_) commandObserver_(handler, false);
    Message(NotAvailableText(caption).toStdString());
}

// The guard around handlers and window events. It catches only what derives from std::exception;
// anything else passes through to the caller. After a caught exception the caller goes on behind
// the Report call, so a result set inside the action needs a sensible starting value.
void TMainForm::Report(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // The application's handler (the exception log) takes it; without one, the default
        // error box of the class library: the message, then work goes on.
        if (platform::HasApplicationExceptionHandler())
            platform::HandleApplicationException(std::current_exception());
        else
            env_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, e.what()});
    }
}

QAction* TMainForm::MenuAction(const QString& name) {
    // Calling Menu first builds the menu the item belongs to, since findChild can find only items
    // that exist already. An unknown name gives null, so callers must test the result.
    if (const std::optional<MainTab> tab = MainMenuTabOf(name.toStdString())) Menu(*tab);
    return findChild<QAction*>(name);
}

QList<QAction*> TMainForm::MenuBarActions() const {
    return menuBar_->actions();
}

void TMainForm::Message(const std::string& text) {
    env_.dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

void TMainForm::RegisterOwnCommands() {
    for (const char* exit : {"EXit1Click", "Exit2Click", "Exit3Click", "Exit4Click", "Exit5Click"})
        SetCommand(exit, [this](QAction*) { EXit1Click(); });
    const std::pair<const char*, void (TMainForm::*)()> own[] = {
        {"ToolbarCaptionsOnly1Click", &TMainForm::ToolbarCaptionsOnly1Click},
        {"ToolbarGlyphsOnly1Click", &TMainForm::ToolbarGlyphsOnly1Click},
        {"ToolbarGlyphsandCaptions1Click", &TMainForm::ToolbarGlyphsandCaptions1Click},
        {"ToolbarCaptionsOnly2Click", &TMainForm::ToolbarCaptionsOnly2Click},
        {"ToolbarGlyphsOnly2Click", &TMainForm::ToolbarGlyphsOnly2Click},
        {"ToolbarGlyphsandCaptions2Click", &TMainForm::ToolbarGlyphsandCaptions2Click},
        {"ToolbarCaptionsOnly3Click", &TMainForm::ToolbarCaptionsOnly3Click},
        {"ToolbarGlyphsOnly3Click", &TMainForm::ToolbarGlyphsOnly3Click},
        {"ToolbarGlyphsandCaptions3Click", &TMainForm::ToolbarGlyphsandCaptions3Click},
        {"View2Click", &TMainForm::View2Click},
        {"View3Click", &TMainForm::View3Click},
        {"View4Click", &TMainForm::View4Click},
        {"SystemInfo1Click", &TMainForm::SystemInfo1Click},
        {"About1Click", &TMainForm::About1Click},
        {"ColorScheme1Click", &TMainForm::ColorScheme1Click},
        {"SupportViaInternet1Click", &TMainForm::SupportViaInternet1Click},
        {"New1Click", &TMainForm::New1Click},
        {"Open1Click", &TMainForm::Open1Click},
        {"OpenFromTemplate1Click", &TMainForm::OpenFromTemplate1Click},
        {"Save1Click", &TMainForm::Save1Click},
        {"SaveAs1Click", &TMainForm::SaveAs1Click},
        {"SaveasTemplate1Click", &TMainForm::SaveasTemplate1Click},
        {"Print1Click", &TMainForm::Print1Click},
        {"PrinterDialog1Click", &TMainForm::PrinterDialog1Click},
        {"PrinttoFax1Click", &TMainForm::PrinttoFax1Click},
        {"EMail1Click", &TMainForm::EMail1Click},
        {"Undo1Click", &TMainForm::Undo1Click},
        {"Cut1Click", &TMainForm::Cut1Click},
        {"Copy1Click", &TMainForm::Copy1Click},
        {"Paste1Click", &TMainForm::Paste1Click},
        {"SelectAll1Click", &TMainForm::SelectAll1Click},
        {"Find1Click", &TMainForm::Find1Click},
        {"Replace1Click", &TMainForm::Replace1Click},
        {"MainToolBar1Click", &TMainForm::MainToolBar1Click},
        {"FormatToolBar1Click", &TMainForm::FormatToolBar1Click},
        {"Ruler1Click", &TMainForm::Ruler1Click},
        {"StatusBarItemClick", &TMainForm::StatusBarItemClick},
        {"Goto1Click", &TMainForm::Goto1Click},
        {"FontDialogCtrlShiftF1Click", &TMainForm::FontDialogCtrlShiftF1Click},
        {"PageSetup1Click", &TMainForm::PageSetup1Click},
        {"ParagraphIndentation1Click", &TMainForm::ParagraphIndentation1Click},
        {"ParagraphBorders1Click", &TMainForm::ParagraphBorders1Click},
        {"TemplateList1Click", &TMainForm::TemplateList1Click},
        {"PageBreak1Click", &TMainForm::PageBreak1Click},
        {"Picture1Click", &TMainForm::Picture1Click},
        {"Symbol1Click", &TMainForm::Symbol1Click},
        {"FileatCursorPosition1Click", &TMainForm::FileatCursorPosition1Click},
        {"ShortDate1Click", &TMainForm::ShortDate1Click},
        {"LongDate1Click", &TMainForm::LongDate1Click},
        {"InsertTime1Click", &TMainForm::InsertTime1Click},
        {"SpellCheck1Click", &TMainForm::SpellCheck1Click},
        {"ThesaurusItem1Click", &TMainForm::ThesaurusItem1Click},
        {"Preferences1Click", &TMainForm::Preferences1Click},
        {"SelectFaxDriver1Click", &TMainForm::SelectFaxDriver1Click},
        {"SpellCheckHelp1Click", &TMainForm::SpellCheckHelp1Click},
    };
    // The init-capture copies the member pointer, because C++17 does not let a lambda capture a
    // structured binding by name.
    for (const auto& [name, method] : own)
        SetCommand(name, [this, method = method](QAction*) { (this->*method)(); });
    // These commands have no method of their own: the name leads straight to Forward.
    for (const auto& [name, command] : {
             std::pair{"BulletsandNumbers1Click", DocumentCommand::BulletsandNumbers1Click},
             std::pair{"TabStops1Click", DocumentCommand::TabStops1Click},
             std::pair{"CreateTable1Click", DocumentCommand::CreateTable1Click},
         })
        SetCommand(name, [this, command = command](QAction*) { Forward(command); });
    SetCommand("MRUitemClick", [this](QAction* sender) { MRUitemClick(sender); });
    // The merge mode is the pair's check marks alone: the click has flipped them already.
    SetCommand("ReformatEachLetter1Click", [](QAction*) {});
    // An empty handler still counts as registered, so the click does not raise the "not available"
    // message.
    SetCommand("FastMergenoreformatting1Click", [](QAction*) {});
    SetCommand("ZoomMenuClick", [this](QAction* sender) { ZoomMenuClick(sender); });
    // The view modes and marks are the document window's.
    for (const auto& [name, command] :
         {std::pair{"NormalView1Click", DocumentCommand::NormalView1Click},
          std::pair{"NormalwPageBreaks1Click", DocumentCommand::NormalwPageBreaks1Click},
          std::pair{"LayoutView1Click", DocumentCommand::LayoutView1Click},
          std::pair{"ShowFormattingSymbols1Click", DocumentCommand::ShowFormattingSymbols1Click}})
        SetCommand(name, [this, command = command](QAction*) { Forward(command); });
    // This one does not go through Forward: when there is no document window, or it declines the
    // command, no message appears.
    SetCommand("View1Click", [this](QAction*) {
        if (memoForm_ != nullptr) memoForm_->RunCommand(DocumentCommand::View1Click);
    });
    RegisterDatabaseTabCommands(*this);
    RegisterDatabaseViewCommands(*this);
    RegisterDatabaseToolCommands(*this);
}

// Runs an optional step registered under a name. Unlike RunCommand it stays silent about a missing
// name, tells no observer, passes a null sender and lets exceptions go up to the caller.
void TMainForm::RunHook(const std::string& name) {
    const auto found = commands_.find(name);
    if (found != commands_.end()) found->second(nullptr);
}

// --- The document window ---

void TMainForm::AttachDocumentWindow(DocumentWindow& window) {
    // Only a pointer is kept, so the document window must outlive its use here. A window attached
    // now has missed earlier mode changes, hence its navigator is set from the current mode at
    // once.
    memoForm_ = &window;
    memoForm_->SetNavigatorVisible(g_.DatabaseMode);
}

// A missing document window and a refused command end alike in the "not available" message. It
// names the menu item being run, or says "This" when no sender is known.
void TMainForm::Forward(DocumentCommand command, int argument) {
    if (memoForm_ != nullptr && memoForm_->RunCommand(command, argument)) return;
    const QString caption = currentSender_ != nullptr ? currentSender_->text() : QString("This");
    Message(NotAvailableText(caption).toStdString());
}

void TMainForm::New1Click() {
    Forward(DocumentCommand::NewCMDClick);
}
void TMainForm::Open1Click() {
    Forward(DocumentCommand::OpenCMDClick);
}
void TMainForm::OpenFromTemplate1Click() {
    Forward(DocumentCommand::OpenFromTemplate1Click);
}
// The last character of the item's object name is the argument: a name ending in 3 forwards 3.
// Without a sender, or with a last character that is no digit, 0 is forwarded.
void TMainForm::MRUitemClick(QAction* sender) {
    Forward(DocumentCommand::MRUitemClick,
            sender != nullptr ? sender->objectName().right(1).toInt() : 0);
}
void TMainForm::Save1Click() {
    Forward(DocumentCommand::Save1Click);
}
void TMainForm::SaveAs1Click() {
    Forward(DocumentCommand::SaveAsClick);
}
void TMainForm::SaveasTemplate1Click() {
    Forward(DocumentCommand::SaveasTemplate1Click);
}
void TMainForm::Print1Click() {
    Forward(DocumentCommand::PrintCMDClick);
}
void TMainForm::PrinterDialog1Click() {
    Forward(DocumentCommand::PrinterDialog1Click);
}
void TMainForm::PrinttoFax1Click() {
    Forward(DocumentCommand::PrinttoFax1Click);
}
void TMainForm::EMail1Click() {
    Forward(DocumentCommand::EMail1Click);
}
void TMainForm::Undo1Click() {
    Forward(DocumentCommand::Undo1Click);
}
void TMainForm::Cut1Click() {
    Forward(DocumentCommand::Cut1Click);
}
void TMainForm::Copy1Click() {
    Forward(DocumentCommand::Copy1Click);
}
void TMainForm::Paste1Click() {
    Forward(DocumentCommand::Paste1Click);
}
void TMainForm::SelectAll1Click() {
    Forward(DocumentCommand::SelectAll1Click);
}
void TMainForm::Find1Click() {
    Forward(DocumentCommand::Find1Click);
}
void TMainForm::Replace1Click() {
    Forward(DocumentCommand::Replace1Click);
}
void TMainForm::MainToolBar1Click() {
    Forward(DocumentCommand::MainToolBar1Click);
}
void TMainForm::FormatToolBar1Click() {
    Forward(DocumentCommand::FormatToolBar1Click);
}
void TMainForm::Ruler1Click() {
    Forward(DocumentCommand::Ruler1Click);
}
void TMainForm::StatusBarItemClick() {
    Forward(DocumentCommand::StatusBarItemClick);
}
void TMainForm::Goto1Click() {
    Forward(DocumentCommand::Goto1Click);
}
// The item's text is the zoom value: "150" forwards 150. Text that is not a bare number gives 0
// from toInt; without a sender the value is 100.
void TMainForm::ZoomMenuClick(QAction* sender) {
    Forward(DocumentCommand::ZoomMenuClick, sender != nullptr ? sender->text().toInt() : 100);
}
void TMainForm::FontDialogCtrlShiftF1Click() {
    Forward(DocumentCommand::ChangeFontDialog1Click);
}
void TMainForm::PageSetup1Click() {
    Forward(DocumentCommand::PageSetup1Click);
}
void TMainForm::ParagraphIndentation1Click() {
    Forward(DocumentCommand::ParagraphIndentation1Click);
}
void TMainForm::ParagraphBorders1Click() {
    Forward(DocumentCommand::ParagraphBorders1Click);
}
// Forwards the same document command as OpenFromTemplate1Click.
void TMainForm::TemplateList1Click() {
    Forward(DocumentCommand::OpenFromTemplate1Click);
}
void TMainForm::PageBreak1Click() {
    Forward(DocumentCommand::PageBreak1Click);
}
void TMainForm::Picture1Click() {
    Forward(DocumentCommand::Picture1Click);
}
void TMainForm::Symbol1Click() {
    Forward(DocumentCommand::Symbol1Click);
}
void TMainForm::FileatCursorPosition1Click() {
    Forward(DocumentCommand::FileatCursorPosition1Click);
}
void TMainForm::ShortDate1Click() {
    Forward(DocumentCommand::ShortDate1Click);
}
void TMainForm::LongDate1Click() {
    Forward(DocumentCommand::LongDate1Click);
}
void TMainForm::InsertTime1Click() {
    Forward(DocumentCommand::InsertTime1Click);
}
void TMainForm::SpellCheck1Click() {
    Forward(DocumentCommand::SpellCMDClick);
}
void TMainForm::ThesaurusItem1Click() {
    Forward(DocumentCommand::ThesaurusItem1Click);
}
void TMainForm::Preferences1Click() {
    Forward(DocumentCommand::Preferences1Click);
}
void TMainForm::SelectFaxDriver1Click() {
    Forward(DocumentCommand::SelectFaxDriver1Click);
}
void TMainForm::SpellCheckHelp1Click() {
    Forward(DocumentCommand::SpellCheckHelp1Click);
}

void TMainForm::EXit1Click() {
    close();
}

void TMainForm::SystemInfo1Click() {
    ShowSystemInformation(env_.dialogs);
}

void TMainForm::About1Click() {
    ShowAboutBox(g_, this);
}

void TMainForm::SupportViaInternet1Click() {
    // It frees itself when closed.
    auto* contact = new TURLform(platform::RunningProgramVersion(), this);
    contact->show();
}

void TMainForm::ColorScheme1Click() {
    // The callback lets the form have its colors applied to this window while it is still open.
    TColorSchemeForm form(
        g_, env_.settings, [this] { ApplyColorScheme(); }, this);
    if (form.exec() != QDialog::Accepted) return;
    // Once accepted, the colors also go to the document window, the address grid's captions and
    // the title headers; a cancelled form reaches none of these steps.
    ApplyColorScheme();
    if (DocumentWindow* memo = MemoForm()) memo->ApplyToolColors();
    if (auto* columns = dynamic_cast<AddressGridColumns*>(GridObj())) columns->ApplyCaptions();
    for (auto* header : findChildren<QHeaderView*>()) {
        auto* titles = dynamic_cast<GridTitleHeader*>(header);
        // findChildren returns every kind of header in the window; those without SetColors are
        // passed over.
        if (titles == nullptr) continue;
        titles->SetColors(platform::ToQColor(g_.GridTitleColor),
                          platform::ToQColor(g_.GridTitleFontColor), QColor(Qt::yellow));
        titles->viewport()->update();
    }
}

// --- Tabs and the address source ---

MainTab TMainForm::ActiveTab() const {
    // The values of MainTab double as page indexes of tabs_. Reordering the pages therefore means
    // changing the enum as well as the fixed indexes 1, 2 and 3 in pgControlChange.
    return static_cast<MainTab>(tabs_->currentIndex());
}

// Selects a page and sets it up exactly once. With its signals on, the tab control would run
// pgControlChange a second time when the page changes, yet not at all when the page is already
// current. Exceptions from the set-up reach the caller here, whereas a click on a tab goes through
// Report.
void TMainForm::SelectTab(MainTab tab) {
    {
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(static_cast<int>(tab));
    }
    pgControlChange();
}

void TMainForm::MoveNoticePanel(QWidget* parent) {
    if (parent == nullptr || noticePanel_->parentWidget() == parent) return;
    // QWidget::setParent hides the widget, so its state is taken before and restored after.
    // isHidden is asked because isVisible would also be false for a panel whose page or window is
    // not on screen.
    const bool shown = !noticePanel_->isHidden();
    noticePanel_->setParent(parent);
    // Centred across and a third of the way down: a panel 300 wide in a parent of 800 by 600 goes
    // to 250, 200. qMax keeps the left edge inside a parent narrower than the panel.
    noticePanel_->move(qMax(0, (parent->width() - noticePanel_->width()) / 2),
                       qMax(0, parent->height() / 3));
    noticePanel_->setVisible(shown);
    noticePanel_->raise();
}

// Sets up the page that has become current: its menu, help context, notice panel and whatever else
// it shows. The Database and Address Book pages also force the address source to match them; the
// other three leave it as it is.
void TMainForm::pgControlChange() {
    // These three captions first get their "&" shortcut back; then the case of the current page
    // sets its own without one. The page just left thus regains its shortcut.
    tabs_->setTabText(3, "E&nvelopes");
    tabs_->setTabText(2, "&Address Book");
    tabs_->setTabText(1, "&Database");
    switch (ActiveTab()) {
        case MainTab::Documents:
            ClearToolbarCaptions();
            helpContext_ = 114;
            ShowMenu(MainTab::Documents);
            // While no document window is attached, the panel goes to the bare page.
            MoveNoticePanel(memoForm_ != nullptr ? &memoForm_->Widget() : documentsPage_);
            FormResize();
            // The letter takes the keyboard, as each other tab's main control does.
            if (memoForm_ != nullptr && documentDocked_) memoForm_->Widget().setFocus();
            break;
        case MainTab::Database:
            tabs_->setTabText(1, "Database");
            helpContext_ = 30;
            gridHelpContext_ = 30;
            MoveNoticePanel(databasePage_);
            // The toggle flips the flag, refreshes the title and navigators and saves the setting,
            // so it must run only when the mode differs.
            if (!g_.DatabaseMode) ToggleAddressSource();
            ShowMenu(MainTab::Database);
            if (QAction* tag = MenuAction("TagCurrentRecord1"))
                tag->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
            ConvertOldTable(g_.AddressFileName);
            if (firstDatabaseVisit_) {
                // Only the file name counts, whatever its folder and the case of its letters.
                if (Lower(fs::path(g_.AddressFileName).filename().string()) == "samplelks.dat" &&
                    g_.ShowDatabaseSamplePopup)
                    ShowSampleDatabaseHint();
                // Binding the grid, its captions and its first sort belong to the address data.
                RunHook("DatabaseFirstVisit");
                // Cleared after the hook: if the hook throws, the rest of this case is skipped and
                // the next visit tries the first-visit steps again.
                firstDatabaseVisit_ = false;
            }
            ClearToolbarCaptions();
            SetupDatabaseToolbar();
            databaseGrid_->setFocus();
            RefreshDatabaseStatus();
            RunHook("UpdateFilterButtons");
            break;
        case MainTab::AddressBook:
            tabs_->setTabText(2, "Address Book");
            helpContext_ = 334;
            MoveNoticePanel(addressBookPage_);
            if (g_.DatabaseMode) ToggleAddressSource();
            bookGrid_->setFocus();
            bookGrid_->setColumnWidth(0, 16);
            // The second column takes what the first one and a margin of 30 leave: a grid 400 wide
            // gives it 354. The lower bound keeps a grid narrower than 46 from asking for a
            // negative width.
            bookGrid_->setColumnWidth(1, qMax(0, bookGrid_->width() - 16 - 30));
            ShowMenu(MainTab::AddressBook);
            ClearToolbarCaptions();
            SetupAddressBookToolbar();
            LayoutAddressBookTab();
            break;
        case MainTab::Labels:
            ClearToolbarCaptions();
            helpContext_ = 113;
            ShowMenu(MainTab::Labels);
            MoveNoticePanel(labelsPage_);
            env_.envelopeLabels.EnsureLabelKindsLoaded();
            FillOfficeLabelList();
            SetupLabelSheetButtons(*this, g_, env_.envelopeLabels, env_.bitmaps);
            break;
        case MainTab::Envelopes:
            tabs_->setTabText(3, "Envelopes");
            helpContext_ = 70;
            ShowMenu(MainTab::Envelopes);
            MoveNoticePanel(envelopePage_);
            RunHook("EnvelopePageLoad");
            ClearToolbarCaptions();
            SetupEnvelopeToolbar();
            addressMemo_->setFocus();
            break;
    }
}

// The flag is flipped first, because both the display refresh and the saved setting read it from
// g_.
void TMainForm::ToggleAddressSource() {
    g_.DatabaseMode = !g_.DatabaseMode;
    RefreshModeDisplay();
    WriteSetting(env_.settings, g_, &Globals::DatabaseMode);
}

// Brings the display in line with DatabaseMode without changing the flag. Exactly one of the two
// navigators is switched on. Database mode loads CurrentAddress from the table, or empties it when
// there is no table module; book mode clears it together with the address field.
void TMainForm::RefreshModeDisplay() {
    bookNavigator_->setVisible(!g_.DatabaseMode);
    databaseNavigator_->setVisible(g_.DatabaseMode);
    if (memoForm_ != nullptr) memoForm_->SetNavigatorVisible(g_.DatabaseMode);
    const BannerStyle banner = ModeBanner(g_.DatabaseMode);
    modeLabel_->setText(banner.text);
    modeLabel_->setStyleSheet(QString("QLabel { background-color: %1; color: %2; }")
                                  .arg(banner.background.name(), banner.foreground.name()));
    if (g_.DatabaseMode) {
        AddressTableModule* table = env_.modules.addressTable.get();
        g_.CurrentAddress =
            table != nullptr ? table->GetAddressLines() : std::vector<std::string>{};
        // Built from captionTitle_ each time and not from the present window title, so file names
        // and addresses do not pile up in it.
        setWindowTitle(DatabaseModeCaption(captionTitle_, g_.AddressFileName, g_.CurrentAddress));
    } else {
        g_.CurrentAddress.clear();
        addressMemo_->clear();
        setWindowTitle(captionTitle_);
    }
}

// An exception from Refresh is dropped, so the label still shows the file name and
// pgControlChange, which calls this between its steps, can finish setting up the page.
void TMainForm::RefreshDatabaseStatus() {
    if (AddressTableModule* table = env_.modules.addressTable.get()) {
        try {
            table->Refresh();
        } catch (const std::exception&) {
        }
    }
    statusLabel_->setText(QString::fromStdString(g_.AddressFileName) + " ");
}

// --- What the address table shows ---

void TMainForm::ShowWarning(const std::string& text) {
    noticePanel_->setText(QString::fromStdString(text));
    noticePanel_->show();
    noticePanel_->raise();
    // repaint draws at once. show alone would wait for the event loop, which does not turn while
    // the caller is busy with a long operation.
    noticePanel_->repaint();
}

void TMainForm::HideWarning() {
    noticePanel_->hide();
}

// Gives the bare title, to which ShowCaption adds nothing: a caller that wants a longer caption
// has to pass the whole of it there.
std::string TMainForm::BaseTitle() const {
    return captionTitle_.toStdString();
}

void TMainForm::ShowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TMainForm::ShowRecordCount(const std::string& text) {
    recordCountLabel_->setText(QString::fromStdString(text));
}

// The whole tab text is compared, so only a tab labelled with just that letter matches: 'b' finds
// "B". When there is no such tab, the current one stays.
void TMainForm::SelectAlphaTab(char letter) {
    const QString wanted(QChar::fromLatin1(letter));
    for (int tab = 0; tab < alphabetTabs_->count(); ++tab) {
        if (alphabetTabs_->tabText(tab).compare(wanted, Qt::CaseInsensitive) == 0) {
            alphabetTabs_->setCurrentIndex(tab);
            return;
        }
    }
}

// A prompt function, when set, takes the place of the file dialog. Cancelling the dialog gives an
// empty string.
std::string TMainForm::AskDatabaseFileName() {
    if (databaseFilePrompt_) return databaseFilePrompt_();
    return QFileDialog::getOpenFileName(this, "Open Larkspur Database",
                                        QString::fromStdString(g_.DataDir),
                                        "Database files (*.dat)")
        .toStdString();
}

void TMainForm::LayoutAddressBookTab() {
    // completeBaseName cuts only the last extension: "family.old.adr" is shown as "family.old".
    // Without a loaded book the count reads 0.
    const QString name =
        QFileInfo(QString::fromStdString(g_.AddressBookFileName)).completeBaseName();
    const int count = addressBook_ != nullptr ? addressBook_->Count() : 0;
    bookNameLabel_->setText(name + "   " + QString::number(count) + " records");
}

void TMainForm::ShowSampleDatabaseHint() {
    // The qualified name picks the free function; unqualified, the lookup would stop at this
    // member of the same name.
    lks::shell::ShowSampleDatabaseHint(
        [this](bool show) {
            g_.ShowDatabaseSamplePopup = show;
            // The callback brings its own Report, because it may run from an event of the hint,
            // outside the page change that showed it. The new value holds for this session even if
            // writing it fails.
            Report([this] { WriteSetting(env_.settings, g_, &Globals::ShowDatabaseSamplePopup); });
        },
        this);
}

void TMainForm::FillOfficeLabelList() {
    officeLabelCombo_->clear();
    // The item data is the index into the full definition list, not the row, because definitions
    // of the other measuring system are left out. When those at 0 and 3 match, they land in rows 1
    // and 2 but carry 0 and 3. "NONE" carries -1, which is no valid index.
    officeLabelCombo_->addItem("NONE", -1);
    if (officeLabels_ == nullptr) return;
    const auto definitions = officeLabels_->Definitions();
    for (size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].metric == g_.MetricMode)
            officeLabelCombo_->addItem(QString::fromStdString(definitions[i].name),
                                       static_cast<int>(i));
}

// The editor is cleared between filling the grid and showing the selected entry, so that nothing
// of an entry shown earlier is left in it.
void TMainForm::FillAddressBookGrid() {
    if (addressBook_ == nullptr) return;
    bookCommands_->Tab().FillGrid();
    bookCommands_->Tab().ClearEditor();
    bookCommands_->Tab().ShowSelectedEntry();
}

void TMainForm::ShowBookEntry() {
    if (addressBook_ != nullptr) bookCommands_->Tab().ShowBookEntry();
}

// Returns the name of the table to use, converting an old one if need be. A ".dat" name, or one
// without an extension, is accepted with no question and no look at the disk: "addr" becomes
// "addr.dat". An empty result means that the engine for a ".dbf" file is missing, the user did not
// agree, or the conversion gave no name.
std::string TMainForm::ConvertOldTable(const std::string& name) {
    const std::string extension = Lower(fs::path(name).extension().string()).toStdString();
    if (extension.empty() || extension == ".dat")
        return fs::path(name).replace_extension(".dat").string();
    if (extension == ".dbf" && g_.BdeMissing) {
        Message(
            "This is a dBase file.\r\nThe Borland Database engine is required to import this "
            "database.\r\n\r\n You can download and install the Borland database engine from our "
            "web site, or by using the \"Updates\" menu in this program");
        return {};
    }
    const std::string question =
        "This version provides a new and improved database engine.\r\n\r\nIn order for the "
        "address data in: \"" +
        fs::path(name).filename().string() +
        "\" to work in this new version, we need to convert it.\r\n\r\nThis one-time process will "
        "take from a few seconds to a few minutes, depending on the size of the "
        "table.\r\n\r\nDo it now?";
    if (env_.dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo, question}) !=
        DialogResult::Yes)
        return {};
    std::string converted;
    // Without a table module nothing is converted, the name stays empty and the failure message
    // below appears.
    if (AddressTableModule* table = env_.modules.addressTable.get()) {
        if (extension == ".dta") converted = table->ConvertV1Table(name);
        if (extension == ".dbf") converted = table->ConvertDbfTable(name);
    }
    // Another extension converts nothing; say so rather than nothing at all.
    if (converted.empty()) {
        Message("unable to convert " + name);
        return {};
    }
    Message("The table has been converted to: \"" + converted);
    return converted;
}

// --- Toolbars ---

void TMainForm::ClearToolbarCaptions() {
    // The qualifier selects the free function, which has the same name as this member.
    lks::shell::ClearToolbarCaptions(*this);
}

void TMainForm::SetupDatabaseToolbar() {
    SetupToolbar(MainToolbar::Database, *databaseToolbar_, g_.DatabaseTabToolBar, env_.bitmaps,
                 g_.ToolBarAppearance);
}

void TMainForm::SetupAddressBookToolbar() {
    SetupToolbar(MainToolbar::AddressBook, *bookToolbar_, g_.AddressBookTabToolBar, env_.bitmaps,
                 g_.ToolBarAppearance);
}

void TMainForm::SetupEnvelopeToolbar() {
    SetupToolbar(MainToolbar::Envelopes, *envelopeToolbar_, g_.EnvelopeTabToolBar, env_.bitmaps,
                 g_.ToolBarAppearance);
}

// The member pointer tells which field of Globals belongs to the toolbar, so one routine can store
// and save any of them. The field is set first because the Setup functions read it. Both arguments
// must mean the same toolbar; the callers below pair them by hand.
void TMainForm::SetToolbarMode(MainToolbar toolbar, std::uint8_t Globals::*mode, int value) {
    g_.*mode = static_cast<std::uint8_t>(value);
    switch (toolbar) {
        case MainToolbar::Database:
            SetupDatabaseToolbar();
            break;
        case MainToolbar::AddressBook:
            SetupAddressBookToolbar();
            break;
        case MainToolbar::Envelopes:
            SetupEnvelopeToolbar();
            break;
    }
    CheckToolbarMode(toolbar, value);
    FormResize();
    WriteSetting(env_.settings, g_, mode);
}

void TMainForm::CheckToolbarMode(MainToolbar toolbar, int mode) {
    // The digit in the item names is the enum value plus one: toolbar value 1 with mode 1 checks
    // "ToolbarGlyphsOnly2". The order of the names must match the mode values, and a mode outside
    // 0 to 2 leaves all three items unchecked.
    const QString digit = QString::number(static_cast<int>(toolbar) + 1);
    const char* names[] = {"ToolbarCaptionsOnly", "ToolbarGlyphsOnly", "ToolbarGlyphsandCaptions"};
    for (int m = 0; m < 3; ++m)
        if (QAction* item = MenuAction(names[m] + digit)) item->setChecked(m == mode);
}

void TMainForm::ToolbarCaptionsOnly1Click() {
    SetToolbarMode(MainToolbar::Database, &Globals::DatabaseTabToolBar, kToolbarCaptionsOnly);
}
void TMainForm::ToolbarGlyphsOnly1Click() {
    SetToolbarMode(MainToolbar::Database, &Globals::DatabaseTabToolBar, kToolbarIconsOnly);
}
void TMainForm::ToolbarGlyphsandCaptions1Click() {
    SetToolbarMode(MainToolbar::Database, &Globals::DatabaseTabToolBar, kToolbarIconsAndCaptions);
}
void TMainForm::ToolbarCaptionsOnly2Click() {
    SetToolbarMode(MainToolbar::AddressBook, &Globals::AddressBookTabToolBar, kToolbarCaptionsOnly);
}
void TMainForm::ToolbarGlyphsOnly2Click() {
    SetToolbarMode(MainToolbar::AddressBook, &Globals::AddressBookTabToolBar, kToolbarIconsOnly);
}
void TMainForm::ToolbarGlyphsandCaptions2Click() {
    SetToolbarMode(MainToolbar::AddressBook, &Globals::AddressBookTabToolBar,
                   kToolbarIconsAndCaptions);
}
void TMainForm::ToolbarCaptionsOnly3Click() {
    SetToolbarMode(MainToolbar::Envelopes, &Globals::EnvelopeTabToolBar, kToolbarCaptionsOnly);
}
void TMainForm::ToolbarGlyphsOnly3Click() {
    SetToolbarMode(MainToolbar::Envelopes, &Globals::EnvelopeTabToolBar, kToolbarIconsOnly);
}
void TMainForm::ToolbarGlyphsandCaptions3Click() {
    SetToolbarMode(MainToolbar::Envelopes, &Globals::EnvelopeTabToolBar, kToolbarIconsAndCaptions);
}

// The numbers differ between the menus: View3 is the database, View4 the address book and View2
// the envelopes, while the toolbar items use 1, 2 and 3 for them in that order.
void TMainForm::View3Click() {
    CheckToolbarMode(MainToolbar::Database, g_.DatabaseTabToolBar);
    // isHidden tells whether the letter tabs themselves were hidden; isVisible would also be false
    // whenever their page is not on screen.
    if (QAction* alpha = MenuAction("AlphaTabsVisible1"))
        alpha->setText(alphabetTabs_->isHidden() ? "Show Alpha Tabs" : "Hide Alpha Tabs");
}

void TMainForm::View4Click() {
    CheckToolbarMode(MainToolbar::AddressBook, g_.AddressBookTabToolBar);
}

void TMainForm::View2Click() {
    CheckToolbarMode(MainToolbar::Envelopes, g_.EnvelopeTabToolBar);
}

void TMainForm::ShowAddressAlignment() {
    // Without this test MenuAction would build the Envelopes menu just to mark an item in it. Menu
    // calls this function again once that menu is built.
    if (!menus_[static_cast<std::size_t>(MainTab::Envelopes)]) return;  // shown when built
    // The mask drops the vertical flags, which would make the comparisons below fail. Any value
    // other than right or centre marks the left item.
    const Qt::Alignment alignment =
        addressMemo_->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask;
    const char* item = alignment == Qt::AlignRight     ? "RightJustifyAddress1"
                       : alignment == Qt::AlignHCenter ? "CenterJustifyAddress2"
                                                       : "LeftJustifyAddress1";
    if (QAction* action = MenuAction(item)) action->setChecked(true);
}

void TMainForm::ShowRecentTables() {
    if (!menus_[static_cast<std::size_t>(MainTab::Database)]) return;  // shown when built
    const addresses::RecentMenu menu =
        recentDatabases_ != nullptr ? recentDatabases_->Menu() : addresses::RecentMenu{};
    // Entry i belongs to the item named "MRUdbi" plus i, counted from 0. An entry for which the
    // menu has no item is passed over.
    for (size_t i = 0; i < menu.items.size(); ++i) {
        QAction* item = MenuAction(QString("MRUdbi%1").arg(i));
        if (item == nullptr) continue;
        item->setText(QString::fromStdString(menu.items[i].caption));
        item->setVisible(menu.items[i].visible);
    }
    if (QAction* group = MenuAction("ReopenaDatabase1")) group->setVisible(menu.reopenVisible);
}

// --- Window events ---

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Report([this] { FormShow(); });
    // The zero timer lets this show event finish before FormActivate runs. The flags are tested
    // now and not when the timer fires, and changeEvent can call FormActivate as well, so both
    // ways can lead there.
    if (firstActivation_ && !terminateRequested_)
        QTimer::singleShot(0, this, [this] { Report([this] { FormActivate(); }); });
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // ActivationChange is sent when the window loses activation too, hence the question whether it
    // is active now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstActivation_ &&
        !terminateRequested_)
        Report([this] { FormActivate(); });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize() {
    // The page control and the docked document window follow the window through their layouts.
    if (!layoutReady_) return;
    // resizeEvent calls this without Report, and Qt does not support exceptions that leave an
    // event handler, so they must end here.
    try {
        LayoutAddressBookTab();
    } catch (const std::exception&) {
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A requested termination closes without asking, and skips both FormClose and the saving of
    // the window's placement.
    if (terminateRequested_) {
        event->accept();
        return;
    }
    // Starts as false, so an exception in FormCloseQuery, caught by Report, keeps the window open.
    bool canClose = false;
    Report([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    // An exception in FormClose is reported, but the placement is still saved and the window still
    // closes.
    Report([this] { FormClose(); });
    FormPlacement1SavePlacement();
    closed_ = true;
    event->accept();
}

namespace {

// The document named by a dropped or given file: an existing ".RTF" or ".TXT" file.
bool IsDocumentFile(const QString& file) {
    const QString upper = file.toUpper();
    return (upper.endsWith(".RTF") || upper.endsWith(".TXT")) && QFileInfo(file).isFile();
}

QString FirstDroppedFile(const QMimeData* data) {
    // Only the first of several files counts. toLocalFile gives an empty string for a link that is
    // not a local file, and IsDocumentFile then turns it down.
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
    return data->urls().front().toLocalFile();
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here is shown as refused, and Qt sends no drop for it.
    if (IsDocumentFile(FirstDroppedFile(event->mimeData()))) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QString file = FirstDroppedFile(event->mimeData());
    if (!IsDocumentFile(file)) return;
    event->acceptProposedAction();
    appmessage(file);
}

void TMainForm::appmessage(const QString& droppedFile) {
    if (!IsDocumentFile(droppedFile) || memoForm_ == nullptr) return;
    Report([&] {
        // Opening comes before the tab change: if it throws, Report deals with the error and the
        // current tab stays.
        memoForm_->OpenDocument(droppedFile.toStdString());
        SelectTab(MainTab::Documents);
    });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning false passes the event on to its target, true swallows it. Events of all kinds
    // from the whole program come through here, so the cheap test of the type stands first.
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A dialog, or a document window that is not docked, is a window of its own and keeps its
    // keys.
    if (widget == nullptr || widget->window() != this) return false;
    // A key reaches the filter once for each widget it propagates through: take it once.
    if (widget != QApplication::focusWidget() && QApplication::focusWidget() != nullptr)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // FormKeyDown returns false on every path, so FormKeyPress sees the key as well; it alone can
    // swallow one.
    return FormKeyDown(*key, *widget) || FormKeyPress(*key);
}

bool TMainForm::FormKeyDown(const QKeyEvent& key, QWidget& sender) {
    const bool control = (key.modifiers() & Qt::ControlModifier) != 0;
    // Only the Ctrl bit is tested, so Ctrl+Shift+End counts here too.
    if (key.key() == Qt::Key_End && control) {
        if (env_.keyHooks.stopMacroRecorder) Report([this] { env_.keyHooks.stopMacroRecorder(); });
        // The key is passed on, so the focused control still carries out its own Ctrl+End.
        return false;
    }
    // isAncestorOf covers controls at any depth inside the document window; for those, Ctrl+Tab
    // moves no focus here.
    const bool inEditor = memoForm_ != nullptr && memoForm_->Widget().isAncestorOf(&sender);
    // Ctrl+Tab outside the document takes the focus to the tab strip; the key goes on.
    if (key.key() == Qt::Key_Tab && control && !inEditor)
        tabs_->tabBar()->setFocus(Qt::TabFocusReason);
    return false;
}

bool TMainForm::FormKeyPress(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Escape || !env_.keyHooks.endEnvelopeItemMove) return false;
    // Starts as false, so a hook that throws leaves Escape to the focused control. A hook that
    // returns true uses the key up.
    bool ended = false;
    Report([&] { ended = env_.keyHooks.endEnvelopeItemMove(); });
    return ended;
}

}  // namespace lks::shell
