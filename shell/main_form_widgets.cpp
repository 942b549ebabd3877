// The components of the main window and its five tabs.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/grad_panel.h"
#include "shell/main_form.h"
#include "shell/scrolling_toolbar.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

namespace {

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    return Named(new QPushButton(caption, parent), name);
}

QToolButton* SheetButton(QWidget* parent, const char* name, const char* caption,
                         const char* hint = "") {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(110, 46);
    return button;
}

// A row of four navigation buttons: first, prior, next, last.
QWidget* Navigator(QWidget* parent, const char* name, const char* const (&buttons)[4]) {
    auto* bar = Named(new QWidget(parent), name);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const char* glyphs[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto* button = Named(new QToolButton(bar), buttons[i]);
        button->setText(glyphs[i]);
        layout->addWidget(button);
    }
    return bar;
}

}  // namespace

void TMainForm::BuildWindow() {
    setObjectName("MainForm");
    MainMenuBar = menuBar();
    MainMenuBar->setObjectName("MainMenuBar");

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    lblMode = Named(new QLabel(central), "lblMode");
    lblMode->setAlignment(Qt::AlignCenter);
    lblMode->setAutoFillBackground(true);
    lblMode->setFont(MakeFont("Arial", 9, true));
    column->addWidget(lblMode);

    GradPanel1 = Named(new TGradPanel(central), "GradPanel1");
    column->addWidget(GradPanel1, 1);
    auto* around = new QVBoxLayout(GradPanel1);
    around->setContentsMargins(10, 10, 10, 10);
    pgControl = Named(new QTabWidget(GradPanel1), "pgControl");
    around->addWidget(pgControl);
    setCentralWidget(central);

    EditorSheet = Named(new QWidget, "EditorSheet");
    auto* editorLayout = new QVBoxLayout(EditorSheet);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    DatabaseSheet = Named(new QWidget, "DatabaseSheet");
    AddressBookSheet = Named(new QWidget, "AddressBookSheet");
    EnvelopeSheet = Named(new QWidget, "EnvelopeSheet");
    LabelSheet = Named(new QWidget, "LabelSheet");
    pgControl->addTab(EditorSheet, "Do&cuments");
    pgControl->addTab(DatabaseSheet, "&Database");
    pgControl->addTab(AddressBookSheet, "&Address Book");
    pgControl->addTab(EnvelopeSheet, "E&nvelopes");
    pgControl->addTab(LabelSheet, "&Labels");

    pnlWarning = Named(new QLabel(this), "pnlWarning");
    pnlWarning->setStyleSheet(
        "background: white; color: red; font-weight: bold; border: 1px solid gray;");
    pnlWarning->setAlignment(Qt::AlignCenter);
    pnlWarning->setGeometry(244, 164, 220, 40);
    pnlWarning->hide();

    BuildDatabaseSheet();
    BuildAddressBookSheet();
    BuildEnvelopeSheet();
    BuildLabelSheet();
}

void TMainForm::BuildDatabaseSheet() {
    auto* layout = new QVBoxLayout(DatabaseSheet);
    layout->setContentsMargins(4, 4, 4, 4);
    pnlTools = new TScrollingToolbar(DatabaseSheet);
    CreateToolbarButtons(MainToolbar::Database, *pnlTools);
    pnlTools->setAutoFillBackground(true);
    layout->addWidget(pnlTools);

    auto* label5 =
        Named(new QLabel("Click on a column header to sort the list", DatabaseSheet), "Label5");
    layout->addWidget(label5);
    dbgMain = Named(new QTableView(DatabaseSheet), "dbgMain");
    dbgMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMain->verticalHeader()->hide();
    layout->addWidget(dbgMain, 1);

    tabsetAlpha = Named(new QTabBar(DatabaseSheet), "tabsetAlpha");
    tabsetAlpha->setToolTip("Select from the indexed column alphabetically");
    tabsetAlpha->setExpanding(false);
    tabsetAlpha->setUsesScrollButtons(true);
    tabsetAlpha->setDrawBase(false);
    for (char c = 'A'; c <= 'Z'; ++c) tabsetAlpha->addTab(QString(QChar(c)));
    for (char c = '1'; c <= '9'; ++c) tabsetAlpha->addTab(QString(QChar(c)));
    tabsetAlpha->addTab("0");
    layout->addWidget(tabsetAlpha);

    pnlStatus = Named(new QWidget(DatabaseSheet), "pnlStatus");
    pnlStatus->setAutoFillBackground(true);
    auto* status = new QHBoxLayout(pnlStatus);
    status->setContentsMargins(4, 2, 4, 2);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(1);
    lblRecCount = Named(new QLabel(pnlStatus), "lblRecCount");
    lblPnlStatus = Named(new QLabel(pnlStatus), "lblPnlStatus");
    // A long table name is cut at the panel's edge rather than widening the window.
    lblPnlStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    counts->addWidget(lblRecCount);
    counts->addWidget(lblPnlStatus);
    status->addLayout(counts, 1);
    edSearchStr = Named(new QLineEdit(pnlStatus), "edSearchStr");
    edSearchStr->setMaximumWidth(140);
    status->addWidget(edSearchStr);
    DBlblCategory = Named(new QLabel("Category: ", pnlStatus), "DBlblCategory");
    status->addWidget(DBlblCategory);
    status->addWidget(Button(pnlStatus, "editNotesCMD", "Edit Notes"));
    status->addWidget(Button(pnlStatus, "UseDatabaseAddressCMD", "Use This Address"));
    status->addWidget(
        Navigator(pnlStatus, "DBNav1", {"DBNav1First", "DBNav1Prior", "DBNav1Next", "DBNav1Last"}));
    layout->addWidget(pnlStatus);

    dbcmboCategory = Named(new QComboBox(DatabaseSheet), "dbcmboCategory");
    dbcmboCategory->hide();
}

void TMainForm::BuildAddressBookSheet() {
    auto* layout = new QVBoxLayout(AddressBookSheet);
    layout->setContentsMargins(4, 4, 4, 4);
    pnlBookToolbar = new QWidget(AddressBookSheet);
    CreateToolbarButtons(MainToolbar::AddressBook, *pnlBookToolbar);
    pnlBookToolbar->setAutoFillBackground(true);
    layout->addWidget(pnlBookToolbar);

    GradPanel2 = Named(new TGradPanel(AddressBookSheet), "GradPanel2");
    layout->addWidget(GradPanel2, 1);
    auto* sides = new QGridLayout(GradPanel2);
    sides->setContentsMargins(10, 10, 10, 10);
    sides->setSpacing(8);

    lblBookName = Named(new QLabel(GradPanel2), "lblBookName");
    lblBookName->setFont(MakeFont("Arial", 10, true));
    sides->addWidget(lblBookName, 0, 0);
    AddBkGrid = Named(new QTableWidget(1, 2, GradPanel2), "AddBkGrid");
    AddBkGrid->horizontalHeader()->hide();
    AddBkGrid->verticalHeader()->hide();
    AddBkGrid->verticalHeader()->setDefaultSectionSize(16);
    AddBkGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AddBkGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AddBkGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddBkGrid->setShowGrid(false);
    AddBkGrid->setMinimumWidth(150);
    sides->addWidget(AddBkGrid, 1, 0, 2, 1);

    auto* pnlAddress = Named(new QWidget(GradPanel2), "pnlAddress");
    auto* address = new QVBoxLayout(pnlAddress);
    address->setContentsMargins(0, 0, 0, 0);
    edDescription = Named(new QLineEdit(pnlAddress), "edDescription");
    mmoBook = Named(new QPlainTextEdit(pnlAddress), "mmoBook");
    mmoBook->setLineWrapMode(QPlainTextEdit::NoWrap);
    address->addWidget(edDescription);
    address->addWidget(mmoBook, 1);
    sides->addWidget(pnlAddress, 0, 1, 2, 1);

    auto* pnlOptional =
        Named(new QGroupBox("Optional additional Information", GradPanel2), "pnlOptional");
    auto* optional = new QGridLayout(pnlOptional);
    const char* labels[] = {"Phone: ", "Fax: ", "Email: ", "Phone 2: ", "Other: "};
    for (int i = 0; i < 5; ++i) {
        optional->addWidget(new QLabel(labels[i], pnlOptional), i, 0);
        edMisc[i] = new QLineEdit(pnlOptional);
        edMisc[i]->setObjectName(QString("edMisc%1").arg(i));
        edMisc[i]->setMaxLength(40);
        optional->addWidget(edMisc[i], i, 1);
    }
    sides->addWidget(pnlOptional, 2, 1);

    auto* pnlUse = Named(new QWidget(GradPanel2), "pnlUse");
    auto* use = new QHBoxLayout(pnlUse);
    use->setContentsMargins(0, 0, 0, 0);
    use->addWidget(Button(pnlUse, "SaveChangesCMD", " Save Changes"));
    use->addWidget(Button(pnlUse, "AddBkTitleCMD", " Add Prefix "));
    use->addWidget(Button(pnlUse, "PasteBkCMD", " Paste "));
    use->addWidget(Button(pnlUse, "CopyBkClipboardCMD", " Copy "));
    use->addWidget(Button(pnlUse, "ClearBookCMD", " Clear "));
    use->addWidget(Button(pnlUse, "NoteCMD", " Note "));
    use->addWidget(Button(pnlUse, "UseCMD", "Use This Address"));
    sides->addWidget(pnlUse, 3, 0, 1, 2);
    sides->setColumnStretch(0, 3);
    sides->setColumnStretch(1, 4);
    sides->setRowStretch(1, 1);

    lbBkTitles = Named(new QListWidget(GradPanel2), "lbBkTitles");
    lbBkTitles->hide();
}

void TMainForm::BuildEnvelopeSheet() {
    auto* layout = new QVBoxLayout(EnvelopeSheet);
    layout->setContentsMargins(4, 4, 4, 4);
    pnlEnvToolBar = new QWidget(EnvelopeSheet);
    CreateToolbarButtons(MainToolbar::Envelopes, *pnlEnvToolBar);
    pnlEnvToolBar->setAutoFillBackground(true);
    layout->addWidget(pnlEnvToolBar);

    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    EnvScrBevel = Named(new TGradPanel(EnvelopeSheet), "EnvScrBevel");
    row->addWidget(EnvScrBevel, 1);

    // The preview of a business envelope at 52 pixels per inch.
    pnlEnv = Named(new QWidget(EnvScrBevel), "pnlEnv");
    pnlEnv->setGeometry(5, 5, 494, 215);
    pnlEnv->setStyleSheet("#pnlEnv { background: white; border: 1px solid black; }");
    pnlEnv->setAttribute(Qt::WA_StyledBackground);
    ReturnMemo = Named(new QPlainTextEdit(pnlEnv), "ReturnMemo");
    ReturnMemo->setGeometry(8, 8, 180, 64);
    ReturnMemo->setFrameStyle(0);
    AddressMemo = Named(new QTextEdit(pnlEnv), "AddressMemo");
    AddressMemo->setAcceptRichText(false);
    AddressMemo->setGeometry(200, 90, 230, 80);
    AddressMemo->setFrameStyle(0);
    edNote = Named(new QLineEdit(pnlEnv), "edNote");
    edNote->setGeometry(8, 185, 200, 20);
    edNote->setFrame(false);
    auto* pnlLogo = Named(new QLabel(pnlEnv), "pnlLogo");
    pnlLogo->setGeometry(400, 8, 80, 40);
    Barcode1 = Named(new QLabel(pnlEnv), "Barcode1");
    Barcode1->setGeometry(200, 175, 230, 14);

    auto* panel = new QVBoxLayout;
    row->addLayout(panel);
    const char* envelopes[][2] = {{"BusinessCMD", " Business "},
                                  {"PersonalCMD", " Personal "},
                                  {"CatalogCMD", " Catalog "},
                                  {"CardCMD", "Custom"}};
    for (const auto& [name, caption] : envelopes)
        panel->addWidget(SheetButton(EnvelopeSheet, name, caption));
    cbUsingReturn = Named(new QCheckBox(" Return ", EnvelopeSheet), "cbUsingReturn");
    cbUsingLogo = Named(new QCheckBox(" Logo", EnvelopeSheet), "cbUsingLogo");
    cbUsingBarcode = Named(new QCheckBox(" Barcode", EnvelopeSheet), "cbUsingBarcode");
    panel->addWidget(cbUsingReturn);
    panel->addWidget(cbUsingLogo);
    panel->addWidget(cbUsingBarcode);
    NoteBox = Named(new QComboBox(EnvelopeSheet), "NoteBox");
    NoteBox->addItems({"NONE", "AIR MAIL", "CERTIFIED MAIL", "CONFIDENTIAL",
                       "COMPUTER DISK - DO NOT BEND", "DO NOT BEND", "EXPRESS MAIL", "PERSONAL",
                       "PRIORITY MAIL", "REGISTERED MAIL", "URGENT"});
    panel->addWidget(NoteBox);
    SpinCopies = Named(new QSpinBox(EnvelopeSheet), "SpinCopies");
    SpinCopies->setRange(1, 999);
    panel->addWidget(SpinCopies);
    panel->addWidget(Button(EnvelopeSheet, "PrefixCMD", " Add Prefix "));
    DBNavigator1 = Navigator(
        EnvelopeSheet, "DBNavigator1",
        {"DBNavigator1First", "DBNavigator1Prior", "DBNavigator1Next", "DBNavigator1Last"});
    pnlNav1 =
        Navigator(EnvelopeSheet, "pnlNav1", {"dbfirstCMD", "dbpriorCMD", "dbnextCMD", "dblastCMD"});
    panel->addWidget(DBNavigator1);
    panel->addWidget(pnlNav1);
    panel->addStretch(1);

    lbTitles = Named(new QListWidget(EnvelopeSheet), "lbTitles");
    lbTitles->hide();
}

void TMainForm::BuildLabelSheet() {
    auto* layout = new QVBoxLayout(LabelSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    GradPanel3 = Named(new TGradPanel(LabelSheet), "GradPanel3");
    layout->addWidget(GradPanel3);
    auto* column = new QVBoxLayout(GradPanel3);
    column->setContentsMargins(10, 10, 10, 10);

    struct Sheet {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Sheet mail[] = {
        {"Label5267CMD", "1/2\" x 1 3/4\"", ""},  {"Label5160CMD", " 1\" x 2 5/8\" ", ""},
        {"Label5161CMD", " 1\" x 4\" ", ""},      {"Label5162CMD", " 1 1/3\" x 4\" ", ""},
        {"Label5197CMD", " 1 1/2\" x 4\" ", ""},  {"Label5163CMD", " 2\" x 4\" ", ""},
        {"Label5164PCMD", " 3 1/3\" x 4\" ", ""}, {"Label5164LCMD", " 4\" x 3 1/3\" ", ""},
    };
    const Sheet mini[] = {
        {"label2160CMD", "1\" x 2 5/8\"", "Avery 2160"},
        {"Label2162CMD", "1 1/3\" x 4\"", "Avery 2162"},
        {"Label2163CMD", "2\" x 4\"", "Avery 2163"},
        {"Label2164CMD", "3 1/3\" x 4\"", "Avery 2164"},
        {"Label2180CMD", "0.67\" x 4.25\"", "Avery 2180/2081 folder"},
        {"Label2186CMD", "2\" x 2 3/4\"", "Avery 2186 Diskette"},
    };
    auto* grpMailLabels = Named(new QGroupBox(" Mail Labels ", GradPanel3), "grpMailLabels");
    auto* mailGrid = new QGridLayout(grpMailLabels);
    for (int i = 0; i < 8; ++i)
        mailGrid->addWidget(SheetButton(grpMailLabels, mail[i].name, mail[i].caption), i / 4,
                            i % 4);
    column->addWidget(grpMailLabels);
    auto* miniGroup = Named(new QGroupBox(" Mini Sheets ", GradPanel3), "grpMiniLabels");
    grpMiniLabels = miniGroup;
    auto* miniGrid = new QGridLayout(miniGroup);
    for (int i = 0; i < 6; ++i)
        miniGrid->addWidget(SheetButton(miniGroup, mini[i].name, mini[i].caption, mini[i].hint),
                            i / 3, i % 3);
    column->addWidget(miniGroup);
    auto* office = new QHBoxLayout;
    office->addWidget(new QLabel("Office Labels: ", GradPanel3));
    cbMisc = Named(new QComboBox(GradPanel3), "cbMisc");
    cbMisc->setMinimumWidth(260);
    office->addWidget(cbMisc);
    office->addStretch(1);
    column->addLayout(office);
    column->addStretch(1);
}

}  // namespace lks::shell
