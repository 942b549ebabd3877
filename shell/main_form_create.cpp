// The main window's creation, first show and first activation.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTextOption>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "addresses/address_book.h"
#include "addresses/address_book_startup.h"
#include "addresses/pick_lists.h"
#include "dataset/dataset.h"
#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/key_state.h"
#include "platform/printer_device.h"
#include "platform/qt/qt_color.h"
#include "shell/address_source.h"
#include "shell/bitmap_resources.h"
#include "shell/control_routines.h"
#include "shell/core/color_scheme.h"
#include "shell/core/config_dir_loc.h"
#include "shell/core/program_paths.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_loader.h"
#include "shell/core/settings_records.h"
#include "shell/core/settings_writers.h"
#include "shell/core/startup_password.h"
#include "shell/core/version1_migration.h"
#include "shell/grad_panel.h"
#include "shell/hint_text.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/pass_form.h"
#include "shell/scrolling_toolbar.h"
#include "shell/sheet_buttons.h"
#include "shell/system_info.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::ModifierKey;

// Turns the stored settings into a working main window. Creation prepares paths and folders, loads
// the settings into g_ and builds the address, envelope and printer objects; the show step may ask
// for a password and end the program; the first activation picks the tab and docks the document.
// g_ carries the settings between these stages, env_ supplies factories and services, and
// firstActivation_ marks that the start is still going on. The widgets must exist before creation
// runs, because it fills and measures them.
constexpr const char* kPlacementSection = "LKS Grid";
constexpr const char* kPlacementKey = "Geometry";
// The smallest size the window can be given.
constexpr QSize kSmallestWindow(320, 240);

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

QStringList ToQStringList(const addresses::PickList& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return list;
}

void LogProblem(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "larkspur: %s\n", problem.c_str());
}

// A child widget does not paint its Window colour unless autoFillBackground is on, so the two are
// set together. A null panel or an invalid colour changes nothing.
void PaintPanel(QWidget* panel, const QColor& color) {
    if (panel == nullptr || !color.isValid()) return;
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

}  // namespace

// An exception in one step skips the steps after it, so whatever those would set stays unset. The
// column layout, the first address and the printer setup have handlers of their own, and a failure
// there does not stop the rest.
void TMainForm::FormCreate() {
    try {
        const std::string& programDir = env_.programDir;
        // Folders, the version-1 migration and the folder-redirection file.
        SetProgramDirPaths(g_, programDir, env_.windowsDir);
        logUserLine_ = "MS User Name:        " + GetWindowsUserName();
        logSystemLine_ = "Operating System:    " + GetWindowsVersionName();
        logExtraLine_.clear();
        inputDialog_->CharSet = g_.InternationalCharSet;
        const bool version1 = IsVersion1Installation(g_);
        CreateConfigurationFolders(g_);
        if (version1) {
            MigrateVersion1Files(g_);
            Message(kVersion2Welcome);
        }
        if (!ReadConfigDirLoc(g_)) WriteConfigDirLoc(g_);

        recentDatabases_ = std::make_unique<addresses::RecentTables>();
        // The file name is joined on directly, so g_.ProgramDir must already end in a separator;
        // PrnInit.cfg and spell.cfg depend on this too.
        recentDatabases_->Load(g_.ProgramDir + "MRUDBI.MRU");
        ShowRecentTables();
        // The presence of the password file is what turns the prompt on. FormShow reads this flag
        // together with firstActivation_, so both must be set before the window is shown.
        g_.PasswordRequired = Exists(g_.PasswordFile);
        firstActivation_ = true;
        skipClosePrompts_ = false;

        // Without a screen, the fallback gives exactly the default size. RestorePlacement runs
        // later, so a stored geometry replaces this size and a missing one leaves it standing.
        SetStartSize(screen() != nullptr ? screen()->geometry().size() : QSize(700, 540));
        captionTitle_ = kCaptionTitle;
        setWindowTitle(captionTitle_);
        setAcceptDrops(true);

        env_.modules.envelopePrintLog = env_.makers.envelopePrintLog();
        env_.modules.envelopePrintLog->LoadLog(g_.ProgramDir);
        g_.CurrentReturnAddress.clear();
        g_.CurrentAddress.clear();
        envelopeLayouts_ = env_.makers.envelopeLayouts();
        layoutReady_ = false;

        SetDefaultPathsAndSettings(g_, env_.searchPath);
        RestorePlacement();
        g_.QuietCheck = false;
        firstDatabaseVisit_ = true;
        g_.ToolBarAppearance = true;
        CreateDataFolders(g_);
        std::error_code ec;
        fs::current_path(g_.ProgramDir, ec);

        g_.RotateEnvelope180 = false;
        g_.ShiftEnvelope = 0;
        g_.MetricMode = false;
        g_.ConfirmPrinting = true;
        g_.ConfirmSavedFile = true;
        g_.SpellStartingPoint = true;
        g_.EditorDir.clear();
        layoutReady_ = false;

        // The address data's objects and the settings.
        fieldNames_ = env_.makers.fieldNames();
        fieldNames_->Load(g_.ConfigDir);
        GetIniAddressBooks(env_.settings, g_);
        bookGrid_->setColumnWidth(0, 16);
        // The second column takes what the first column's 16 pixels and a margin of 30 leave: a
        // grid 300 wide gives 254, and one 40 wide gives 0 instead of -6.
        bookGrid_->setColumnWidth(1, qMax(0, bookGrid_->width() - 16 - 30));
        OpenAddressBook();
        addressFormats_ = env_.makers.addressFormats();
        addressFormats_->Load(g_.ConfigDir);
        addressFormats_->FillStateTable();

        // These three calls depend on their order. g_ first takes the state the controls were
        // built with, the load then works on g_, and the result goes back into the controls.
        // Applying before the load would only hand the controls their own state again.
        CopyControlSettings();
        LoadSettingsAtStartup(env_.settings, g_, env_.keys);
        ApplyControlSettings();
        ApplyColorScheme();
        ShowAddressAlignment();
        WriteSetting(env_.settings, g_, &Globals::UseStorePrn);
        if (!g_.PathSpecified) WriteProgramFolderRecord();
        layoutReady_ = true;

        // The filter and the grid's columns name fields through the window's field names.
        AddressTable().UseAddressObjects(fieldNames_.get(), addressFormats_.get());
        filter_ = env_.makers.filter();
        filter_->Reset(g_.MatchAllWhenFiltering);
        env_.modules.returnAddresses = env_.makers.returnAddresses();
        tempAddresses_.clear();
        if (env_.modules.returnAddresses->IsEmpty())
            env_.modules.returnAddresses->CreateSampleEntry();
        gridColumns_ = env_.makers.gridColumns();
        gridColumns_->Init();
        try {
            if (!gridColumns_->LoadLayout()) gridColumns_->SetDefaultColumns();
        } catch (const std::exception&) {
            gridColumns_->SetDefaultColumns();
        }
        OpenAddressDatabaseModule();
        RefreshModeDisplay();
        if (g_.DatabaseMode) {
            try {
                g_.CurrentAddress = env_.modules.addressTable->GetAddressLines();
            } catch (const std::exception&) {
            }
        }
        env_.modules.addressTable->SortByLastName();
        RunHook("SortByLastName");

        fax_ = env_.makers.fax();
        fax_->ResetSettings(env_.settings);
        env_.modules.returnAddresses->GetLines(g_.DefaultReturnAddress, g_.CurrentReturnAddress);
        LoadTitleList();
        LoadCategories();
        HintWrapper::Install(400, 5000);
        HintWrapper::SetShowHints(g_.ShowHints);
        if (QAction* zip = MenuAction("ZipCodeLookUp1")) zip->setVisible(g_.ZipDataPresent);
        SetupEnvelopeButtons(*this, g_, env_.envelopeLabels, env_.bitmaps);
        RunHook("EnvelopePageSetup");
        RunHook("EnvelopePageLoad");
        officeLabels_ = env_.makers.officeLabels();
        barcodeLabel_->setProperty("PrintHumanReadable", g_.HumanReadableBarCode);
        ShowBookEntry();
        SetupDatabaseToolbar();
        SetupAddressBookToolbar();
        SetupEnvelopeToolbar();

        // The printer that is current now, to come back to after envelopes. Nothing has asked
        // the printer about its settings or changed them yet: it is saved when something first
        // does, which spares a start that never prints the system's print support.
        try {
            printerStore_ = env_.makers.printerStore();
            startPrinter_ = std::make_shared<StartPrinterFile>(env_.makers.printerStore(),
                                                               g_.ProgramDir + "PrnInit.cfg");
            // The callback holds its own shared reference to the file object, so the object stays
            // alive for the printer's first use even if startPrinter_ is replaced.
            env_.printer.BeforeFirstUse([file = startPrinter_] { file->Save(); });
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        // As the class library does: the rest of the creation is skipped and the error shown.
        env_.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
    }
}

void TMainForm::OpenAddressBook() {
    addressBook_ = std::make_unique<addresses::TBookList>();
    addressBook_->SetFileName(g_.AddressBookFileName);
    // A book that cannot be read is kept aside, never written over; the message says where.
    const addresses::BookOpening opening = addresses::OpenBookAtStartup(*addressBook_);
    if (!opening.message.empty())
        env_.dialogs.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::Ok, opening.message});
    FillAddressBookGrid();
}

// Writes the program folder as a single line and only then sets and stores PathSpecified, which
// FormCreate tests before calling. If the write throws, the setting stays false and a later start
// tries again.
void TMainForm::WriteProgramFolderRecord() {
    std::error_code ec;
    platform::CreateOwnerOnlyFolders(env_.windowsDir, ec);
    platform::WriteFileAtomicallyOwnerOnly(fs::path(env_.windowsDir) / "lksloc.dsp",
                                           g_.ProgramDir + "\n");
    g_.PathSpecified = true;
    WriteSetting(env_.settings, g_, &Globals::PathSpecified);
}

// The module is made on the first call and kept. FormCreate relies on this: it hands over the
// field names and formats before OpenAddressDatabaseModule fetches the same module to bind it.
AddressTableModule& TMainForm::AddressTable() {
    if (env_.modules.addressTable == nullptr)
        env_.modules.addressTable = env_.makers.addressTable();
    return *env_.modules.addressTable;
}

void TMainForm::OpenAddressDatabaseModule() {
    // dBase tables are read by the program's own reader: nothing is ever missing for them.
    g_.BdeMissing = false;
    g_.DatabaseKind = 2;
    AddressTableModule& table = AddressTable();
    // The display, the field objects, the tag commands and the grid's model are attached before
    // OpenLastDatabase at the end, so the opening finds them in place.
    table.SetDisplay(this);
    table.UseAddressObjects(fieldNames_.get(), addressFormats_.get());
    OpenTagCommands(table);
    if (dataset::TDataSource* source = table.AddressSource()) {
        // The grid is the model's parent and deletes it. setModel gives the grid a new selection
        // model, so the connection to selectionModel() has to come after it.
        auto* model = new dataset::DataSetTableModel(*source, databaseGrid_);
        databaseGrid_->setModel(model);
        connect(databaseGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                [model](const QModelIndex& current) { model->SetCurrentRow(current.row()); });
        // The grid's current row follows the table wherever the table moves.
        connect(model, &dataset::DataSetTableModel::currentRowChanged, databaseGrid_,
                [this, model, source](int row) {
                    const dataset::TField* category = source->DataSet() != nullptr
                                                          ? source->DataSet()->FindField("CATEGORY")
                                                          : nullptr;
                    // The label is refreshed before the early return below, so the category
                    // follows the record even when the grid already stands on that row. With no
                    // data set, no CATEGORY field or a negative row, only the prefix is shown.
                    categoryLabel_->setText("Category: " +
                                            QString::fromStdString(category != nullptr && row >= 0
                                                                       ? category->AsString()
                                                                       : std::string()));
                    const QModelIndex current = databaseGrid_->currentIndex();
                    // This test ends the round trip between grid and table. A click on row 7
                    // passes 7 to the model; when the model reports 7 back, the grid is already
                    // there and nothing more is set.
                    if (row < 0 || current.row() == row) return;
                    databaseGrid_->setCurrentIndex(model->index(row, qMax(0, current.column())));
                });
        // A reset (other columns, other captions, another table) clears the grid's current
        // row; the grid shows the table's current record again, in the column it was in.
        auto column = std::make_shared<int>(0);
        // The column has to be saved before the reset, while the grid still has its index. Both
        // lambdas share the number through the pointer. If column 5 was current and 3 columns
        // remain, the restore uses index 2.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, databaseGrid_,
                [this, column] { *column = qMax(0, databaseGrid_->currentIndex().column()); });
        connect(model, &QAbstractItemModel::modelReset, databaseGrid_, [this, model, column] {
            const int row = model->CurrentRow();
            if (row >= 0)
                databaseGrid_->setCurrentIndex(
                    model->index(row, qMin(*column, model->columnCount() - 1)));
        });
        RunHook("AddressGridBound");
    }
    table.OpenLastDatabase(env_.keys.IsHeld(ModifierKey::Shift));
}

void TMainForm::LoadTitleList() {
    std::string problem;
    const QStringList titles = ToQStringList(
        addresses::LoadOrCreatePickList(g_.PrefixesFile, addresses::DefaultTitles(), &problem));
    LogProblem(problem);
    envelopeTitleList_->clear();
    envelopeTitleList_->addItems(titles);
    bookTitleList_->clear();
    bookTitleList_->addItems(titles);
}

void TMainForm::LoadCategories() {
    addresses::PickList current;
    // The combo box is read before it is cleared further down, because its present items go to
    // LoadOrCreatePickList. An empty one, as BuildDatabaseSheet leaves it, is replaced by the
    // default categories.
    for (int i = 0; i < categoryCombo_->count(); ++i)
        current.push_back(categoryCombo_->itemText(i).toStdString());
    if (current.empty()) current = addresses::DefaultCategories();
    std::string problem;
    const QStringList categories =
        ToQStringList(addresses::LoadOrCreatePickList(g_.CategoriesFile, current, &problem));
    LogProblem(problem);
    categoryCombo_->clear();
    categoryCombo_->addItems(categories);
}

// The settings that stand for a control's state start from the control and go back into it.
void TMainForm::CopyControlSettings() {
    auto checked = [this](const char* name, bool fallback) {
        const QAction* item = MenuAction(name);
        return item != nullptr ? item->isChecked() : fallback;
    };
    g_.MainToolBar = checked("MainToolBar1", g_.MainToolBar);
    g_.FormatToolBar = checked("FormatToolBar1", g_.FormatToolBar);
    g_.Ruler = checked("Ruler1", g_.Ruler);
    g_.StatusBar = checked("StatusBarItem", g_.StatusBar);
    // isHidden tells whether the widget itself was hidden. isVisible would not do here: it is
    // false for every child as long as the window has not been shown, and both settings would be
    // lost during creation.
    g_.ShowDatabaseBookLabel = !modeLabel_->isHidden();
    g_.ShowAlphaTabs = !alphabetTabs_->isHidden();
    // The mask drops the vertical part, which would otherwise make the comparisons fail. Right
    // becomes 1, centred 2, and anything else, justified text included, 0.
    const Qt::Alignment alignment =
        addressMemo_->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask;
    g_.EnvelopeAddressJustification = alignment == Qt::AlignRight     ? 1
                                      : alignment == Qt::AlignHCenter ? 2
                                                                      : 0;
    g_.WindowState = (windowState() & Qt::WindowMaximized)   ? 2
                     : (windowState() & Qt::WindowMinimized) ? 1
                                                             : 0;
}

// Has to use the same codes as CopyControlSettings. An unknown alignment code ends up as left,
// whereas a window state other than 1 or 2 leaves the window alone, so a maximized placement
// restored earlier is not undone.
void TMainForm::ApplyControlSettings() {
    const std::pair<const char*, bool> views[] = {{"MainToolBar1", g_.MainToolBar},
                                                  {"FormatToolBar1", g_.FormatToolBar},
                                                  {"Ruler1", g_.Ruler},
                                                  {"StatusBarItem", g_.StatusBar}};
    for (const auto& [name, on] : views)
        if (QAction* item = MenuAction(name)) item->setChecked(on);
    modeLabel_->setVisible(g_.ShowDatabaseBookLabel);
    alphabetTabs_->setVisible(g_.ShowAlphaTabs);
    QTextOption option = addressMemo_->document()->defaultTextOption();
    option.setAlignment(g_.EnvelopeAddressJustification == 1   ? Qt::AlignRight
                        : g_.EnvelopeAddressJustification == 2 ? Qt::AlignHCenter
                                                               : Qt::AlignLeft);
    addressMemo_->document()->setDefaultTextOption(option);
    switch (g_.WindowState) {
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        default:
            break;
    }
}

void TMainForm::ApplyColorScheme() {
    SetColorSchemeColors(g_);
    using platform::ToQColor;
    const QColor page = ToQColor(g_.PageControlColor);
    if (page.isValid()) PaintPanel(tabs_, page);
    for (QWidget* panel : {databaseToolbar_, statusPanel_, bookToolbar_, envelopeToolbar_})
        PaintPanel(panel, ToQColor(g_.PanelColor));
    for (TGradPanel* panel : {envelopeBackdrop_, backdrop_, bookBackdrop_, labelsBackdrop_}) {
        panel->SetBeginColor(g_.GradientBeginColor);
        panel->SetEndColor(g_.GradientEndColor);
    }
    // The cast is unchecked and holds because BuildDatabaseSheet creates this toolbar as a
    // TScrollingToolbar; with another class there the call would be undefined.
    static_cast<TScrollingToolbar*>(databaseToolbar_)->SetBackgroundColour(g_.PanelColor);
    const QColor active = ToQColor(g_.TabActiveColor);
    const QColor inactive = ToQColor(g_.TabInactiveColor);
    // The style sheet names both colours, so it is set only when both are valid: %1 is the
    // inactive colour for tabs in general, and %2 overrides it for the selected tab.
    if (active.isValid() && inactive.isValid()) {
        tabs_->tabBar()->setStyleSheet(
            QString("QTabBar::tab { padding: 4px 14px; border: 1px solid gray; "
                    "border-bottom: none; margin-right: 2px; background: %1; }"
                    "QTabBar::tab:selected { background: %2; font-weight: bold; }")
                .arg(inactive.name(), active.name()));
    }
    if (const auto color = BookNameLabelColor(g_.ColorScheme)) {
        QPalette palette = bookNameLabel_->palette();
        palette.setColor(QPalette::WindowText, ToQColor(*color));
        bookNameLabel_->setPalette(palette);
    }
}

void TMainForm::RestorePlacement() {
    const platform::IniFile placement(g_.PlacementFile, platform::IniFile::Access::OwnerOnly);
    const std::string geometry = placement.ReadString(kPlacementSection, kPlacementKey, "");
    // saveGeometry produces binary data, so the ini file holds it as Base64 text and it is decoded
    // here. No stored text means the current size stays.
    if (!geometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
}

void TMainForm::SavePlacement() {
    if (g_.PlacementFile.empty()) return;
    try {
        platform::IniFile placement(g_.PlacementFile, platform::IniFile::Access::OwnerOnly);
        placement.WriteString(kPlacementSection, kPlacementKey,
                              saveGeometry().toBase64().toStdString());
        placement.Save();
    } catch (const std::exception& e) {
        LogProblem(e.what());
    }
}

void TMainForm::FormPlacement1SavePlacement() {
    layoutReady_ = false;
    SavePlacement();
}

void TMainForm::FormShow() {
    if (g_.StartMaximized) setWindowState(windowState() | Qt::WindowMaximized);
    // The tests run in this order, so the prompt appears only before the first activation and only
    // when a password is required. Once FormActivate has cleared firstActivation_, showing the
    // window again does not ask.
    if (firstActivation_ && g_.PasswordRequired && !AskStartupPassword()) {
        // The program ends here: no close query and no close handler, only the destroy handler.
        terminateRequested_ = true;
        hide();
        // Only a running loop is ended: asked before any runs, exit would leave every later
        // event loop of the thread (a dialog's, a wait's) ending as soon as it starts.
        if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
    }
}

bool TMainForm::AskStartupPassword() {
    if (passwordPrompt_) return passwordPrompt_();
    const StartupPassword password(g_.PasswordFile, env_.settings);
    TPassForm form(password, env_.dialogs);
    return form.exec() == QDialog::Accepted;
}

void TMainForm::FormActivate() {
    if (!firstActivation_) return;
    g_.UseInternationalCharSet = g_.InternationalCharSet >= 2 || g_.InternationalCharSet < 0;
    ApplyCharSetToForm(*this, g_);
    // A stored tab that does not exist opens the Documents tab.
    const int tab = g_.StartupTab >= 0 && g_.StartupTab < kMainTabCount ? g_.StartupTab : 0;
    SelectTab(static_cast<MainTab>(tab));
    if (g_.EnvelopeNoteOperation == 1) noteEdit_->clear();
    if (memoForm_ != nullptr) memoForm_->ApplyFormattingSymbols(g_.ShowFormattingSymbols);
    // Cleared before the document is docked, so an activation that arrives during the steps below
    // returns at the top and does not dock or open anything twice. It is also cleared when there
    // is no memo form.
    firstActivation_ = false;
    if (memoForm_ == nullptr) return;

    memoForm_->ConfigureSpellChecker(g_.ProgramDir + "spell.cfg", "Speller", g_.LiveSpellCheck);
    QWidget& document = memoForm_->Widget();
    // Changing the parent hides a widget, so the show() further down is needed even if the
    // document was visible before.
    document.setParent(documentsPage_);
    documentsPage_->layout()->addWidget(&document);
    documentDocked_ = true;
    memoForm_->SetScreenResMode(GetIniPrintingMode(env_.settings, memoForm_->ScreenResMode()));
    document.show();
    if (ActiveTab() == MainTab::Documents) document.setFocus();
    memoForm_->RefreshStatusLine();
    if (!env_.arguments.empty()) {
        const QString file = QString::fromStdString(env_.arguments.front());
        // The upper-case copy is only for the comparison, so letter.rtf matches .RTF while the
        // file is opened under the name as given. isFile keeps out a folder named like a document.
        // Arguments after the first are ignored.
        const QString upper = file.toUpper();
        if ((upper.endsWith(".RTF") || upper.endsWith(".TXT")) && QFileInfo(file).isFile())
            memoForm_->OpenDocument(file.toStdString());
    }
    memoForm_->SetEngineModeValue(2);
}

void TMainForm::SetStartSize(const QSize& screen) {
    // The window may be smaller than its contents would like: on a small screen it fits the
    // screen and the pages are cut off at their right and bottom edges.
    setMinimumSize(kSmallestWindow);
    // A 1920 by 1080 screen gives 700 by 540, and a 640 by 480 screen gives 640 by 480. On a
    // screen below 320 by 240 the minimum size set above wins.
    resize(qMin(700, screen.width()), qMin(540, screen.height()));
}

}  // namespace lks::shell
