// The components of the main window and its five tabs.
#include <QAbstractButton>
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

// Creates the widgets of the main window and its tabs and keeps pointers to those used later.
// BuildWindow makes the frame and the pages, then runs one builder per page, which fills the page
// with named widgets in layouts. Qt parents own the widgets and the members only refer to them.
// The object names matter as well as the pointers: toolbar buttons are looked up by name, and the
// envelope commands are formed from it.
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
    // The envelope and sheet pictures show their shapes: larger than a toolbar glyph.
    button->setIconSize(QSize(30, 24));
    button->setMinimumSize(110, 46);
    return button;
}

// A row of four navigation buttons: first, prior, next, last.
QWidget* Navigator(QWidget* parent, const char* name, const char* const (&buttons)[4]) {
    // Glyphs and names are paired by position, so a caller has to list its names as first, prior,
    // next, last. With DBNav1Prior at index 1 the button shows "<"; a swapped pair would put the
    // wrong arrow on a command.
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

// The column of a tab page.
QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    return layout;
}

// Fills `toolbar` with the buttons of its tab and puts it at the top of the page.
QWidget* AddToolbar(QVBoxLayout& layout, QWidget* toolbar, MainToolbar which) {
    CreateToolbarButtons(which, *toolbar);
    toolbar->setAutoFillBackground(true);
    layout.addWidget(toolbar);
    return toolbar;
}

}  // namespace

// The frame and pages come first and the four page builders last, because each builder uses its
// page as a parent and needs it to exist. FormCreate in turn needs the grids, labels and lists
// made here.
void TMainForm::BuildWindow() {
    setObjectName("MainForm");
    menuBar_ = menuBar();
    menuBar_->setObjectName("MainMenuBar");

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    modeLabel_ = Named(new QLabel(central), "lblMode");
    modeLabel_->setAlignment(Qt::AlignCenter);
    modeLabel_->setAutoFillBackground(true);
    modeLabel_->setFont(MakeFont("Arial", 9, true));
    column->addWidget(modeLabel_);

    backdrop_ = Named(new TGradPanel(central), "GradPanel1");
    // Only the backdrop has a stretch factor, so extra height goes to the tabs and the mode label
    // keeps its own. The margin of 10 below leaves the gradient visible as a border around the
    // tabs.
    column->addWidget(backdrop_, 1);
    auto* around = new QVBoxLayout(backdrop_);
    around->setContentsMargins(10, 10, 10, 10);
    tabs_ = Named(new QTabWidget(backdrop_), "pgControl");
    around->addWidget(tabs_);
    setCentralWidget(central);

    // The pages are made without a parent, and addTab takes them over. This page gets a layout but
    // no content: FormActivate adds the document through layout(), which would be null without the
    // line below.
    documentsPage_ = Named(new QWidget, "EditorSheet");
    auto* editorLayout = new QVBoxLayout(documentsPage_);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    databasePage_ = Named(new QWidget, "DatabaseSheet");
    addressBookPage_ = Named(new QWidget, "AddressBookSheet");
    envelopePage_ = Named(new QWidget, "EnvelopeSheet");
    labelsPage_ = Named(new QWidget, "LabelSheet");
    // The order fixes the tab indexes: Documents is 0, the tab FormActivate falls back to, and
    // Labels is 4. The captions mark different letters for the Alt key, namely C, D, A, N and L.
    tabs_->addTab(documentsPage_, "Do&cuments");
    tabs_->addTab(databasePage_, "&Database");
    tabs_->addTab(addressBookPage_, "&Address Book");
    tabs_->addTab(envelopePage_, "E&nvelopes");
    tabs_->addTab(labelsPage_, "&Labels");

    // The notice belongs to the window and to no layout, so it floats at a fixed place and does
    // not move when the window is resized. Being created after the central widget, it lies on top
    // of it. It starts hidden.
    noticePanel_ = Named(new QLabel(this), "pnlWarning");
    noticePanel_->setStyleSheet(
        "background: white; color: red; font-weight: bold; border: 1px solid gray;");
    noticePanel_->setAlignment(Qt::AlignCenter);
    noticePanel_->setGeometry(244, 164, 220, 40);
    noticePanel_->hide();

    BuildDatabaseSheet();
    BuildAddressBookSheet();
    BuildEnvelopeSheet();
    BuildLabelSheet();
}

void TMainForm::BuildDatabaseSheet() {
    auto* layout = PageLayout(databasePage_);
    databaseToolbar_ =
        AddToolbar(*layout, new TScrollingToolbar(databasePage_), MainToolbar::Database);

    auto* label5 =
        Named(new QLabel("Click on a column header to sort the list", databasePage_), "Label5");
    layout->addWidget(label5);
    databaseGrid_ = Named(new QTableView(databasePage_), "dbgMain");
    databaseGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    databaseGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    databaseGrid_->verticalHeader()->hide();
    layout->addWidget(databaseGrid_, 1);

    alphabetTabs_ = Named(new QTabBar(databasePage_), "tabsetAlpha");
    alphabetTabs_->setToolTip("Select from the indexed column alphabetically");
    alphabetTabs_->setExpanding(false);
    alphabetTabs_->setUsesScrollButtons(true);
    alphabetTabs_->setDrawBase(false);
    // The tab index stands for the character: A to Z are 0 to 25, 1 to 9 are 26 to 34, and 0 comes
    // last at 35. Code that turns an index into a character has to follow this order.
    for (char c = 'A'; c <= 'Z'; ++c) alphabetTabs_->addTab(QString(QChar(c)));
    for (char c = '1'; c <= '9'; ++c) alphabetTabs_->addTab(QString(QChar(c)));
    alphabetTabs_->addTab("0");
    layout->addWidget(alphabetTabs_);

    statusPanel_ = Named(new QWidget(databasePage_), "pnlStatus");
    statusPanel_->setAutoFillBackground(true);
    auto* status = new QHBoxLayout(statusPanel_);
    status->setContentsMargins(4, 2, 4, 2);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(1);
    recordCountLabel_ = Named(new QLabel(statusPanel_), "lblRecCount");
    statusLabel_ = Named(new QLabel(statusPanel_), "lblPnlStatus");
    // A long table name is cut at the panel's edge rather than widening the window.
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    counts->addWidget(recordCountLabel_);
    counts->addWidget(statusLabel_);
    status->addLayout(counts, 1);
    searchEdit_ = Named(new QLineEdit(statusPanel_), "edSearchStr");
    searchEdit_->setMaximumWidth(140);
    status->addWidget(searchEdit_);
    categoryLabel_ = Named(new QLabel("Category: ", statusPanel_), "DBlblCategory");
    status->addWidget(categoryLabel_);
    status->addWidget(Button(statusPanel_, "editNotesCMD", "Edit Notes"));
    status->addWidget(Button(statusPanel_, "UseDatabaseAddressCMD", "Use This Address"));
    status->addWidget(Navigator(statusPanel_, "DBNav1",
                                {"DBNav1First", "DBNav1Prior", "DBNav1Next", "DBNav1Last"}));
    layout->addWidget(statusPanel_);

    // Hidden and in no layout, the combo box serves as the store of the category list.
    // LoadCategories reads and refills it, so it has to exist although it is not shown.
    categoryCombo_ = Named(new QComboBox(databasePage_), "dbcmboCategory");
    categoryCombo_->hide();
}

void TMainForm::BuildAddressBookSheet() {
    auto* layout = PageLayout(addressBookPage_);
    bookToolbar_ = AddToolbar(*layout, new QWidget(addressBookPage_), MainToolbar::AddressBook);

    bookBackdrop_ = Named(new TGradPanel(addressBookPage_), "GradPanel2");
    layout->addWidget(bookBackdrop_, 1);
    // The grid has two columns. The book list lies under the name label in column 0 and spans rows
    // 1 and 2; the address panel spans rows 0 and 1 of column 1, with the optional fields below it
    // in row 2. The buttons take the whole of row 3. Moving one part means checking the spans of
    // the others.
    auto* sides = new QGridLayout(bookBackdrop_);
    sides->setContentsMargins(10, 10, 10, 10);
    sides->setSpacing(8);

    bookNameLabel_ = Named(new QLabel(bookBackdrop_), "lblBookName");
    bookNameLabel_->setFont(MakeFont("Arial", 10, true));
    sides->addWidget(bookNameLabel_, 0, 0);
    bookGrid_ = Named(new QTableWidget(1, 2, bookBackdrop_), "AddBkGrid");
    bookGrid_->horizontalHeader()->hide();
    bookGrid_->verticalHeader()->hide();
    bookGrid_->verticalHeader()->setDefaultSectionSize(16);
    bookGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    bookGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    bookGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bookGrid_->setShowGrid(false);
    bookGrid_->setMinimumWidth(150);
    sides->addWidget(bookGrid_, 1, 0, 2, 1);

    auto* pnlAddress = Named(new QWidget(bookBackdrop_), "pnlAddress");
    auto* address = new QVBoxLayout(pnlAddress);
    address->setContentsMargins(0, 0, 0, 0);
    bookDescriptionEdit_ = Named(new QLineEdit(pnlAddress), "edDescription");
    bookEntryMemo_ = Named(new QPlainTextEdit(pnlAddress), "mmoBook");
    bookEntryMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    address->addWidget(bookDescriptionEdit_);
    address->addWidget(bookEntryMemo_, 1);
    sides->addWidget(pnlAddress, 0, 1, 2, 1);

    auto* pnlOptional =
        Named(new QGroupBox("Optional additional Information", bookBackdrop_), "pnlOptional");
    auto* optional = new QGridLayout(pnlOptional);
    const char* labels[] = {"Phone: ", "Fax: ", "Email: ", "Phone 2: ", "Other: "};
    // The position in labels fixes both the index in bookMiscEdits_ and the object name: Phone is
    // edMisc0 and Other is edMisc4. Reordering the labels would put stored values under the wrong
    // captions. Each field takes at most 40 characters.
    for (int i = 0; i < 5; ++i) {
        optional->addWidget(new QLabel(labels[i], pnlOptional), i, 0);
        bookMiscEdits_[i] = new QLineEdit(pnlOptional);
        bookMiscEdits_[i]->setObjectName(QString("edMisc%1").arg(i));
        bookMiscEdits_[i]->setMaxLength(40);
        optional->addWidget(bookMiscEdits_[i], i, 1);
    }
    sides->addWidget(pnlOptional, 2, 1);

    auto* pnlUse = Named(new QWidget(bookBackdrop_), "pnlUse");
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
    // Spare width is shared 3 to 4, so 700 pixels would split into 300 and 400. Spare height goes
    // to row 1, the one row that both the book list and the address text span, so these two grow
    // and the other parts do not.
    sides->setColumnStretch(0, 3);
    sides->setColumnStretch(1, 4);
    sides->setRowStretch(1, 1);

    // Hidden and placed in no layout; LoadTitleList fills it with the same titles as the envelope
    // tab's list.
    bookTitleList_ = Named(new QListWidget(bookBackdrop_), "lbBkTitles");
    bookTitleList_->hide();
}

void TMainForm::BuildEnvelopeSheet() {
    auto* layout = PageLayout(envelopePage_);
    envelopeToolbar_ = AddToolbar(*layout, new QWidget(envelopePage_), MainToolbar::Envelopes);
    // Each button runs the handler of its name, as the tab's menu items do ("Search" is the
    // address tools' button).
    for (const ToolbarButtonDefinition& definition : ToolbarButtons(MainToolbar::Envelopes)) {
        // The lookup works because AddToolbar has already created the buttons under the names in
        // the definitions. A definition without a button is passed over. string_view compares the
        // text of the name, where comparing the two pointers would compare addresses.
        auto* button = envelopeToolbar_->findChild<QAbstractButton*>(definition.name);
        if (button == nullptr || std::string_view(definition.name) == "SearchCMD") continue;
        // The handler name is the button's name followed by "Click". Handler and caption are
        // copied into the lambda, so a later click does not depend on the definition. With the
        // window as context, the connection ends when the window is destroyed.
        connect(
            button, &QAbstractButton::clicked, this,
            [this, handler = std::string(definition.name) + "Click",
             caption = PlainCaption(definition.caption)] { RunButtonCommand(handler, caption); });
    }

    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    envelopeBackdrop_ = Named(new TGradPanel(envelopePage_), "EnvScrBevel");
    row->addWidget(envelopeBackdrop_, 1);

    // The preview of a business envelope at 52 pixels per inch.
    envelopeFace_ = Named(new QWidget(envelopeBackdrop_), "pnlEnv");
    // At that scale 494 pixels are 9.5 inches and 215 pixels are a little over 4 1/8 inches. The
    // parts on the face have fixed positions in the same pixels, so another scale means changing
    // them as well.
    envelopeFace_->setGeometry(5, 5, 494, 215);
    // The #pnlEnv selector keeps the border and background to the face; without it the fields
    // inside would inherit them. WA_StyledBackground makes a plain QWidget draw what its style
    // sheet asks for.
    envelopeFace_->setStyleSheet("#pnlEnv { background: white; border: 1px solid black; }");
    envelopeFace_->setAttribute(Qt::WA_StyledBackground);
    returnMemo_ = Named(new QPlainTextEdit(envelopeFace_), "ReturnMemo");
    returnMemo_->setGeometry(8, 8, 180, 64);
    returnMemo_->setFrameStyle(0);
    addressMemo_ = Named(new QTextEdit(envelopeFace_), "AddressMemo");
    // Pasted text arrives without its formatting, so the address keeps one look throughout.
    addressMemo_->setAcceptRichText(false);
    addressMemo_->setGeometry(200, 90, 230, 80);
    addressMemo_->setFrameStyle(0);
    noteEdit_ = Named(new QLineEdit(envelopeFace_), "edNote");
    noteEdit_->setGeometry(8, 185, 200, 20);
    noteEdit_->setFrame(false);
    auto* pnlLogo = Named(new QLabel(envelopeFace_), "pnlLogo");
    pnlLogo->setGeometry(400, 8, 80, 40);
    barcodeLabel_ = Named(new QLabel(envelopeFace_), "Barcode1");
    // Lines up with the address above it: the same left edge and width, and a top of 175, which is
    // 5 pixels below the address field's end at 90 + 80 = 170.
    barcodeLabel_->setGeometry(200, 175, 230, 14);

    auto* panel = new QVBoxLayout;
    row->addLayout(panel);
    const char* envelopes[][2] = {{"BusinessCMD", " Business "},
                                  {"PersonalCMD", " Personal "},
                                  {"CatalogCMD", " Catalog "},
                                  {"CardCMD", "Custom"}};
    for (const auto& [name, caption] : envelopes)
        panel->addWidget(SheetButton(envelopePage_, name, caption));
    useReturnCheck_ = Named(new QCheckBox(" Return ", envelopePage_), "cbUsingReturn");
    useLogoCheck_ = Named(new QCheckBox(" Logo", envelopePage_), "cbUsingLogo");
    useBarcodeCheck_ = Named(new QCheckBox(" Barcode", envelopePage_), "cbUsingBarcode");
    panel->addWidget(useReturnCheck_);
    panel->addWidget(useLogoCheck_);
    panel->addWidget(useBarcodeCheck_);
    noteCombo_ = Named(new QComboBox(envelopePage_), "NoteBox");
    noteCombo_->addItems({"NONE", "AIR MAIL", "CERTIFIED MAIL", "CONFIDENTIAL",
                          "COMPUTER DISK - DO NOT BEND", "DO NOT BEND", "EXPRESS MAIL", "PERSONAL",
                          "PRIORITY MAIL", "REGISTERED MAIL", "URGENT"});
    panel->addWidget(noteCombo_);
    copiesSpin_ = Named(new QSpinBox(envelopePage_), "SpinCopies");
    // A spin box starts at 0, so setting the range also lifts the value to 1; a count of zero
    // copies cannot be entered.
    copiesSpin_->setRange(1, 999);
    panel->addWidget(copiesSpin_);
    panel->addWidget(Button(envelopePage_, "PrefixCMD", " Add Prefix "));
    databaseNavigator_ = Navigator(
        envelopePage_, "DBNavigator1",
        {"DBNavigator1First", "DBNavigator1Prior", "DBNavigator1Next", "DBNavigator1Last"});
    bookNavigator_ =
        Navigator(envelopePage_, "pnlNav1", {"dbfirstCMD", "dbpriorCMD", "dbnextCMD", "dblastCMD"});
    panel->addWidget(databaseNavigator_);
    panel->addWidget(bookNavigator_);
    panel->addStretch(1);

    // Has no place in a layout and stays hidden here; LoadTitleList clears and fills it during
    // creation.
    envelopeTitleList_ = Named(new QListWidget(envelopePage_), "lbTitles");
    envelopeTitleList_->hide();
}

void TMainForm::BuildLabelSheet() {
    auto* layout = new QVBoxLayout(labelsPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    labelsBackdrop_ = Named(new TGradPanel(labelsPage_), "GradPanel3");
    layout->addWidget(labelsBackdrop_);
    auto* column = new QVBoxLayout(labelsBackdrop_);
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
    // The name beginning with a small l is an exception in these tables. Object names are compared
    // with regard to case, so a lookup has to use the spelling given here.
    const Sheet mini[] = {
        {"label2160CMD", "1\" x 2 5/8\"", "Avery 2160"},
        {"Label2162CMD", "1 1/3\" x 4\"", "Avery 2162"},
        {"Label2163CMD", "2\" x 4\"", "Avery 2163"},
        {"Label2164CMD", "3 1/3\" x 4\"", "Avery 2164"},
        {"Label2180CMD", "0.67\" x 4.25\"", "Avery 2180/2081 folder"},
        {"Label2186CMD", "2\" x 2 3/4\"", "Avery 2186 Diskette"},
    };
    auto* grpMailLabels = Named(new QGroupBox(" Mail Labels ", labelsBackdrop_), "grpMailLabels");
    auto* mailGrid = new QGridLayout(grpMailLabels);
    // Eight buttons in two rows of four: index 5, Label5163CMD, gives row 5 / 4 = 1 and column 5 %
    // 4 = 1. The bound is a plain number, so it has to change together with the table; too large a
    // bound would read past its end.
    for (int i = 0; i < 8; ++i)
        mailGrid->addWidget(SheetButton(grpMailLabels, mail[i].name, mail[i].caption), i / 4,
                            i % 4);
    column->addWidget(grpMailLabels);
    auto* miniGroup = Named(new QGroupBox(" Mini Sheets ", labelsBackdrop_), "grpMiniLabels");
    miniLabelsGroup_ = miniGroup;
    auto* miniGrid = new QGridLayout(miniGroup);
    // Here the rows hold three buttons, so index 4, Label2180CMD, lands in row 1, column 1. The
    // bound of 6 has to match the mini table in the same way. These buttons show their hint as a
    // tooltip.
    for (int i = 0; i < 6; ++i)
        miniGrid->addWidget(SheetButton(miniGroup, mini[i].name, mini[i].caption, mini[i].hint),
                            i / 3, i % 3);
    column->addWidget(miniGroup);
    auto* office = new QHBoxLayout;
    office->addWidget(new QLabel("Office Labels: ", labelsBackdrop_));
    officeLabelCombo_ = Named(new QComboBox(labelsBackdrop_), "cbMisc");
    officeLabelCombo_->setMinimumWidth(260);
    office->addWidget(officeLabelCombo_);
    office->addStretch(1);
    column->addLayout(office);
    // This stretch takes the spare height, so the groups stay together at the top and do not
    // spread over the page.
    column->addStretch(1);
}

}  // namespace lks::shell
