// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_formats.h"
#include "addresses/field_names.h"
#include "addresses/forms/user_define_form.h"

#include "shell/preferences_form.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "letters/memo_form.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/qt/help_request.h"
#include "platform/qt/screen_fit.h"
#include "shell/address_form_services.h"
#include "shell/core/config_dir_loc.h"
#include "shell/core/settings_writers.h"
#include "shell/core/spell_settings.h"
#include "shell/core/startup_password.h"
#include "shell/documents/charset_command.h"
#include "shell/documents/document_page_settings.h"
#include "shell/documents/spell_setup_form.h"
#include "shell/file_routines.h"
#include "shell/folder_files.h"
#include "shell/help_commands.h"
#include "shell/hint_text.h"
#include "shell/main_form.h"
#include "shell/pass_form.h"
#include "shell/sheet_buttons.h"
#include "shell/shortcuts.h"

namespace lks::shell {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// Object names by format index, 0 to 3. They are identifiers, so a lookup by name needs these
// exact spellings.
constexpr const char* kRedefineNames[] = {"Redefine1CMD", "Redefine2CMD", "Redefune3CMD",
                                          "Redefine4CMD"};
constexpr double kTwipsPerInch = 1440.0;
constexpr const char* kSpellSettingsFile = "spell.cfg";
constexpr const char* kSpellSettingsKey = "Speller";
constexpr double kTwipsPerCm = 1440.0 / 2.54;

// What "User Defined Address Format" needs of the main window.
class UserDefineShell final : public addresses::TUserDefineFormShell {
  public:
    explicit UserDefineShell(TMainForm& form) : form_(form), services_(form) {}
    platform::Dialogs& Dialogs() override { return services_.Dialogs(); }
    void ApplyCharSetToForm(QWidget& form) override { services_.ApplyCharSetToForm(form); }
    void ShowHelpTopic(int context) override { services_.ShowHelpTopic(context); }
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        services_.PaintFormGradient(painter, client);
    }
    void ShowFormHelp(const QWidget& form) override { services_.ShowFormHelp(form); }
    QWidget* CreateGradientPanel(QWidget& parent) override {
        return services_.CreateGradientPanel(parent);
    }
    // Unlike the other calls, which go to the shared services, this one runs the main window's own
    // command, the same one the Address Options page uses.
    void CustomizeFieldNames() override { form_.RunCommand("CustomizeFieldNames1Click"); }

  private:
    // Held by reference, so the main window has to outlive this adapter.
    TMainForm& form_;
    AddressFormServices services_;
};

// Hands the widget back with its own type, so that a control can be created, named and stored in
// one expression. The name is what findChild looks for.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The box is created without a parent. It gets one from the layout, at once if the layout already
// belongs to a widget, or later when the layout is added to one that does.
QCheckBox* Check(QLayout& layout, const char* name, const char* caption) {
    auto* box = Named(new QCheckBox(caption), name);
    layout.addWidget(box);
    return box;
}

// A titled group of radio buttons, numbered from 0 in the order given.
QButtonGroup* Radios(QWidget& owner, QLayout& layout, const char* name, const char* title,
                     const QStringList& items, QGroupBox** box = nullptr) {
    auto* group = Named(new QGroupBox(title), name);
    auto* column = new QVBoxLayout(group);
    // The button group belongs to the owner, not to the group box, and its ids are the item
    // positions. Those ids are what checkedId() returns and what the settings store, so reordering
    // the items changes the meaning of saved values. In "rgUnits", for instance, id 1 is "cm" and
    // its button is named "rgUnits_1".
    auto* choice = new QButtonGroup(&owner);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], group);
        item->setObjectName(QString("%1_%2").arg(name).arg(i));
        choice->addButton(item, i);
        column->addWidget(item);
    }
    layout.addWidget(group);
    // Handed out for callers that later move the box to another page or refill its captions.
    if (box != nullptr) *box = group;
    return choice;
}

// Checks the button with this id. An id without a button, such as -1, clears the group, which is
// how a stored value outside the choices is shown.
void Select(QButtonGroup& group, int id) {
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // No item: every button unchecked.
    const bool exclusive = group.exclusive();
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the loop and then put back as it was.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) button->setChecked(false);
    group.setExclusive(exclusive);
}

QSpinBox* Spin(QLayout& layout, const char* name, const char* caption, int maximum) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    auto* spin = Named(new QSpinBox, name);
    spin->setRange(0, maximum);
    row->addWidget(spin);
    row->addStretch();
    // The row is attached only to a box layout; a caller that passed another kind of layout would
    // get a spin box that sits on no page.
    if (auto* box = qobject_cast<QBoxLayout*>(&layout)) box->addLayout(row);
    return spin;
}

// The document window's font dialog on a font; false when cancelled.
bool ChooseFont(QWidget& parent, QFont& font) {
    QFontDialog dialog(font, &parent);
    dialog.setObjectName("FontDialog");
    // The caller's font is written only after acceptance, so a cancelled dialog leaves it
    // untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    font = dialog.currentFont();
    return true;
}

std::uint8_t PointSize(const QFont& font, std::uint8_t old) {
    // pointSize() is -1 for a font sized in pixels; the old size is kept then. Larger sizes are
    // capped to fit the byte: 300 becomes 255.
    return font.pointSize() > 0 ? static_cast<std::uint8_t>(std::min(font.pointSize(), 255)) : old;
}

// Maps an index from 0 to 8 to a field of the record and returns a reference, so the same call
// reads and writes. The order must match the names and captions in BuildDocumentsPage, or an edit
// would change another length. The index is not checked.
std::int32_t& PageLength(PageSettingsRecord& page, int index) {
    std::int32_t* const lengths[] = {&page.PageWidth,    &page.PageHeight, &page.TopMargin,
                                     &page.BottomMargin, &page.LeftMargin, &page.RightMargin,
                                     &page.FirstIndent,  &page.LeftIndent, &page.RightIndent};
    return *lengths[index];
}

}  // namespace

// Builds the controls first and then reads the stored values into working copies: page_,
// pageNumbers_ and defaultFont_. The controls are mostly filled later, by LoadControls when the
// dialog is shown. The globals and the format table are shared with the rest of the program and
// not copied, so a change to them takes effect before Save Changes is pressed.
TPrefForm::TPrefForm(TMainForm& form, addresses::TAddrFrmtObj& formats,
                     const addresses::TFldObj& names, letters::TMemoForm* memo)
    : QDialog(&form),
      form_(form),
      memo_(memo),
      g_(form.Environment().globals),
      formats_(formats),
      names_(names),
      formatShell_(std::make_unique<UserDefineShell>(form)),
      pages_(new QTabWidget(this)) {
    setObjectName("PrefForm");
    setWindowTitle("Larkspur Preferences");
    pages_->setObjectName("nbPref");
    // Each page scrolls when the screen is too short for the tallest of them.
    pages_->addTab(new platform::FittingScrollArea(BuildGeneralPage()), kPageCaptions[0]);
    // The order of the tabs is fixed by more than looks: captions and help contexts are taken by
    // index, and PageChanged treats index 3 as the mail label page.
    pages_->addTab(new platform::FittingScrollArea(BuildDocumentsPage()), kPageCaptions[1]);
    pages_->addTab(new platform::FittingScrollArea(BuildEnvelopePage()), kPageCaptions[2]);
    pages_->addTab(new platform::FittingScrollArea(BuildMailLabelPage()), kPageCaptions[3]);
    pages_->addTab(new platform::FittingScrollArea(BuildAddressFormatPage()), kPageCaptions[4]);
    pages_->addTab(new platform::FittingScrollArea(BuildAddressOptionsPage()), kPageCaptions[5]);
    pages_->addTab(new platform::FittingScrollArea(BuildFaxPage()), kPageCaptions[6]);
    pages_->addTab(new platform::FittingScrollArea(BuildDirectoriesPage()), kPageCaptions[7]);
    // Connected after the pages are in, because adding the first tab already changes the current
    // index. The constructor calls PageChanged(0) itself once the rest is ready.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });

    auto* save = Named(new QPushButton(" &Save Changes ", this), "SaveChangesCMD");
    save->setDefault(true);
    auto* cancel = Named(new QPushButton(" Cancel ", this), "Button1");
    connect(save, &QPushButton::clicked, this, [this] { SaveChangesCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Button1Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QMenu* help = menus->addMenu("&Help");
    QAction* overview = help->addAction("&Perferences Overview");
    QAction* pageHelp = help->addAction("Preferences &Tab Context Help");
    pageHelp->setObjectName("PageHelp1");
    // The caption is made each time the menu opens, so it names the tab then in front.
    connect(help, &QMenu::aboutToShow, this, [this, pageHelp] {
        pageHelp->setText(pages_->tabText(pages_->currentIndex()) + " Tab Help");
    });
    // The help object is looked up at the moment of the click. If the main window has none, the
    // menu item does nothing.
    auto showTopic = [this](int context) {
        if (auto* commands = form_.findChild<HelpCommands*>("HelpCommands"))
            commands->ShowTopic(context);
    };
    connect(overview, &QAction::triggered, this, [showTopic] { showTopic(kOverviewHelpContext); });
    connect(pageHelp, &QAction::triggered, this, [this, showTopic] { showTopic(helpContext_); });
    layout->setMenuBar(menus);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { ShowNextPage(true); });
    // Qt usually reports Shift+Tab as Key_Backtab rather than Key_Tab with Shift, so the way back
    // is bound under both spellings.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previous, &QShortcut::activated, this, [this] { ShowNextPage(false); });
    auto* previousTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
    connect(previousTab, &QShortcut::activated, this, [this] { ShowNextPage(false); });

    ReadPageNumbers();
    ReadDefaultFont();
    // Remembered for Cancel.
    GetIniPaperMargins(form_.Environment().settings, page_);
    // A stored unit other than 1 counts as inches. The result is also the button id in units_: 0
    // for inch, 1 for cm.
    savedUnits_ = page_.MeasurementUnits == 1 ? 1 : 0;
    ShowFormats();
    // FormatChosen writes to the shared table at once, so the format and width in force now have
    // to be noted before the user can click.
    savedFormat_ = formats_.CurrentFormat();
    savedWidth_ = formats_.Current().MaxLineLength;
    FillCoverPages();
    // No tab change has been signalled yet, so this sets the first page's help topic and the place
    // of the sizes group.
    PageChanged(0);
    platform::FitOnScreen(*this);
}

TPrefForm::~TPrefForm() = default;

// --- Pages ---

QWidget* TPrefForm::BuildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName("GeneralPage");
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    wordWrap_ =
        Radios(*this, *left, "rgWordWrap", " Word Wrap ", {" Wrap to paper ", " Wrap to screen"});
    hints_ = Radios(*this, *left, "rgHints", " Mouse Over Hints ", {" Hide Hints", " Show Hints"});
    flatButtons_ = Radios(*this, *left, "rgFlatButtons", " Tool Bar Appearance ",
                          {"Raised Buttons", "Flat Buttons "});
    confirmSave_ = Check(*left, "cbConfirmSave", "Confirm Before Saving File");
    confirmPrinting_ = Check(*left, "cbConfirmPrinting", "Confirm before Printing");
    loadLastDocument_ = Check(*left, "cbLoadLastDocument", "Load Last Document on Start Up");
    hideMode_ = Check(*left, "cbHidelblMode", "Hide Database / Address Book Indicator");
    startMaximized_ = Check(*left, "cbStartMaximized", "Always Start Program Maximized");
    warnBackup_ = Check(*left, "cbWarnForBackUpData", "Prompt for Database Backup on Exit");
    builtInDialer_ = Check(*left, "cbUseBuiltindialer", "Use Built-In Phone Dialer");
    passwordRequired_ = Check(*left, "cbPasswordRequired", "Require a password on startup");

    auto* icons = new QGroupBox(" Create Larkspur Icons for Easier Access ");
    auto* iconsLayout = new QVBoxLayout(icons);
    // The ids 0, 1 and 2 are the cases in CreateIconClick and RemoveIconClick, so the items and
    // both switches have to change together.
    createWhere_ = Radios(*this, *iconsLayout, "rgCreateWhere", "  Icon Location ",
                          {"Desktop", "Start Menu", "Start up Folder"});
    auto* create = Named(new QPushButton(" Create Icon "), "CreateIconCMD");
    auto* remove = Named(new QPushButton(" Remove Icon "), "RemoveIconCMD");
    iconsLayout->addWidget(create);
    iconsLayout->addWidget(remove);
    connect(create, &QPushButton::clicked, this, [this] { CreateIconClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveIconClick(); });
    right->addWidget(icons);

    QStringList tabCaptions;
    // The captions are copied from the main window's tabs without their shortcut marks, so each
    // button id equals a tab index, the value kept in StartupTab. The main window's tabs must
    // therefore exist before this dialog is built; without them the group stays empty.
    if (auto* tabs = form_.findChild<QTabWidget*>("pgControl"))
        for (int i = 0; i < tabs->count(); ++i) tabCaptions << tabs->tabText(i).remove('&');
    tabs_ = Radios(*this, *right, "rgTabs", " Default Startup Tab", tabCaptions, &tabsBox_);

    logFax_ = Check(*right, "cbLogFaxPrintJobs", "Log Fax Jobs");
    maxFax_ = Spin(*right, "spMaximumFaxLogLines", "Max Log Entries: ", 10000);
    logEmail_ = Check(*right, "cbLogEmailPrintJobs", "Log Email Jobs");
    maxEmail_ = Spin(*right, "spMaximumEmailLogLines", "Max Log Entries: ", 10000);
    logEnvelope_ = Check(*right, "cbLogEnvelopePrintJobs", "Log Envelope Print Jobs");
    maxEnvelope_ = Spin(*right, "spMaximumEnvelopeLogEntries", "Max Log Entries: ", 10000);
    auto* charset = Named(new QPushButton("International Character Sets"), "CharsetCMD");
    connect(charset, &QPushButton::clicked, this, [this] { CharsetClick(); });
    right->addWidget(charset);
    auto* scheme = Named(new QPushButton("Color Scheme"), "colorschemeCMD");
    connect(scheme, &QPushButton::clicked, this, [this] { ColorSchemeClick(); });
    right->addWidget(scheme);
    left->addStretch();
    right->addStretch();
    return page;
}

// The nine length edits write straight into page_ as the user types, in twips. The remaining
// controls here are read when Save Changes runs, while fonts chosen with the two font buttons wait
// in pageNumbers_ and defaultFont_.
QWidget* TPrefForm::BuildDocumentsPage() {
    auto* page = new QWidget;
    page->setObjectName("DocumentsPage");
    auto* columns = new QHBoxLayout(page);
    auto* paper = new QGroupBox("  Paper Settings ");
    auto* grid = new QGridLayout(paper);
    constexpr const char* kNames[] = {"edWidth",       "edHeight",     "edTop",
                                      "edBottom",      "edLeft",       "edRight",
                                      "edFirstIndent", "edLeftIndent", "edRightIndent"};
    constexpr const char* kCaptions[] = {"Width",        "Height",      "Top",
                                         "Bottom",       "Left",        "Right",
                                         "First Indent", "Left Indent", "Right Indent"};
    // Rows 0 to 5 are paper size and margins, from 0 to 100. Rows 6 to 8 are the indents, whose
    // range starts at -100. The limits apply to the number shown, in whichever unit is chosen.
    for (int i = 0; i < 9; ++i) {
        auto* edit = Named(new QDoubleSpinBox, kNames[i]);
        // A hanging first indent is negative.
        edit->setRange(i >= 6 ? -100 : 0, 100);
        edit->setDecimals(2);
        lengths_[static_cast<std::size_t>(i)] = edit;
        grid->addWidget(new QLabel(kCaptions[i]), i, 0);
        grid->addWidget(edit, i, 1);
        // Each edit stores its value at its place in the working settings.
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this, i](double value) {
            // ShowPageSettings fills the edits by program. Without this guard the value rounded to
            // two decimals would be written back over the exact twips, and merely showing the page
            // would count as a change.
            if (loading_) return;
            const double perUnit = units_->checkedId() == 1 ? kTwipsPerCm : kTwipsPerInch;
            // Rounded to the nearest twip: 8.5 inches is stored as 12240, and 21 cm, which comes
            // to 11905.5, as 11906.
            PageLength(page_, i) = static_cast<std::int32_t>(std::lround(value * perUnit));
            pageChanged_ = true;
        });
    }
    auto* side = new QVBoxLayout;
    // The handlers above already use units_, but they read it when an edit changes, by which time
    // it has been set here.
    units_ = Radios(*this, *side, "rgUnits", " Units ", {"inch", "cm"});
    // Changing the unit redraws the edits from the stored twips and alters no length: 1440 twips
    // show as 1.00 in inches and as 2.54 in cm. idClicked follows a user's click, so Select() does
    // not set it off.
    connect(units_, &QButtonGroup::idClicked, this, [this](int) { ShowPageSettings(); });
    apply_ = Check(*side, "cbApply", "Apply to this Document");
    auto* revert = Named(new QPushButton(" &Revert to Defaults "), "RevertCMD");
    auto* current = Named(new QPushButton("Use Current Settings"), "UseCurrSettings");
    side->addWidget(revert);
    side->addWidget(current);
    connect(revert, &QPushButton::clicked, this, [this] { RevertCMDClick(); });
    connect(current, &QPushButton::clicked, this, [this] { UseCurrSettingsClick(); });
    grid->addLayout(side, 0, 2, 9, 1);
    columns->addWidget(paper);

    auto* right = new QVBoxLayout;
    printingMode_ =
        Radios(*this, *right, "rgPrintingMode", "  Printing Mode  ", {"Normal", "Alternate"});
    spellStart_ = Radios(*this, *right, "rgSpellStart", "  Start Spell Check ",
                         {" From Cursor", " From Beginning"});
    liveSpell_ = Check(*right, "cbLiveSpellCk", "Live Spell Checking");
    auto* spellSetUp = Named(new QPushButton(" Configure Spell Check "), "SpellSetUpCMD");
    connect(spellSetUp, &QPushButton::clicked, this, [this] { SpellSetUpClick(); });
    right->addWidget(spellSetUp);
    auto* defaultFont =
        Named(new QPushButton(" &Change Initial Default Font "), "ChangeDefaultFontCMD");
    connect(defaultFont, &QPushButton::clicked, this, [this] { DefaultFontClick(); });
    right->addWidget(defaultFont);
    right->addStretch();

    auto* numbers = Named(new QGroupBox("  Page Numbers  "), "gbPageNumbers");
    auto* numbersColumn = new QVBoxLayout(numbers);
    pgPrinting_ = Radios(*this, *numbersColumn, "rgPrinting", "",
                         {" &Print Page Numbers", " &Don't Print Page Numbers"});
    pgVAlign_ = Radios(*this, *numbersColumn, "rgvAlign", "", {" Top of Page", " Bottom of Page"});
    pgHAlign_ = Radios(*this, *numbersColumn, "rghAlign", "",
                       {" Center", " Left justify", " Right Justify"});
    pgLine_ = Check(*numbersColumn, "cbMakeLine", "Draw Border Line");
    // The limit of 80 characters is the same one StorePageNumbers applies when it cuts the text.
    auto textEdit = [&](const char* name, const char* caption) {
        numbersColumn->addWidget(new QLabel(caption));
        auto* edit = Named(new QLineEdit, name);
        edit->setMaxLength(80);
        numbersColumn->addWidget(edit);
        return edit;
    };
    pgBefore_ = textEdit("edPgNumBeforeText", "Text Before Number");
    pgAfter_ = textEdit("edPgNumAfterText", "Text After Number");
    // StartPage is stored in one byte, hence the maximum of 255.
    pgStart_ = Spin(*numbersColumn, "rxspStartPage", "Start on Page ", 255);
    auto* numberFont = Named(new QPushButton(" &Change Page Number Font "), "FontCMD");
    connect(numberFont, &QPushButton::clicked, this, [this] { PageNumberFontClick(); });
    numbersColumn->addWidget(numberFont);
    numbersColumn->addStretch();
    columns->addWidget(numbers);
    columns->addLayout(right);
    return page;
}

QWidget* TPrefForm::BuildEnvelopePage() {
    auto* page = new QWidget;
    page->setObjectName("EnvelopePage");
    auto* column = new QVBoxLayout(page);
    overflow_ = Check(*column, "cbOverflow", "Warn of Text Overflow");
    shiftForLogo_ = Check(*column, "cbShiftForLogo", "Shift Return Address When Using Logo");
    confirmEnvelope_ =
        Check(*column, "cbConfirmenvelopeprinting", "Confirm Before Printing Envelopes");
    envNoteClear_ = Radios(*this, *column, "rgEnvNoteClear", "  Envelope Note Operation  ",
                           {"Clear Note on Change of Address", "Clear Note on Program Startup",
                            "Always Use Last Note"});
    // The sizes group is created inside this panel and moves to the mail label page and back.
    // There is one set of buttons, so the two pages cannot show different choices.
    envelopeSizesPanel_ = Named(new QWidget, "pnlenvmetricMode");
    auto* panel = new QVBoxLayout(envelopeSizesPanel_);
    usMetric_ = Radios(*this, *panel, "rgUsMetricSizes", " Envelope and Label Sizes ",
                       {"US Sizes", "Metric Sizes"}, &sizesBox_);
    column->addWidget(envelopeSizesPanel_);
    column->addStretch();
    return page;
}

QWidget* TPrefForm::BuildMailLabelPage() {
    auto* page = new QWidget;
    page->setObjectName("MailLabelPage");
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    confirmLabel_ = Check(*left, "cbConfirmLabelPrinting", "Confirm Before Printing Labels");
    auto* headings = new QGroupBox(" Label Headings ");
    auto* headingsLayout = new QVBoxLayout(headings);
    printAddressHeading_ = Check(*headingsLayout, "cbPrintAddressHeading", "Print Address Heading");
    printReturnHeading_ =
        Check(*headingsLayout, "cbPrintReturnAddressHeading", "Print Return Address Heading");
    saveHeadings_ = Check(*headingsLayout, "cbSaveLabelHeadingSettings", "Save Settings");
    auto* editAddress = Named(new QPushButton("Edit Address Heading"), "Button2");
    auto* editReturn = Named(new QPushButton("Edit Return Address Heading"), "Button3");
    headingsLayout->addWidget(editAddress);
    headingsLayout->addWidget(editReturn);
    connect(editAddress, &QPushButton::clicked, this, [this] { EditHeadingClick(false); });
    connect(editReturn, &QPushButton::clicked, this, [this] { EditHeadingClick(true); });
    left->addWidget(headings);
    auto* centering = new QGroupBox(" Label Centering ");
    auto* centeringLayout = new QVBoxLayout(centering);
    centerHorizontally_ =
        Check(*centeringLayout, "cbCenterLabelHorizontally", "Center Label Horizontally");
    centerVertically_ =
        Check(*centeringLayout, "cbCenterLabelVertically", "Center Label Vertically");
    saveCentering_ = Check(*centeringLayout, "cbSaveLabelCenteringSettings", "Save Settings");
    left->addWidget(centering);
    smallBarcodes_ = Check(*left, "cbSmallLabelBarcodes", "Use Small Barcodes on Labels");
    labelSizesPanel_ = Named(new QWidget, "pnlLabelMetricMode");
    // PageChanged adds the sizes group through the panel's layout, so the layout has to exist even
    // while the panel is empty.
    new QVBoxLayout(labelSizesPanel_);
    left->addWidget(labelSizesPanel_);
    left->addStretch();
    columns->addLayout(left);

    QStringList items;
    // Ids 0 to 7 start with blank captions, which depend on US or metric sizes and are filled in
    // LoadControls. Id 8 is "None", stored as -1.
    for (int i = 0; i < 8; ++i) items << QString();
    items << "None";
    auto* right = new QVBoxLayout;
    defLabel_ = Radios(*this, *right, "rgDefLabel",
                       " Default  Label to use when printing from Database or Address Book Menu  "
                       "Items ",
                       items, &defLabelBox_);
    right->addStretch();
    columns->addLayout(right);
    return page;
}

// Lays out the four formats two by two, each with its choice, a read-only preview and two buttons,
// beside a column of widths. Buttons carry the format index from 0 to 3, while captions and most
// object names count from 1.
QWidget* TPrefForm::BuildAddressFormatPage() {
    auto* page = new QWidget;
    page->setObjectName("AddressFormatPage");
    formatChoice_ = new QButtonGroup(this);
    widthChoice_ = new QButtonGroup(this);
    auto* formatsBox = new QGroupBox("     Address Formats   ", page);
    auto* grid = new QGridLayout(formatsBox);
    for (int n = 0; n < 4; ++n) {
        auto* choice = new QRadioButton(QString("Format &%1").arg(n + 1), formatsBox);
        choice->setObjectName(QString("rgMemo%1").arg(n + 1));
        formatChoice_->addButton(choice, n);
        auto* memo = new QPlainTextEdit(formatsBox);
        memo->setObjectName(QString("mmoAdd%1").arg(n + 1));
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memos_[static_cast<std::size_t>(n)] = memo;
        auto* redefine = new QPushButton(" Redefine ", formatsBox);
        redefine->setObjectName(kRedefineNames[n]);
        auto* revert = new QPushButton("Revert to Default Format", formatsBox);
        revert->setObjectName(QString("Revert%1CMD").arg(n + 1));
        // Each format takes a block of three rows and two columns. Index 1 starts at row 0, column
        // 2; index 2 at row 3, column 0; index 3 at row 3, column 2.
        const int row = (n / 2) * 3;
        const int column = (n % 2) * 2;
        grid->addWidget(choice, row, column, 1, 2);
        grid->addWidget(memo, row + 1, column, 1, 2);
        grid->addWidget(redefine, row + 2, column);
        grid->addWidget(revert, row + 2, column + 1);
        connect(redefine, &QPushButton::clicked, this, [this, n] { RedefineClick(n); });
        connect(revert, &QPushButton::clicked, this, [this, n] { RevertClick(n); });
    }
    connect(formatChoice_, &QButtonGroup::idClicked, this, [this](int n) { FormatChosen(n); });

    auto* widthBox = new QGroupBox(" Width  ", page);
    widthBox->setObjectName("rgMaxAddressChars");
    auto* widths = new QVBoxLayout(widthBox);
    for (const int width : kWidths) {
        auto* item = new QRadioButton(
            width < 75 ? QString("%1 ").arg(width) : QString::number(width), widthBox);
        // The width itself is the button id, so checkedId() gives the line length directly and a
        // stored length finds its button without a table.
        widthChoice_->addButton(item, width);
        widths->addWidget(item);
    }
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(formatsBox, 1);
    pageLayout->addWidget(widthBox);
    return page;
}

QWidget* TPrefForm::BuildAddressOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName("AddressOptionsPage");
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    autoZip_ = Check(*left, "cbAutoZip", " Use Automatic Zip Code Lookup");
    refDate_ =
        Radios(*this, *left, "rgRefDate", " Update Reference Date when printing Address List ",
               {"Always Ask", "Always Update", "Never Update"});
    auto* fieldNames = Named(new QPushButton(" &Customize Fieldnames "), "CustomizeFieldNamesCMD");
    connect(fieldNames, &QPushButton::clicked, this, [this] {
        form_.RunCommand("CustomizeFieldNames1Click");
        // The previews show the fields' display names, which the command may have changed, so they
        // are drawn again when it returns.
        ShowFormats();
    });
    left->addWidget(fieldNames);
    initial_ = Check(*left, "cbInitial", " Display period after middle initial");
    comma_ = Check(*left, "cbComma", " Display a comma after city field");
    left->addStretch();
    auto* right = new QVBoxLayout;
    whenToUse_ =
        Radios(*this, *right, "rgWhenToUseAddress", " Use Current Address on Envelopes and Labels ",
               {"Always show current address", "After Address Has been clicked in list",
                "After \"Use this Address\" button clicked"});
    refDateOnEdit_ =
        Check(*right, "cbUpdateRefDateOnEdit", "Update Reference Date when Editing Address");
    blankLines_ = Radios(*this, *right, "rgPrintBlankAddressLines", " Blank Address Lines ",
                         {"Omit Blank Address Lines", "Print First Blank Address Line"});
    deliveryPoint_ = Check(*right, "cbUseDeliveryPointInBarcode", "UseDelivery Point In Barcode");
    humanReadable_ = Check(*right, "cbHumanReadable", " Display human readable bar code numbers");
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);
    return page;
}

// The buttons for fax software, user data and the fax printer run the main window's commands by
// name. The method, the cover-page box and the chosen cover sheet are read when Save Changes runs.
QWidget* TPrefForm::BuildFaxPage() {
    auto* page = new QWidget;
    page->setObjectName("FaxPage");
    auto* column = new QVBoxLayout(page);
    whichFax_ = Radios(*this, *column, "rgWhichFax",
                       " Fax Method to use from Fax Button on Document Toolbar ",
                       {"Integrated Fax Driver", "External Fax Software"});
    auto* external = Named(new QPushButton("&Select External Fax Software"), "ExternalFaxCMD");
    auto* userData = Named(new QPushButton("&Enter User Data "), "IntegratedFaxDataCMD");
    connect(external, &QPushButton::clicked, this,
            [this] { form_.RunCommand("SelectFaxDriver1Click"); });
    connect(userData, &QPushButton::clicked, this,
            [this] { form_.RunCommand("EnterDataforIntegralFaxing1Click"); });
    auto* install = Named(new QPushButton("&Install the Fax Printer"), "InstallFaxPrinterCMD");
    auto* remove = Named(new QPushButton("Remo&ve the Fax Printer"), "RemoveFaxPrinterCMD");
    connect(install, &QPushButton::clicked, this,
            [this] { form_.RunCommand("InstallFaxPrinter1Click"); });
    connect(remove, &QPushButton::clicked, this,
            [this] { form_.RunCommand("RemoveFaxPrinter1Click"); });
    column->addWidget(external);
    column->addWidget(userData);
    column->addWidget(install);
    column->addWidget(remove);
    coverPage_ = Check(*column, "cbCoverPage", "Use Cover Page");
    coverPages_ = Named(new QComboBox, "comboCoverPages");
    auto* preview = Named(new QPushButton(" Preview "), "PreviewCMD");
    connect(preview, &QPushButton::clicked, this, [this] { PreviewCMDClick(); });
    auto* chosen = new QHBoxLayout;
    chosen->addWidget(coverPages_, 1);
    chosen->addWidget(preview);
    column->addLayout(chosen);
    auto* sheets = Named(new QPushButton(" View / Edit / Create &Cover Sheets "), "CoverSheetCMD");
    connect(sheets, &QPushButton::clicked, this, [this] {
        form_.RunCommand("IntegratedFaxCoverSheetEditor1Click");
        // The editor may have added or removed cover sheets, so the list is read again.
        FillCoverPages();
    });
    column->addWidget(sheets);
    column->addStretch();
    return page;
}

QWidget* TPrefForm::BuildDirectoriesPage() {
    auto* page = new QWidget;
    page->setObjectName("DirectoriesPage");
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("These folders may be shared by several installations of "
                               "Larkspur, for example on a network drive."),
                    0, 0, 1, 2);
    constexpr const char* kNames[] = {"configurationCMD", "FilterCMD", "TemplateCMD", "LayoutCMD"};
    constexpr const char* kCaptions[] = {
        "Select a Configuration File Folder", "Select a Filter Specification File Folder",
        "Select a Document Template Folder", "Select a Layout File Folder"};
    // The loop index becomes the Folder value, so names and captions must keep the order of the
    // arrays in ChangeFolderClick and ShowFolders: configuration, filters, templates, layouts.
    for (int i = 0; i < 4; ++i) {
        auto* button = Named(new QPushButton(kCaptions[i]), kNames[i]);
        auto* shown = new QLabel;
        shown->setObjectName(QString("lblFolder%1").arg(i));
        folders_[static_cast<std::size_t>(i)] = shown;
        grid->addWidget(button, i + 1, 0);
        grid->addWidget(shown, i + 1, 1);
        connect(button, &QPushButton::clicked, this,
                [this, i] { ChangeFolderClick(static_cast<Folder>(i)); });
    }
    // The note and the buttons fill rows 0 to 4; the empty row 5 takes the spare height and keeps
    // them together at the top.
    grid->setRowStretch(5, 1);
    ShowFolders();
    return page;
}

// --- Showing and loading ---

void TPrefForm::ShowPage(const QString& page) {
    // A page is found by its caption with or without the shortcut mark. A name that matches no tab
    // opens the first page.
    int index = 0;
    for (int i = 0; i < pages_->count(); ++i)
        if (pages_->tabText(i) == page || QString(pages_->tabText(i)).remove('&') == page)
            index = i;
    pages_->setCurrentIndex(index);
    // Called directly because setCurrentIndex signals nothing when the page is already the current
    // one.
    PageChanged(index);
    // Blocks until the dialog closes. The show event it causes is what loads the controls.
    exec();
}

void TPrefForm::PageChanged(int index) {
    // An index outside the table, or a page whose context is 0, leaves the earlier help topic in
    // force.
    if (index >= 0 && index < static_cast<int>(kPageHelpContexts.size()) &&
        kPageHelpContexts[static_cast<std::size_t>(index)] != 0)
        helpContext_ = kPageHelpContexts[static_cast<std::size_t>(index)];
    // F1 opens the page's topic.
    if (helpContext_ != 0) platform::SetHelpContext(*this, helpContext_);
    // The one sizes group moves to the page that shows it.
    QWidget* panel = index == 3 ? labelSizesPanel_ : envelopeSizesPanel_;
    // Adding the group to the panel's layout also makes the panel its parent. The test on the
    // parent skips the move when the group is already there, as on a switch between two pages
    // other than the mail labels.
    if (panel != nullptr && sizesBox_ != nullptr && sizesBox_->parentWidget() != panel) {
        panel->layout()->addWidget(sizesBox_);
        // Qt hides a widget when its parent changes, so the group has to be shown again.
        sizesBox_->show();
    }
}

void TPrefForm::ShowNextPage(bool forward) {
    const int count = pages_->count();
    // Wraps at both ends. Going back adds count - 1 rather than -1 to keep the sum from turning
    // negative: with 8 pages, page 0 goes back to (0 + 7) % 8 = 7, and page 7 goes forward to 0.
    pages_->setCurrentIndex((pages_->currentIndex() + (forward ? 1 : count - 1)) % count);
}

void TPrefForm::showEvent(QShowEvent* event) {
    // Filled on showing rather than in the constructor, so a dialog object that is shown again
    // presents the globals as they are by then.
    LoadControls();
    QDialog::showEvent(event);
}

// Copies the globals and stored settings into the controls; SaveChangesCMDClick does the reverse.
// An option added to one needs its counterpart in the other, or saving would store whatever the
// control happened to hold. The page settings come last because they depend on the chosen unit and
// end by clearing pageChanged_.
void TPrefForm::LoadControls() {
    LoadAddressFormatPage();
    Select(*wordWrap_, g_.WrapTextToWindow ? 1 : 0);
    Select(*blankLines_, g_.PrintBlankAddressLines ? 1 : 0);
    Select(*hints_, g_.ShowHints ? 1 : 0);
    Select(*flatButtons_, g_.ToolBarAppearance ? 1 : 0);
    Select(*refDate_, g_.UpdateReferenceDate);
    Select(*envNoteClear_, g_.EnvelopeNoteOperation);
    Select(*whenToUse_, g_.WhenToUseCurrentAddress);
    Select(*spellStart_, g_.SpellStartingPoint ? 1 : 0);
    ShowPageNumbers();
    // A stored tab that no longer exists leaves the group without a choice, and saving then stores
    // 0, the first tab.
    Select(*tabs_, g_.StartupTab);
    Select(*usMetric_, g_.MetricMode ? 1 : 0);
    // Methods 0 and 1 have buttons. A higher value shows no choice, and saving without one stores
    // 2.
    Select(*whichFax_, g_.WhichFaxMethod <= 1 ? g_.WhichFaxMethod : -1);
    Select(*defLabel_, g_.DefaultLabelSize < 0 ? 8 : g_.DefaultLabelSize);
    // The icon location is no stored setting: the first showing picks the Desktop, and later ones
    // keep the user's choice.
    if (createWhere_->checkedId() < 0) Select(*createWhere_, 0);
    // Pairs each box with the value it shows. The last is reversed, because its box says hide
    // while the global says show.
    const std::pair<QCheckBox*, bool> checks[] = {
        {confirmSave_, g_.ConfirmSavedFile},
        {confirmPrinting_, g_.ConfirmPrinting},
        {loadLastDocument_, g_.LoadLastDocument},
        {startMaximized_, g_.StartMaximized},
        {logFax_, g_.LogFaxPrintJobs},
        {logEmail_, g_.LogEmailPrintJobs},
        {logEnvelope_, g_.LogEnvelopeJobs},
        {warnBackup_, g_.WarnForBackUpData},
        {builtInDialer_, g_.UseBuiltInPhoneDialer},
        {liveSpell_, g_.LiveSpellCheck},
        {overflow_, g_.WarnTextOverflow},
        {shiftForLogo_, g_.ShiftReturnForLogo},
        {confirmEnvelope_, g_.ConfirmEnvelopePrint},
        {confirmLabel_, g_.ConfirmLabelPrint},
        {printAddressHeading_, g_.AddressTitleOnLabels},
        {printReturnHeading_, g_.ReturnAddressTitleOnLabels},
        {saveHeadings_, g_.SaveLabelHeadingSettings},
        {centerHorizontally_, g_.CenterLabelHorizontally},
        {centerVertically_, g_.CenterLabelVertically},
        {saveCentering_, g_.SaveLabelCenteringSettings},
        {smallBarcodes_, g_.SmallBarCodeOnLabels},
        {autoZip_, g_.AutomaticZipLookup},
        {initial_, g_.PeriodAfterInitial},
        {comma_, g_.CommaAfterCity},
        {refDateOnEdit_, g_.UpdateRefDateOnEdit},
        {deliveryPoint_, g_.UseDeliveryPoint},
        {humanReadable_, g_.HumanReadableBarCode},
        {hideMode_, !g_.ShowDatabaseBookLabel},
    };
    for (const auto& [box, value] : checks) box->setChecked(value);
    // Asks the password store whether a password is needed and refreshes the global from it.
    // SaveChangesCMDClick compares the box with this value to tell a newly ticked one from a
    // password already in force.
    g_.PasswordRequired = StartupPassword(g_.PasswordFile, form_.Environment().settings).Required();
    passwordRequired_->setChecked(g_.PasswordRequired);
    FaxDataRecord fax;
    LoadFaxData(form_.Environment().settings, fax);
    coverPage_->setChecked(fax.UseCoverPage);
    maxEnvelope_->setValue(g_.MaxLogEnvelopeEntries);
    // The log limits for fax and email are held in lines, four to an entry, while the spin boxes
    // count entries: 400 lines show as 100. The division drops a remainder, so 10 lines show as 2
    // entries and are saved as 8. The envelope limit is held in entries already.
    maxFax_->setValue(g_.MaxFaxLogLines / 4);
    maxEmail_->setValue(g_.MaxEmailLogLines / 4);
    // Bit 0x80 is masked off before the test, so a mode of 0x80 shows as Normal and 0x81 as
    // Alternate.
    if (DocumentWindow* memo = form_.MemoForm())
        Select(*printingMode_, (memo->ScreenResMode() & 0x7f) != 0 ? 1 : 0);
    else
        Select(*printingMode_, 0);
    FillLabelSizeRadioGroup(*defLabelBox_, form_.Environment().envelopeLabels, g_.MetricMode);
    // The unit must be chosen before ShowPageSettings, which reads it to convert the twips.
    Select(*units_, savedUnits_);
    ReadPageSettings();
    ShowPageSettings();
    // Cleared last, so that changes count from the values just loaded.
    pageChanged_ = false;
}

void TPrefForm::ReadPageNumbers() {
    // Starts again from the record's defaults, so nothing chosen earlier in the dialog survives.
    // If loading throws, the message is shown and the dialog still has a usable record.
    pageNumbers_ = letters::TPgNumInfo{};
    Guarded([this] { letters::LoadPageNumberInfo(form_.Environment().settings, pageNumbers_); });
}

void TPrefForm::ReadDefaultFont() {
    // The built-in start-up font is set first and is also passed in as the starting value. If the
    // read throws, the assignment does not take place and that font stays.
    defaultFont_ = letters::DefaultStartupFont();
    Guarded([this] {
        defaultFont_ = letters::ReadFontSettings(form_.Environment().settings, defaultFont_,
                                                 letters::kStartupFontSection);
    });
}

void TPrefForm::ShowPageNumbers() {
    // Button 0 means print, so the flag and the id run opposite ways; StorePageNumbers turns them
    // back.
    Select(*pgPrinting_, pageNumbers_.PrintPageNumbers ? 0 : 1);
    Select(*pgVAlign_, pageNumbers_.Where == letters::TPgNumInfo::Top ? 0 : 1);
    // The group has ids 0 to 2, so a larger stored alignment is shown as the last one.
    Select(*pgHAlign_, std::min<int>(pageNumbers_.Align, 2));
    pgLine_->setChecked(pageNumbers_.DrawLine);
    pgBefore_->setText(QString::fromStdString(pageNumbers_.TextBefore));
    pgAfter_->setText(QString::fromStdString(pageNumbers_.TextAfter));
    pgStart_->setValue(pageNumbers_.StartPage);
}

// Moves the page-number controls into the working record. The font is not read here, because
// PageNumberFontClick puts it into the same record when it is chosen.
void TPrefForm::StorePageNumbers() {
    pageNumbers_.PrintPageNumbers = pgPrinting_->checkedId() == 0;
    pageNumbers_.Where =
        pgVAlign_->checkedId() == 0 ? letters::TPgNumInfo::Top : letters::TPgNumInfo::Bottom;
    // checkedId() is -1 when nothing is checked; raising it to 0 keeps the cast to a byte from
    // turning it into 255.
    pageNumbers_.Align = static_cast<std::uint8_t>(std::max(0, pgHAlign_->checkedId()));
    pageNumbers_.DrawLine = pgLine_->isChecked();
    pageNumbers_.TextBefore = pgBefore_->text().left(80).toStdString();
    pageNumbers_.TextAfter = pgAfter_->text().left(80).toStdString();
    pageNumbers_.StartPage = static_cast<std::uint8_t>(pgStart_->value());
}

void TPrefForm::SpellSetUpClick() {
    // The file name is joined straight to ProgramDir, so that folder must end with a separator.
    TSpellSetupForm setup(g_.ProgramDir + kSpellSettingsFile, kSpellSettingsKey,
                          std::string(kDictionaryFolder), this);
    if (setup.exec() != QDialog::Accepted) return;
    // An open document window is told at once, without waiting for Save Changes, and gets the
    // live-checking state from the globals rather than from the box on this page.
    if (DocumentWindow* memo = form_.MemoForm())
        memo->ConfigureSpellChecker(g_.ProgramDir + kSpellSettingsFile, kSpellSettingsKey,
                                    g_.LiveSpellCheck);
}

void TPrefForm::PageNumberFontClick() {
    QFont font(QString::fromStdString(pageNumbers_.FontName), pageNumbers_.FontSize);
    font.setBold(pageNumbers_.FontBold);
    font.setItalic(pageNumbers_.FontItalic);
    if (!ChooseFont(*this, font)) return;
    // The choice stays in the working record: Save Changes writes it and Cancel reads the stored
    // one again. Of the family name, the first 20 characters are kept.
    pageNumbers_.FontName = font.family().left(20).toStdString();
    pageNumbers_.FontSize = PointSize(font, pageNumbers_.FontSize);
    pageNumbers_.FontBold = font.bold();
    pageNumbers_.FontItalic = font.italic();
}

void TPrefForm::DefaultFontClick() {
    // The font dialog opens on the stored font. What is accepted stays in defaultFont_ until Save
    // Changes writes it.
    ReadDefaultFont();
    QFont font(QString::fromStdString(defaultFont_.Name), defaultFont_.Size);
    font.setBold(defaultFont_.Bold);
    font.setItalic(defaultFont_.Italic);
    font.setStrikeOut(defaultFont_.StrikeOut);
    font.setUnderline(defaultFont_.Underline);
    if (!ChooseFont(*this, font)) return;
    defaultFont_.Name = font.family().left(40).toStdString();
    defaultFont_.Size = PointSize(font, defaultFont_.Size);
    defaultFont_.Bold = font.bold();
    defaultFont_.Italic = font.italic();
    defaultFont_.StrikeOut = font.strikeOut();
    defaultFont_.Underline = font.underline();
}

void TPrefForm::ReadPageSettings() {
    // With a document the lengths come from it; without one they come from the stored defaults.
    if (memo_ != nullptr)
        ReadDocumentPageSettings(*memo_, page_);
    else
        GetIniPaperMargins(form_.Environment().settings, page_);
}

void TPrefForm::ShowPageSettings() {
    // Tells the edits' handlers that these values come from page_, so they neither write them back
    // nor mark the page as changed.
    loading_ = true;
    const double perUnit = units_->checkedId() == 1 ? kTwipsPerCm : kTwipsPerInch;
    for (int i = 0; i < 9; ++i)
        lengths_[static_cast<std::size_t>(i)]->setValue(PageLength(page_, i) / perUnit);
    loading_ = false;
}

void TPrefForm::PreviewCMDClick() {
    if (coverPages_->currentIndex() < 0) return;
    // The cover-page editor opens on the file its command's item names.
    QAction file;
    // The folder and the name are joined as they stand, so FaxBooksDir must end with a separator.
    // The action lives on the stack and is valid until the command returns.
    file.setData(QString::fromStdString(g_.FaxBooksDir) + coverPages_->currentText());
    form_.RunCommand("IntegratedFaxCoverSheetEditor1Click", &file);
    FillCoverPages();
}

void TPrefForm::FillCoverPages() {
    // Without a fax folder the list is empty. Otherwise the stored cover sheet is chosen by its
    // file name, then the first sheet if that one is not listed; -1 marks an empty list.
    QStringList names;
    if (!g_.FaxBooksDir.empty())
        ListFilesByMask(names, QString::fromStdString(g_.FaxBooksDir), "*.cvr", true);
    coverPages_->clear();
    coverPages_->addItems(names);
    const QString chosen = QFileInfo(QString::fromStdString(g_.CoverSheetFileName)).fileName();
    const int index = coverPages_->findText(chosen);
    coverPages_->setCurrentIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
}

void TPrefForm::ShowFolders() {
    // The order is that of the Folder values and of the labels made in BuildDirectoriesPage.
    const std::string* folders[] = {&g_.ConfigDir, &g_.FiltersDir, &g_.TemplateDir, &g_.LayoutsDir};
    for (std::size_t i = 0; i < 4; ++i)
        if (folders_[i] != nullptr) folders_[i]->setText(QString::fromStdString(*folders[i]));
}

// Makes the preview of one format: a line of text for each format line, with the fields' display
// names in place of their stored names. Empty fields are skipped, and so is a line left without
// fields. Three fields of which the second is empty give the first and third joined by " / ".
QString TPrefForm::FormatText(int format) const {
    QStringList lines;
    for (const addresses::TAddressFormatLine& line : formats_.Format(format).Lines) {
        QStringList fields;
        for (const std::string& field : line)
            if (!field.empty()) fields << QString::fromStdString(names_.GetDisplayName(field));
        if (!fields.isEmpty()) lines << fields.join(" / ");
    }
    return lines.join('\n');
}

void TPrefForm::ShowFormats() {
    for (int n = 0; n < 4; ++n) memos_[static_cast<std::size_t>(n)]->setPlainText(FormatText(n));
}

// Each activation shows the table's current format checked, its memo alone enabled, and its
// width.
void TPrefForm::LoadAddressFormatPage() {
    FormatChosen(formats_.CurrentFormat());
    // A length that is not among kWidths has no button, so the width group is then left as it is.
    if (QAbstractButton* width = widthChoice_->button(formats_.Current().MaxLineLength))
        width->setChecked(true);
}

// --- Immediate buttons ---

void TPrefForm::FormatChosen(int format) {
    if (QAbstractButton* choice = formatChoice_->button(format)) choice->setChecked(true);
    for (int n = 0; n < 4; ++n) memos_[static_cast<std::size_t>(n)]->setEnabled(n == format);
    // Takes effect in the shared table at once, and Button1Click puts the earlier format back. The
    // width buttons do not follow the choice: the width checked when saving goes to the format
    // chosen then.
    formats_.SetCurrentFormat(format);
}

void TPrefForm::RedefineClick(int format) {
    addresses::TUserDefineForm editor(formats_, names_, *formatShell_, this);
    // The editor counts formats from 1, the table from 0.
    editor.FormatNo = format + 1;
    // Keeps the sample between 3 and 8 lines: a stored count of 0 opens with 3, a count of 10 with
    // 8.
    editor.SetLineCount(std::clamp<int>(formats_.Format(format).SampleLineCount, 3, 8));
    if (editor.exec() != QDialog::Accepted) return;
    // The editor works on its own copy, which replaces the table's format only on acceptance. The
    // file is written later, in step 11 of Save Changes.
    formats_.Format(format) = editor.FormatCopy;
    ShowFormats();
}

void TPrefForm::RevertClick(int format) {
    formats_.ResetFormat(format);
    ShowFormats();
    // Unlike a redefinition, a revert goes to the file at once. If the write fails, the message is
    // shown and the format in memory stays reset.
    Guarded([this] { formats_.SaveToFile(); });
}

void TPrefForm::RevertCMDClick() {
    // A newly made record carries the default lengths. The unit is selected before the edits are
    // filled, because the conversion depends on it.
    page_ = PageSettingsRecord{};
    Select(*units_, savedUnits_);
    ShowPageSettings();
    // Set by hand, since the edits' handlers keep quiet while ShowPageSettings fills them. Without
    // it Save Changes would skip the new lengths.
    pageChanged_ = true;
}

void TPrefForm::UseCurrSettingsClick() {
    ReadPageSettings();
    Select(*units_, savedUnits_);
    ShowPageSettings();
    // Marks the lengths as changed even if they equal the stored ones, so that Save Changes writes
    // the document's settings as the defaults.
    pageChanged_ = true;
}

void TPrefForm::CreateIconClick() {
    const QString target = QString::fromStdString(form_.Environment().programFile);
    // The shortcut is named after the program file without its last extension. RemoveIconClick
    // derives the name in the same way, and the two must agree for an icon made here to be found
    // again.
    const QString name = QFileInfo(target).completeBaseName();
    bool made = false;
    switch (createWhere_->checkedId()) {
        case 0:
            made = CreateDesktopShortcut(name, target);
            Say(made ? "Icon created on the Desktop" : "Error creating icon");
            return;
        case 1:
            made = CreateStartMenuShortcut(name, target);
            Say(made ? "Icon created in the Start Menu" : "Error creating icon");
            return;
        case 2: {
            const std::string question = "If you put a shortcut in the Startup Folder, " +
                                         QFileInfo(target).fileName().toStdString() +
                                         " will be run " + "each time you boot your computer." +
                                         "\r\n\r\n" + "Is this what you want?";
            // An icon in this place starts the program with the computer, so it is made only after
            // an OK.
            if (form_.Environment().dialogs.ShowMessage(
                    {MessageKind::Confirmation, Buttons::OkCancel, question}) != DialogResult::Ok)
                return;
            made = CreateStartupShortcut(name, target);
            Say(made ? "Icon created in the Startup folder" : "Error creating icon");
            return;
        }
        default:
            return;
    }
}

void TPrefForm::RemoveIconClick() {
    const QString name =
        QFileInfo(QString::fromStdString(form_.Environment().programFile)).completeBaseName();
    switch (createWhere_->checkedId()) {
        case 0:
            Say(DeleteDesktopShortcut(name) ? "Icon removed from the Desktop"
                                            : "Error removing icon");
            return;
        case 1:
            Say(DeleteStartMenuShortcut(name) ? "Icon removed from the Start Menu"
                                              : "Error removing icon");
            return;
        case 2:
            Say(DeleteStartupShortcut(name) ? "Icon removed from the Startup folder"
                                            : "Error removing icon");
            return;
        default:
            return;
    }
}

void TPrefForm::EditHeadingClick(bool returnAddress) {
    const char* caption = returnAddress ? "Edit Return Address Heading" : "Edit Address Heading";
    // A reference into the globals, so an accepted heading is in use at once. It is also written
    // at once, so Cancel on the preferences does not bring the old one back.
    std::string& heading = returnAddress ? g_.ReturnAddressHeading : g_.AddressHeading;
    bool ok = false;
    const QString answer = QInputDialog::getText(this, caption, caption, QLineEdit::Normal,
                                                 QString::fromStdString(heading), &ok);
    if (ok) heading = answer.toStdString();
    Guarded([this] { SetIniLabelHeadings(form_.Environment().settings, g_); });
}

void TPrefForm::CharsetClick() {
    RunCharsetChooser(form_, this);
}

void TPrefForm::ColorSchemeClick() {
    form_.RunCommand("ColorScheme1Click");
}

// Changes one of the four shared folders in a fixed order: choose, confirm, ask whether to move
// the files, store the new location, then move. Leaving before the location is stored changes
// nothing. The change stands apart from Save Changes and is not undone by Cancel.
void TPrefForm::ChangeFolderClick(Folder folder) {
    std::string* const variables[] = {&g_.ConfigDir, &g_.FiltersDir, &g_.TemplateDir,
                                      &g_.LayoutsDir};
    constexpr const char* kLines[] = {
        "Your configuration files will now be accessed in  ",
        "Your filter specification files will now be accessed in  ",
        "Your document template files will now be accessed in  ",
        "Your envelope and label layout files will now be accessed in  "};
    const auto index = static_cast<std::size_t>(folder);
    std::string& variable = *variables[index];
    platform::Dialogs& dialogs = form_.Environment().dialogs;
    const std::optional<std::string> chosen =
        dialogs.ChooseFolder({"Select Folder", "", variable, ""});
    if (!chosen || chosen->empty()) return;
    const QString oldFolder = QString::fromStdString(platform::WithTrailingSlash(variable));
    const QString newFolder = QString::fromStdString(platform::WithTrailingSlash(*chosen));
    // canonicalPath resolves links and dots, so two spellings of one existing folder match. The
    // comparison of the text also catches names that differ only in case.
    if (QDir(oldFolder).canonicalPath() == QDir(newFolder).canonicalPath() ||
        oldFolder.compare(newFolder, Qt::CaseInsensitive) == 0) {
        Say(chosen->c_str() + std::string(" is already being used"));
        return;
    }
    if (dialogs.ShowMessage({MessageKind::Confirmation, Buttons::OkCancel,
                             kLines[index] + *chosen + "  unless you press the Cancel button." +
                                 "\r\n\r\n"}) != DialogResult::Ok)
        return;
    // Yes moves the files after the switch, No switches and leaves them where they are, and Cancel
    // gives up the change.
    const DialogResult move = dialogs.ShowMessage(
        {MessageKind::Confirmation, Buttons::YesNoCancel,
         "Do you want to move all existing files in\r\n" + oldFolder.toStdString() + "\r\n" +
             "to:" + "\r\n" + newFolder.toStdString() + "?" + "\r\n\r\n"});
    // At "Cancel folder change?" both answers leave the folder as it was.
    if (move == DialogResult::Cancel) {
        dialogs.ShowMessage({MessageKind::Warning, Buttons::YesNo, "Cancel folder change?"});
        return;
    }
    const std::string previous = variable;
    // The new folder goes into the globals first because WriteConfigDirLoc works from them. If it
    // throws, the old folder is put back, so memory does not name a folder that was not stored.
    // Files are moved only after this has succeeded.
    variable = newFolder.toStdString();
    try {
        WriteConfigDirLoc(g_);
    } catch (const std::exception& e) {
        variable = previous;
        Say(e.what());
        return;
    }
    if (move == DialogResult::Yes) {
        // Files already in the new folder are never replaced: those of the same name stay
        // behind, and the user is told which.
        QStringList notMoved;
        MoveFolderFiles(oldFolder, newFolder,
                        QString::fromStdString(form_.Environment().programFile), &notMoved);
        if (!notMoved.isEmpty())
            Say("These files were left in " + oldFolder.toStdString() +
                " because the new folder already has files of the same names or they could not "
                "be moved:\r\n\r\n" +
                notMoved.join("\r\n").toStdString());
    }
    ShowFolders();
}

// --- Save Changes and Cancel ---

void TPrefForm::SaveChangesCMDClick() {
    const SettingsFile& settings = form_.Environment().settings;
    platform::Dialogs& dialogs = form_.Environment().dialogs;
    // Each setting is written under its own guard: a failed write shows its message and the steps
    // after it still run.
    auto write = [&](SettingKey::Member member) {
        Guarded([&] { WriteSetting(settings, g_, member); });
    };

    // 1. The start-up password.
    StartupPassword password(g_.PasswordFile, settings);
    // A password is asked for only when the box is newly ticked. With one already in force and the
    // box still ticked, neither branch runs and the password stays.
    if (passwordRequired_->isChecked() && !g_.PasswordRequired) {
        if (dialogs.ShowMessage(
                {MessageKind::Warning, Buttons::YesCancel,
                 "You have checked the \"Password Required\" checkbox.\r\nThis will mean you "
                 "have to use a password in the future to start Larkspur.\r\n\r\nDo you want to "
                 "enter a password to use now?"}) == DialogResult::Yes) {
            TPassForm entry(password, dialogs, this);
            entry.exec();
            // The entry form may have been cancelled, so the store is asked again instead of
            // taking the form's closing as success.
            g_.PasswordRequired = password.Required();
            if (!g_.PasswordRequired) Say("password not set");
        }
    } else if (!passwordRequired_->isChecked()) {
        Guarded([&] { password.Remove(); });
        g_.PasswordRequired = false;
    }
    // 2. Envelope and label sizes.
    if ((usMetric_->checkedId() == 1) != g_.MetricMode)
        form_.RunCommand(usMetric_->checkedId() == 1 ? "MetricSizes1Click" : "USASizes1Click");
    // 3. Page numbers, hints and the word-wrap key.
    StorePageNumbers();
    g_.ShowHints = hints_->checkedId() == 1;
    // Passes the choice on for use in this run; the write below keeps it for the next.
    HintWrapper::SetShowHints(g_.ShowHints);
    write(&Globals::ShowHints);
    // Writes the value still in force. The radio buttons' choice is taken in step 19, which writes
    // again if it differs.
    write(&Globals::WrapTextToWindow);
    Guarded([&] { letters::SavePageNumberInfo(settings, pageNumbers_); });
    // 4. The initial-address font while it has a name, and the default document font.
    if (memo_ != nullptr && !memo_->InitialAddressFont().Name.empty())
        Guarded([&] {
            letters::WriteFontSettings(settings, memo_->InitialAddressFont(),
                                       letters::kInitialAddressSection);
        });
    Guarded(
        [&] { letters::WriteFontSettings(settings, defaultFont_, letters::kStartupFontSection); });
    // 5. The dialog closes; the remaining steps still run.
    accept();
    // 6. Written when changed.
    auto changed = [&](bool Globals::*member, bool value) {
        // The comparison is with the global, so the new value must not be assigned before this is
        // called, or the write would be skipped.
        if (g_.*member == value) return;
        g_.*member = value;
        write(member);
    };
    changed(&Globals::ConfirmPrinting, confirmPrinting_->isChecked());
    FaxDataRecord fax;
    // Read again from the settings before one flag is changed, so the other fax data goes back as
    // it was stored.
    LoadFaxData(settings, fax);
    if (fax.UseCoverPage != coverPage_->isChecked()) {
        fax.UseCoverPage = coverPage_->isChecked();
        Guarded([&] { SetIniFaxData(settings, fax); });
    }
    changed(&Globals::ConfirmSavedFile, confirmSave_->isChecked());
    changed(&Globals::SpellStartingPoint, spellStart_->checkedId() == 1);
    // The old value is kept because changed() overwrites the global; comparing the two shows
    // whether an open document's spell checker has to be set up again.
    const bool live = g_.LiveSpellCheck;
    changed(&Globals::LiveSpellCheck, liveSpell_->isChecked());
    if (live != g_.LiveSpellCheck)
        if (DocumentWindow* memo = form_.MemoForm())
            memo->ConfigureSpellChecker(g_.ProgramDir + kSpellSettingsFile, kSpellSettingsKey,
                                        g_.LiveSpellCheck);
    // Noted before the change for the same reason: the toolbars are set up again only when their
    // look really differs.
    const bool flat = g_.ToolBarAppearance;
    changed(&Globals::ToolBarAppearance, flatButtons_->checkedId() == 1);
    if (flat != g_.ToolBarAppearance) {
        if (DocumentWindow* memo = form_.MemoForm()) memo->SetFlatButtons(g_.ToolBarAppearance);
        form_.SetupDatabaseToolbar();
        form_.SetupAddressBookToolbar();
        form_.SetupEnvelopeToolbar();
    }
    // 7. The unit, kept as the default only when the user says so.
    const int units = units_->checkedId();
    // Compared with the unit read at construction, so the question comes up only after a switch.
    if (units != savedUnits_) {
        page_.MeasurementUnits = static_cast<std::uint8_t>(units);
        const std::string caption = units == 1 ? "cm" : "inch";
        if (dialogs.ShowMessage(
                {MessageKind::Information, Buttons::YesNo,
                 "Do you want  " + caption + "  to be always used as the unit of measure?"}) ==
            DialogResult::Yes)
            Guarded([&] { SetIniPaperMargins(settings, page_); });
    }
    // 8. The paper settings, and the document's when asked.
    if (pageChanged_) {
        page_.MeasurementUnits = static_cast<std::uint8_t>(units);
        Guarded([&] { SetIniPaperMargins(settings, page_); });
        // The defaults are stored first. The open document is changed only when there is one and
        // the box asks for it.
        if (apply_->isChecked() && memo_ != nullptr) ApplyPageSettingsToDocument(*memo_, page_);
    }
    // 9. The mode banner.
    if (hideMode_->isChecked() == g_.ShowDatabaseBookLabel) {
        // The box says hide and the global says show, so equal values mean a change: a ticked box
        // with the banner shown has to hide it.
        g_.ShowDatabaseBookLabel = !hideMode_->isChecked();
        if (auto* banner = form_.findChild<QWidget*>("lblMode"))
            banner->setVisible(g_.ShowDatabaseBookLabel);
        Guarded([&] { SetIniShowDatabase_BookLabel(settings, g_); });
        // Follows the change of visibility, so the main window is laid out with the banner already
        // shown or hidden.
        form_.FormResize();
    }
    // 10. Envelope, label and address options.
    g_.WarnTextOverflow = overflow_->isChecked();
    write(&Globals::WarnTextOverflow);
    g_.ConfirmEnvelopePrint = confirmEnvelope_->isChecked();
    write(&Globals::ConfirmEnvelopePrint);
    g_.ConfirmLabelPrint = confirmLabel_->isChecked();
    write(&Globals::ConfirmLabelPrint);
    g_.ShiftReturnForLogo = shiftForLogo_->isChecked();
    write(&Globals::ShiftReturnForLogo);
    g_.AutomaticZipLookup = autoZip_->isChecked();
    write(&Globals::AutomaticZipLookup);
    g_.LoadLastDocument = loadLastDocument_->isChecked();
    write(&Globals::LoadLastDocument);
    // 11. The address format.
    const int format = std::max(0, formatChoice_->checkedId());
    formats_.SetCurrentFormat(format);
    // The ids are widths, so a positive id is a real choice; -1 means none is checked, and the
    // format then keeps its length.
    if (widthChoice_->checkedId() > 0)
        formats_.Format(format).MaxLineLength = widthChoice_->checkedId();
    g_.AddressActiveFormat = static_cast<std::uint8_t>(format);
    write(&Globals::AddressActiveFormat);
    Guarded([&] { formats_.SaveToFile(); });
    // Runs after the format and width are in place, so the envelope page reloads with the new
    // ones, and only if the main window has that command.
    if (form_.HasCommand("EnvelopePageLoad")) form_.RunCommand("EnvelopePageLoad");
    // 12. More options.
    g_.UpdateReferenceDate = static_cast<std::uint8_t>(std::max(0, refDate_->checkedId()));
    changed(&Globals::UpdateRefDateOnEdit, refDateOnEdit_->isChecked());
    g_.EnvelopeNoteOperation = static_cast<std::uint8_t>(std::max(0, envNoteClear_->checkedId()));
    write(&Globals::EnvelopeNoteOperation);
    g_.WhenToUseCurrentAddress = static_cast<std::uint8_t>(std::max(0, whenToUse_->checkedId()));
    write(&Globals::WhenToUseCurrentAddress);
    write(&Globals::UpdateReferenceDate);
    g_.StartupTab = std::max(0, tabs_->checkedId());
    write(&Globals::StartupTab);
    g_.CommaAfterCity = comma_->isChecked();
    changed(&Globals::WarnForBackUpData, warnBackup_->isChecked());
    g_.PeriodAfterInitial = initial_->isChecked();
    g_.HumanReadableBarCode = humanReadable_->isChecked();
    g_.StartMaximized = startMaximized_->isChecked();
    write(&Globals::StartMaximized);
    // Has to follow the assignments of the comma, the period and the readable bar-code numbers,
    // which have no write of their own here.
    Guarded([&] { SetIniAddressOptions(settings, g_); });
    changed(&Globals::UseDeliveryPoint, deliveryPoint_->isChecked());
    changed(&Globals::UseBuiltInPhoneDialer, builtInDialer_->isChecked());
    changed(&Globals::SmallBarCodeOnLabels, smallBarcodes_->isChecked());
    // 13. Logs.
    g_.LogEnvelopeJobs = logEnvelope_->isChecked();
    g_.LogFaxPrintJobs = logFax_->isChecked();
    g_.LogEmailPrintJobs = logEmail_->isChecked();
    // Back from entries to lines, four to an entry: 100 entries are stored as 400 lines.
    // LoadControls divides by the same 4.
    g_.MaxEmailLogLines = maxEmail_->value() * 4;
    g_.MaxFaxLogLines = maxFax_->value() * 4;
    g_.MaxLogEnvelopeEntries = maxEnvelope_->value();
    // The list mixes pointers to bool and int members, which are different types; wrapping each in
    // SettingKey::Member lets one loop write them.
    for (const SettingKey::Member member : {SettingKey::Member(&Globals::LogEnvelopeJobs),
                                            SettingKey::Member(&Globals::LogFaxPrintJobs),
                                            SettingKey::Member(&Globals::LogEmailPrintJobs),
                                            SettingKey::Member(&Globals::MaxEmailLogLines),
                                            SettingKey::Member(&Globals::MaxFaxLogLines),
                                            SettingKey::Member(&Globals::MaxLogEnvelopeEntries)})
        write(member);
    // 14. Labels.
    g_.AddressTitleOnLabels = printAddressHeading_->isChecked();
    g_.ReturnAddressTitleOnLabels = printReturnHeading_->isChecked();
    Guarded([&] { SetIniLabelHeadings(settings, g_); });
    g_.SaveLabelHeadingSettings = saveHeadings_->isChecked();
    write(&Globals::SaveLabelHeadingSettings);
    g_.CenterLabelHorizontally = centerHorizontally_->isChecked();
    g_.CenterLabelVertically = centerVertically_->isChecked();
    g_.SaveLabelCenteringSettings = saveCentering_->isChecked();
    // Called after the three centering flags are set, since it is handed the globals that hold
    // them.
    Guarded([&] { SetIniLabelCentering(settings, g_); });
    // 15. The default label.
    const int label = defLabel_->checkedId() == 8 ? -1 : defLabel_->checkedId();
    // With nothing checked, checkedId() is -1, which is also the value for "None". The first test
    // keeps an empty group from being stored as that choice.
    if (defLabel_->checkedId() >= 0 && label != g_.DefaultLabelSize) {
        g_.DefaultLabelSize = label;
        Guarded([&] { SetIniDefaultLabelSize(settings, g_); });
    }
    // 16. The fax method: 2 when none is chosen.
    const int method = whichFax_->checkedId() < 0 ? 2 : whichFax_->checkedId();
    if (method != g_.WhichFaxMethod) {
        g_.WhichFaxMethod = static_cast<std::uint8_t>(method);
        Guarded([&] { SetIniWhichFaxMethod(settings, g_); });
    }
    // 17. The cover page, only when its file is there.
    if (coverPages_->currentIndex() >= 0) {
        const QString cover = QString::fromStdString(g_.FaxBooksDir) + coverPages_->currentText();
        // The full path is compared, so the same file name in a different fax folder counts as a
        // new cover sheet.
        if (QFileInfo::exists(cover) && cover.toStdString() != g_.CoverSheetFileName) {
            g_.CoverSheetFileName = cover.toStdString();
            Guarded([&] { SetIniCoverSheetFileName(settings, g_); });
        }
    }
    // 18. The printing mode.
    if (DocumentWindow* memo = form_.MemoForm()) {
        const int mode = printingMode_->checkedId() == 1 ? 1 : 0;
        // The mode is set on the document window and then stored. Without such a window neither
        // happens, whatever the buttons show.
        memo->SetScreenResMode(mode);
        Guarded([&] { SetIniPrintingMode(settings, mode); });
    }
    // 19. Word wrap.
    changed(&Globals::WrapTextToWindow, wordWrap_->checkedId() == 1);
    // 20. Blank address lines.
    changed(&Globals::PrintBlankAddressLines, blankLines_->checkedId() == 1);
}

void TPrefForm::Button1Click() {
    // Reads the stored page numbers and start-up font again, so choices made in the dialog do not
    // linger in the working copies if the object is shown once more.
    ReadPageNumbers();
    ReadDefaultFont();
    formats_.SetCurrentFormat(savedFormat_);
    formats_.Format(savedFormat_).MaxLineLength = savedWidth_;
    reject();
}

// Runs one action and turns a standard exception into an error message, after which the caller
// goes on. An exception of another type passes through. Callers that must know about a failure,
// such as ChangeFolderClick, catch it themselves.
void TPrefForm::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        form_.Environment().dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, e.what()});
    }
}

void TPrefForm::Say(const std::string& text) {
    form_.Environment().dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

}  // namespace lks::shell
