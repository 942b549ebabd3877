// The table engine headers go before Qt's, whose "slots" keyword they would meet.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include "addresses/forms/rec_vu_form.h"

#include "addresses/address_lines.h"
#include "addresses/field_names.h"
#include "addresses/forms/auto_zip_form.h"
#include "addresses/forms/edit_notes_form.h"
#include "addresses/forms/note_find_dialog.h"
#include "addresses/forms/web_zip_form.h"
#include "addresses/pick_lists.h"
#include "addresses/zip_module.h"
#include "dataset/data_source.h"
#include "dataset/qt/data_widget_binder.h"
#include "platform/dialogs.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <filesystem>

namespace lks::addresses {

namespace {

// UpdateCaption gives this to ShortenPathText for the path alone; the record count and the words
// after it come on top.
constexpr int kCaptionPathLength = 50;
constexpr int kTabHeight = 30;

// Forces the letter case of what is typed into an edit.
class TCharCaseValidator : public QValidator {
  public:
    // The parent is the edit that uses the validator, so a validator still in place is freed
    // together with its edit.
    TCharCaseValidator(QObject* parent, TEntryCharCase charCase)
        : QValidator(parent), charCase_(charCase) {}

    // Qt lets a validator rewrite the text it checks, and the edit takes over the result. This one
    // therefore converts instead of refusing: with Upper, "McKay" becomes "MCKAY", and the answer
    // is Acceptable for whatever comes in. Pasted text passes through here as well as single keys.
    State validate(QString& input, int& /*pos*/) const override {
        if (charCase_ == TEntryCharCase::Upper) input = input.toUpper();
        if (charCase_ == TEntryCharCase::Lower) input = input.toLower();
        return Acceptable;
    }

  private:
    TEntryCharCase charCase_;
};

// Upper case of ASCII letters only, as the note search compares.
QString PlainUpperCase(const QString& text) {
    // One character is replaced by one character, so the length stays the same and a position
    // found in the result is valid in the original text. FindDialog1Find depends on that. For
    // example 'b' is 98, and 98 - 97 + 65 gives 66, 'B'; an accented letter stays as it is.
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

// Qt reports the main key as Key_Return and the keypad key as Key_Enter; both count.
bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

void SetName(QObject* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
}

}  // namespace

// The order of the steps matters. The pages must exist before the colours, labels and case rules
// are applied to their controls, and the menu items before ApplyCharCase reads them.
TRecVuForm::TRecVuForm(TDBIDM& module, TRecVuShell& shell, QWidget* parent)
    : QDialog(parent),
      table_(module.tblAddress()),
      dbi_(module.AddDbi()),
      shell_(shell),
      source_(std::make_unique<dataset::TDataSource>(&table_)) {
    setObjectName(QStringLiteral("RecVuForm"));
    // Made before the pages, because AddDateEdit and BuildNotePage bind their controls while they
    // build them.
    binder_ = new dataset::DataWidgetBinder(*source_, this);
    connect(binder_, &dataset::DataWidgetBinder::errorOccurred, this, [this](const QString& m) {
        shell_.Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, m.toStdString()});
    });

    auto* topPanel = new QWidget(this);
    BuildTopPanel(topPanel);
    pages_ = new QTabWidget(this);
    SetName(pages_, "PageControl1");
    addressPage_ = BuildAddressPage();
    phonePage_ = BuildPhonePage();
    notePage_ = BuildNotePage();
    pages_->addTab(addressPage_, QStringLiteral(" Name - &Address  "));
    pages_->addTab(phonePage_, QStringLiteral("  &Phone - Fax - Email  "));
    pages_->addTab(notePage_, QStringLiteral("      &Notes      "));

    warningPanel_ = new QLabel(this);
    SetName(warningPanel_, "pnlWarning");
    warningPanel_->setAlignment(Qt::AlignCenter);
    warningPanel_->setFrameShape(QFrame::Panel);
    warningPanel_->setAutoFillBackground(true);
    warningPanel_->hide();
    // The notice works on the warning label, so the label has to be made first.
    notice_ = std::make_unique<TPanelNotice>(warningPanel_);

    auto* bottomPanel = new QWidget(this);
    auto* saveExit = new QPushButton(QStringLiteral(" Sa&ve && Exit"), bottomPanel);
    SetName(saveExit, "SaveExitCMD");
    auto* save = new QPushButton(QStringLiteral(" &Save "), bottomPanel);
    SetName(save, "SaveCMD");
    auto* cancel = new QPushButton(QStringLiteral(" &Close "), bottomPanel);
    SetName(cancel, "CancelCMD");
    auto* bottom = new QHBoxLayout(bottomPanel);
    bottom->addWidget(saveExit);
    bottom->addWidget(save);
    bottom->addStretch();
    bottom->addWidget(cancel);
    // Without this a dialog button could react to Enter, which this form uses to step from field
    // to field.
    for (QPushButton* b : {saveExit, save, cancel}) b->setAutoDefault(false);
    connect(saveExit, &QPushButton::clicked, this, [this] { SaveExitCMDClick(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(topPanel);
    layout->addWidget(pages_, 1);
    layout->addWidget(warningPanel_);
    layout->addWidget(bottomPanel);
    BuildMenus();
    // BuildMenus hands nothing back, so the bar is fetched by its object name; the two names must
    // stay equal.
    layout->setMenuBar(findChild<QMenuBar*>(QStringLiteral("MainMenu1")));

    // FormCreate.
    ApplyColors();
    shell_.RestoreFormPlacement(*this);
    // Checking an item from code emits toggled but not triggered, so the menu handlers stay quiet
    // and the setting just read is not stored again.
    const TEntryCharCase charCase = shell_.EntryEditsCharCase();
    (charCase == TEntryCharCase::Upper   ? upperCaseItem_
     : charCase == TEntryCharCase::Lower ? lowerCaseItem_
                                         : anyCaseItem_)
        ->setChecked(true);
    // Reads the checked menu item, so it has to follow the lines above, and it needs the edits
    // made by the page builders.
    ApplyCharCase();
    pages_->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { height: %1px; }").arg(kTabHeight));
    pages_->setCurrentWidget(addressPage_);
    // HandleEnter tests the same condition, so without zip data neither the button nor Enter in
    // the ZIP edit starts a lookup.
    autoZipButton_->setVisible(shell_.ZipDataPresent());
    CopyItems(categoryBox_, shell_.CategoryItems());
    UpdateCaption();
    CopyItems(prefixBox_, shell_.PrefixItems());
    LoadFieldLabels();
    SetDataSource();
    previousCityItem_->setChecked(shell_.UsePreviousCityStateZip());
    previousCategoryItem_->setChecked(shell_.UsePreviousCategory());
}

// The binder is a child of the form, so left alone it would be deleted by the QObject base
// destructor, after the member source_ had already gone.
TRecVuForm::~TRecVuForm() {
    // The controls' links go before the data source they observe.
    delete binder_;
}

// ---- Building the form ----------------------------------------------------------------------

void TRecVuForm::BuildTopPanel(QWidget* panel) {
    auto* categoryLabel = new QLabel(QStringLiteral("Category"), panel);
    SetName(categoryLabel, "lblCategory");
    categoryBox_ = new QComboBox(panel);
    SetName(categoryBox_, "DBComboBox1");
    categoryBox_->setEditable(true);
    // Typed text is not added to the list by Qt itself; a new category enters it in
    // AddCategoryToList when the record is saved.
    categoryBox_->setInsertPolicy(QComboBox::NoInsert);
    categoryLabel->setBuddy(categoryBox_);
    // Chosen in the box. The box also reports a text that matches an item only in letter case
    // when the focus leaves it; the focus has gone where the user put it then, and stays.
    connect(categoryBox_, &QComboBox::activated, this, [this] {
        if (categoryBox_->hasFocus()) FocusNext();
    });

    auto* navigator = new QWidget(panel);
    SetName(navigator, "DBNavigator1");
    auto* navigation = new QHBoxLayout(navigator);
    navigation->setContentsMargins(0, 0, 0, 0);
    struct Move {
        const char* name;
        Qt::ArrowType arrow;
        // A pointer to a member function lets one click handler serve all four buttons.
        void (dataset::TDataSet::*go)();
    };
    const Move moves[] = {{"DBNavigator1First", Qt::UpArrow, &dataset::TDataSet::First},
                          {"DBNavigator1Prior", Qt::LeftArrow, &dataset::TDataSet::Prior},
                          {"DBNavigator1Next", Qt::RightArrow, &dataset::TDataSet::Next},
                          {"DBNavigator1Last", Qt::DownArrow, &dataset::TDataSet::Last}};
    for (const Move& move : moves) {
        auto* button = new QToolButton(navigator);
        SetName(button, move.name);
        button->setArrowType(move.arrow);
        navigation->addWidget(button);
        // The pointer is copied into the handler, since the array and the loop variable are gone
        // by the time a button is clicked. A move that throws is reported by Guarded, and
        // DBNavigator1Click is still called.
        connect(button, &QToolButton::clicked, this, [this, go = move.go] {
            Guarded([&] { (table_.*go)(); });
            DBNavigator1Click();
        });
    }

    deleteButton_ = new QPushButton(QStringLiteral(" Dele&te "), panel);
    SetName(deleteButton_, "DeleteCMD");
    newButton_ = new QPushButton(QStringLiteral(" Ne&w "), panel);
    SetName(newButton_, "NewCMD");
    autoZipButton_ = new QPushButton(QStringLiteral("&Zip Lookup"), panel);
    SetName(autoZipButton_, "AutoZipCMD");
    // As with the bottom buttons, Enter must not delete a record or start a new one.
    for (QPushButton* b : {deleteButton_, newButton_, autoZipButton_}) b->setAutoDefault(false);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteCMDClick(); });
    connect(newButton_, &QPushButton::clicked, this, [this] { NewCMDClick(); });
    connect(autoZipButton_, &QPushButton::clicked, this, [this] { AutoZipCMDClick(); });

    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(categoryLabel);
    layout->addWidget(categoryBox_, 1);
    layout->addWidget(navigator);
    layout->addWidget(deleteButton_);
    layout->addWidget(newButton_);
    layout->addWidget(autoZipButton_);
    // The filter gives this box the same Enter handling as the edits, and the case conversion of
    // typed keys.
    categoryBox_->installEventFilter(this);
}

void TRecVuForm::AddLabel(QWidget* page, QGridLayout* grid, int row, int column,
                          const char* fieldName) {
    // The label has no text yet; LoadFieldLabels fills it from the map, whose key is the field
    // name. A second label for the same field would take over the entry and leave the first one
    // blank.
    auto* label = new QLabel(page);
    label->setObjectName(QStringLiteral("lbl") + QLatin1String(fieldName));
    grid->addWidget(label, row, column);
    fieldLabels_[fieldName] = label;
}

// Puts the label in the given column and the edit in the next one, so the pages use columns 0 and
// 2 for their two halves. The edit is entered in edits_ but not bound here: SetDataSource binds
// the whole map later, and ApplyCharCase goes through the same map.
QLineEdit* TRecVuForm::AddEdit(QWidget* page, QGridLayout* grid, int row, int column,
                               const char* fieldName, const char* objectName) {
    AddLabel(page, grid, row, column, fieldName);
    auto* edit = new QLineEdit(page);
    SetName(edit, objectName);
    grid->addWidget(edit, row, column + 1);
    fieldLabels_[fieldName]->setBuddy(edit);
    edits_[fieldName] = edit;
    edit->installEventFilter(this);
    return edit;
}

// Unlike AddEdit this binds at once and leaves edits_ alone, so date edits get neither a case
// validator nor a length limit.
QDateEdit* TRecVuForm::AddDateEdit(QWidget* page, QGridLayout* grid, int row, int column,
                                   const char* fieldName, const char* objectName) {
    AddLabel(page, grid, row, column, fieldName);
    auto* edit = new QDateEdit(page);
    SetName(edit, objectName);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    grid->addWidget(edit, row, column + 1);
    fieldLabels_[fieldName]->setBuddy(edit);
    edit->installEventFilter(this);
    binder_->Bind(edit, fieldName);
    return edit;
}

QWidget* TRecVuForm::BuildAddressPage() {
    // The page has no parent until addTab takes it over in the constructor.
    auto* page = new QWidget;
    SetName(page, "AddressSheet");
    auto* grid = new QGridLayout(page);
    AddLabel(page, grid, 0, 0, "PREFIX");
    prefixBox_ = new QComboBox(page);
    SetName(prefixBox_, "DBEdPrefix");
    prefixBox_->setEditable(true);
    prefixBox_->setInsertPolicy(QComboBox::NoInsert);
    prefixBox_->installEventFilter(this);
    fieldLabels_["PREFIX"]->setBuddy(prefixBox_);
    grid->addWidget(prefixBox_, 0, 1);
    // Qt's focus order follows the order in which controls are created, so the sequence of these
    // calls decides where Enter goes next. From FIRST it goes to INIT, not to the neighbour in the
    // grid.
    firstEdit_ = AddEdit(page, grid, 1, 0, "FIRST", "dbedFirst");
    AddEdit(page, grid, 2, 0, "INIT", "dbedInit");
    AddEdit(page, grid, 3, 0, "LAST", "dbedLast");
    AddEdit(page, grid, 4, 0, "SUFFIX", "dbedSuffix");
    AddEdit(page, grid, 5, 0, "TITLE", "dbedTitle");
    AddEdit(page, grid, 6, 0, "ORG", "dbedOrg");
    AddEdit(page, grid, 7, 0, "DEPT", "dbedDept");
    AddEdit(page, grid, 0, 2, "ADDRESS1", "dbedAddress1");
    AddEdit(page, grid, 1, 2, "ADDRESS2", "dbedAddress2");
    AddEdit(page, grid, 2, 2, "ADDRESS3", "dbedAddress3");
    AddEdit(page, grid, 3, 2, "CITY", "dbedCity");
    AddEdit(page, grid, 4, 2, "STATE", "dbedState");
    zipEdit_ = AddEdit(page, grid, 5, 2, "ZIP", "dbedZip");
    // Has to stay the last control created on this page, because HandleEnter turns the page on it;
    // a field added after it would be skipped by Enter.
    countryEdit_ = AddEdit(page, grid, 6, 2, "COUNTRY", "DBEdit8");
    return page;
}

QWidget* TRecVuForm::BuildPhonePage() {
    auto* page = new QWidget;
    SetName(page, "PhoneSheet");
    auto* grid = new QGridLayout(page);
    AddEdit(page, grid, 0, 0, "PHONE1", "dbedPhone1");
    AddEdit(page, grid, 1, 0, "PHONE2", "dbedPhone2");
    AddEdit(page, grid, 2, 0, "PHONE3", "dbedPhone3");
    AddEdit(page, grid, 3, 0, "FAX", "dbedFax");
    AddEdit(page, grid, 4, 0, "FAX2", "dbedFax2");
    AddEdit(page, grid, 5, 0, "EMAIL", "dbedEmail");
    AddEdit(page, grid, 6, 0, "WEBSITE", "dbedWebsite");
    AddEdit(page, grid, 7, 0, "NOTE2", "dbedNote2");
    AddEdit(page, grid, 0, 2, "DATA1", "dbedData1");
    AddEdit(page, grid, 1, 2, "DATA2", "dbedData2");
    AddEdit(page, grid, 2, 2, "DATA3", "dbedData3");
    AddEdit(page, grid, 3, 2, "KEYWORDS", "dbedKeywords");
    AddDateEdit(page, grid, 4, 2, "ENTDATE", "DBDateEdit1");
    AddDateEdit(page, grid, 5, 2, "LASTUSED", "DBDateEdit2");
    AddDateEdit(page, grid, 6, 2, "MISCDATE", "DBDateEdit3");
    // The same rule holds here: this is the control on which Enter leaves the page.
    lastDateEdit_ = AddDateEdit(page, grid, 7, 2, "MISCDATE2", "DBDateEdit4");
    return page;
}

QWidget* TRecVuForm::BuildNotePage() {
    auto* page = new QWidget;
    SetName(page, "NoteSheet");
    notePanel_ = new QWidget(page);
    SetName(notePanel_, "pnlNote");
    auto* first = new QLabel(notePanel_);
    SetName(first, "DBTextFirst");
    auto* last = new QLabel(notePanel_);
    SetName(last, "DBTextLast");
    auto* find = new QToolButton(notePanel_);
    SetName(find, "FindInNoteCMD");
    auto* print = new QToolButton(notePanel_);
    SetName(print, "PrintCMD");
    // Clicking these leaves the focus in the note, and TurnPage passes over them, so the memo is
    // the control it reaches on this page.
    for (QToolButton* button : {find, print}) button->setFocusPolicy(Qt::NoFocus);
    connect(find, &QToolButton::clicked, this, [this] { FindInNoteClick(); });
    connect(print, &QToolButton::clicked, this, [this] { PrintCMDClick(); });
    auto* header = new QHBoxLayout(notePanel_);
    header->addWidget(first);
    header->addWidget(last, 1);
    header->addWidget(find);
    header->addWidget(print);

    noteMemo_ = new QPlainTextEdit(page);
    SetName(noteMemo_, "DBMemo4");
    noteMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab types a tab character into the note, which is why eventFilter offers Ctrl+Tab as the way
    // out.
    noteMemo_->setTabChangesFocus(false);
    noteMemo_->installEventFilter(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(notePanel_);
    layout->addWidget(noteMemo_, 1);

    binder_->Bind(noteMemo_, "NOTE");
    binder_->Bind(first, "FIRST");
    binder_->Bind(last, "LAST");
    shell_.SetButtonGlyphAndCaption(*find, QStringLiteral("SPYGLASS"), QStringLiteral("Search"));
    shell_.SetButtonGlyph(*print, QStringLiteral("RTI_PRINT"));
    return page;
}

void TRecVuForm::BuildMenus() {
    auto* menuBar = new QMenuBar(this);
    SetName(menuBar, "MainMenu1");
    QMenu* options = menuBar->addMenu(QStringLiteral("&Options"));
    SetName(options, "Options1");
    // An action group is exclusive by default, so checking one of the three case items unchecks
    // the other two.
    auto* caseGroup = new QActionGroup(this);
    // The handler parameter is auto because each lambda passed in has a type of its own.
    auto addItem = [this](QMenu* menu, const char* name, const char* caption, auto handler) {
        QAction* item = menu->addAction(QString::fromLatin1(caption));
        SetName(item, name);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    upperCaseItem_ =
        addItem(options, "AllUppercase1", "Force Uppercase", [this] { AllUppercase1Click(); });
    lowerCaseItem_ =
        addItem(options, "AllLowercase1", "Force Lowercase", [this] { AllLowercase1Click(); });
    anyCaseItem_ =
        addItem(options, "AnyCase1", "Any Case (no intervention)", [this] { AnyCase1Click(); });
    for (QAction* item : {upperCaseItem_, lowerCaseItem_, anyCaseItem_}) {
        item->setCheckable(true);
        caseGroup->addAction(item);
    }
    options->addSeparator();
    addItem(options, "AddressFormats1", "&Address Formats...", [this] { AddressFormats1Click(); });
    addItem(options, "CustomizeFieldnames1", "&Customize Fieldnames...",
            [this] { CustomizeFieldnames1Click(); });
    options->addSeparator();
    previousCityItem_ =
        addItem(options, "UsepreviousCityStateandZip1", "&Use previous City, State, and Zip",
                [this] { UsepreviousCityStateandZip1Click(); });
    previousCategoryItem_ = addItem(options, "UsePreviousCategory1", "Use Previous Category",
                                    [this] { UsePreviousCategory1Click(); });
    // Qt flips a checkable item before its handler runs. The handlers then set the mark from the
    // stored setting, so the setting decides and not the click.
    previousCityItem_->setCheckable(true);
    previousCategoryItem_->setCheckable(true);
    options->addSeparator();
    addItem(options, "EditCategoryList1", "Edit Category List",
            [this] { EditCategoryList1Click(); });
    addItem(options, "EditPrefixList1", "Edit Prefix List", [this] { EditPrefixList1Click(); });
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    SetName(help, "Help2");
    addItem(help, "Help1", "&Data Entry Help", [this] { Help1Click(); });
    addItem(help, "WebZip4Verification1", "&Web Zip + 4 Verification",
            [this] { WebZip4Verification1Click(); });
}

void TRecVuForm::ApplyColors() {
    const QColor formColor = shell_.SchemeFormColor();
    for (QWidget* area : {addressPage_, phonePage_, notePage_, notePanel_}) {
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, formColor);
        area->setPalette(palette);
        // A plain child widget does not paint its palette's window colour by itself; without this
        // the colour just set would not show.
        area->setAutoFillBackground(true);
    }
    // The search covers labels at every depth but sees just those that exist now, so a label made
    // after this call would keep its default colour. The warning label is left out.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label == warningPanel_) continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(palette);
    }
}

void TRecVuForm::SetDataSource() {
    // Each edit is limited to the size of its field, so a field of size 20 takes at most 20
    // characters. A field that the table lacks, or whose size is 0, leaves the edit's default
    // limit in place.
    for (const auto& [fieldName, edit] : edits_) {
        binder_->Bind(edit, fieldName);
        if (const dataset::TField* field = table_.FindField(fieldName);
            field != nullptr && field->Size() > 0)
            edit->setMaxLength(field->Size());
    }
    binder_->Bind(prefixBox_, "PREFIX");
    binder_->Bind(categoryBox_, "CATEGORY");
}

void TRecVuForm::LoadFieldLabels() {
    // Runs again after CustomizeFieldnames1Click, so it has to replace the text of labels that
    // already have one.
    const TFldObj& names = shell_.FieldNames();
    for (const auto& [fieldName, label] : fieldLabels_)
        label->setText(Text(names.GetDisplayName(fieldName)));
}

void TRecVuForm::CopyItems(QComboBox* box, const QStringList& items) {
    // Clearing the box and filling it again also changes the text in its edit part. Putting the
    // old text back keeps the record's value on screen when a list is reloaded.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

// ---- Events ---------------------------------------------------------------------------------

void TRecVuForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    shell_.ApplyCharSetToForm(*this);  // FormActivate
}

void TRecVuForm::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

void TRecVuForm::done(int result) {
    // The form is still visible here, so the placement stored is the one the user sees.
    // SaveExitCMDClick and CancelCMDClick both end in this method.
    shell_.SaveFormPlacement(*this);
    if (findDialog_ != nullptr) findDialog_->hide();
    QDialog::done(result);
}

bool TRecVuForm::eventFilter(QObject* watched, QEvent* event) {
    // Sees the keys of the controls before they do; returning true keeps a key from its control.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto& key = static_cast<QKeyEvent&>(*event);
    if (watched == noteMemo_) {
        // This is the one key taken from the note. Enter goes through to the memo and starts a new
        // line there, instead of moving the focus as in the other controls.
        if (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ControlModifier)) {
            pages_->setCurrentWidget(addressPage_);  // DBMemo4KeyDown
            prefixBox_->setFocus();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (IsEnter(key)) return HandleEnter(watched);
    // The two boxes have no case validator, unlike the edits, so their typed keys are converted
    // one by one.
    if (watched == prefixBox_ || watched == categoryBox_) return HandleTypedKey(watched, key);
    return QDialog::eventFilter(watched, event);
}

// Enter in a filtered control moves on instead of reaching the dialog. COUNTRY and MISCDATE2 end
// their pages, so they turn to the next page; the rest go to the next control. The result is true
// in all cases, so the key is used up here.
bool TRecVuForm::HandleEnter(QObject* watched) {
    if (watched == zipEdit_) {  // dbedZipKeyPress
        // The lookup runs before the focus moves, with the text as it stands in the edit.
        if (shell_.ZipDataPresent() && shell_.AutomaticZipLookup()) AutoFillZip(zipEdit_->text());
        FocusNext();
    } else if (watched == countryEdit_ || watched == lastDateEdit_) {
        TurnPage();
    } else {
        FocusNext();
    }
    return true;
}

// Replaces a key press by one that carries the converted text. With Upper, "a" is swallowed and an
// event with "A" is sent to the same box. That event comes through eventFilter again, but "A"
// converts to itself, so the method returns false and the box takes it. This comparison is what
// ends the recursion.
bool TRecVuForm::HandleTypedKey(QObject* watched, QKeyEvent& key) {
    const QString typed = key.text();
    // Arrow keys have no text, and Ctrl combinations or Backspace give control characters; these
    // go through untouched.
    if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
    const QString converted = ConvertKeyCase(typed);
    if (converted == typed) return false;
    QKeyEvent changed(key.type(), key.key(), key.modifiers(), converted, key.isAutoRepeat(),
                      static_cast<ushort>(key.count()));
    QCoreApplication::sendEvent(watched, &changed);
    return true;
}

void TRecVuForm::FocusNext() {
    focusNextChild();
}

void TRecVuForm::TurnPage() {
    // The remainder brings the last page back to the first: with three pages, index 1 gives 2, and
    // 2 gives 0.
    const int next = (pages_->currentIndex() + 1) % pages_->count();
    pages_->setCurrentIndex(next);
    QWidget* page = pages_->currentWidget();
    // The focus chain is a ring that runs through the whole window, so the walk starts at the page
    // and stops at the first enabled control inside it that accepts Tab. Labels are passed over.
    // Coming back to the page itself means there was none, and the focus stays where it was.
    QWidget* first = page->nextInFocusChain();
    while (first != page && !(page->isAncestorOf(first) && first->isEnabled() &&
                              (first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    // Given Tab as the reason, a line edit selects its text on getting the focus, so typing
    // replaces the old value.
    if (first != page) first->setFocus(Qt::TabFocusReason);
}

// Runs the work and shows a std::exception through the shell instead of letting it out into Qt's
// event loop. The steps after the one that threw are skipped, but the caller goes on behind the
// call. A caller that must know the outcome sets a flag as the last step of the work, as
// SaveExitCMDClick does.
template <typename Work>
void TRecVuForm::Guarded(Work work) {
    try {
        work();
    } catch (const std::exception& e) {
        shell_.ShowException(e);
    }
}

// ---- Case -----------------------------------------------------------------------------------

void TRecVuForm::SetCharCase(TEntryCharCase value) {
    (value == TEntryCharCase::Upper   ? upperCaseItem_
     : value == TEntryCharCase::Lower ? lowerCaseItem_
                                      : anyCaseItem_)
        ->setChecked(true);
    // ConvertKeyCase reads the stored setting and ApplyCharCase the checked item. Both are updated
    // here, or the boxes and the edits would follow different rules.
    shell_.StoreEntryEditsCharCase(value);
    ApplyCharCase();
}

void TRecVuForm::ApplyCharCase() {
    const TEntryCharCase charCase = upperCaseItem_->isChecked()   ? TEntryCharCase::Upper
                                    : lowerCaseItem_->isChecked() ? TEntryCharCase::Lower
                                                                  : TEntryCharCase::Any;
    for (const auto& [fieldName, edit] : edits_) {
        // setValidator does not delete the validator it replaces. The old one is deleted after the
        // swap, so the edit does not hold a dead pointer and repeated changes of case do not pile
        // up objects. Deleting null is harmless when there was none.
        const QValidator* old = edit->validator();
        edit->setValidator(
            charCase == TEntryCharCase::Any ? nullptr : new TCharCaseValidator(edit, charCase));
        delete old;
    }
    // The loop above has already given this edit the general rule. It is replaced here, so ZIP is
    // upper case under each of the three settings: "k1a 0b1" becomes "K1A 0B1".
    const QValidator* old = zipEdit_->validator();
    zipEdit_->setValidator(new TCharCaseValidator(zipEdit_, TEntryCharCase::Upper));
    delete old;
}

QString TRecVuForm::ConvertKeyCase(const QString& typed) const {
    // Goes by the shell's setting; with Any the text comes back unchanged, and HandleTypedKey then
    // leaves the key alone.
    switch (shell_.EntryEditsCharCase()) {
        case TEntryCharCase::Upper:
            return typed.toUpper();
        case TEntryCharCase::Lower:
            return typed.toLower();
        case TEntryCharCase::Any:
            break;
    }
    return typed;
}

void TRecVuForm::ApplyCaseToRecord() {
    // The argument 1 goes with the upper case item and 0 with the lower case one. Under Any Case
    // no call is made and the record stays as typed.
    if (upperCaseItem_->isChecked())
        dbi_.SetRecordCase(1);
    else if (lowerCaseItem_->isChecked())
        dbi_.SetRecordCase(0);
}

// ---- Commands -------------------------------------------------------------------------------

void TRecVuForm::CommitControls() {
    // Commands call this before they post, append, delete or test for changes, so that typing
    // still held in a control counts as well. Outside the Edit and Insert states the call is left
    // out.
    const dataset::DataSetState state = table_.State();
    if (state == dataset::DataSetState::Edit || state == dataset::DataSetState::Insert)
        table_.UpdateRecord();
}

void TRecVuForm::SaveCMDClick() {
    // Saves the record and goes on to a blank one. Carried values are read after the case step, so
    // they have the converted case, and before AppendRecord, after which the fields belong to the
    // new record. If a step throws, the later ones are skipped, so a failed post does not lead to
    // a new record.
    Guarded([this] {
        CommitControls();
        dbi_.PostRecord();
        ApplyCaseToRecord();
        // Both settings are read once, so what is remembered before the append and what is
        // restored after it follow the same choice.
        const bool carryCity = shell_.UsePreviousCityStateZip();
        const bool carryCategory = shell_.UsePreviousCategory();
        if (carryCity) RememberCityStateZip();
        if (carryCategory) RememberCategory();
        AddCategoryToList();
        shell_.RebuildCurrentAddress(TDataSetAddressRecord(table_));
        // Fields may have changed case since the first post, so the record is posted again before
        // the table leaves it.
        dbi_.PostRecord();
        dbi_.AppendRecord();
        if (carryCity) RestoreCityStateZip();
        if (carryCategory) RestoreCategory();
    });
    UpdateCaption();
    pages_->setCurrentWidget(addressPage_);
    firstEdit_->setFocus();
}

void TRecVuForm::SaveExitCMDClick() {
    // Set as the last step of the work, so it stays false if something throws. The form then
    // remains open with the record in it.
    bool saved = false;
    Guarded([this, &saved] {
        CommitControls();
        ApplyCaseToRecord();
        AddCategoryToList();
        // The callback may be empty, which has to be tested because calling an empty std::function
        // throws. This method does no posting of its own.
        if (SaveRecord) SaveRecord();
        saved = true;
    });
    if (saved) done(QDialog::Accepted);
}

void TRecVuForm::CancelCMDClick() {
    bool changed = false;
    Guarded([this, &changed] {
        // Must come before the test: text still held in a control would not yet count as a change,
        // and the question would not be asked.
        CommitControls();
        changed = table_.Modified();
    });
    if (changed) {
        const platform::DialogResult answer =
            shell_.Dialogs().ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                          "Do you want to save changes to this record?\r\n"});
        if (answer == platform::DialogResult::Yes) {
            // The save closes the form itself when it succeeds and leaves it open when it fails.
            // Going on to the line below would close it in both cases.
            SaveExitCMDClick();
            return;
        }
    }
    done(QDialog::Rejected);
}

void TRecVuForm::NewCMDClick() {
    const platform::DialogResult answer = shell_.Dialogs().ShowMessage(
        {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
         "Do you want to clear this form and create a new record?", "Create New Record?"});
    if (answer == platform::DialogResult::Yes)
        Guarded([this] {
            CommitControls();
            dbi_.AppendRecord();
        });
    UpdateCaption();
}

void TRecVuForm::DeleteCMDClick() {
    // Read before the question, whose text names the record by this field.
    const std::string last = dbi_.GetFieldText("LAST");
    const platform::DialogResult answer = shell_.Dialogs().ShowMessage(
        {platform::MessageKind::Error, platform::Buttons::YesNo,
         "Do you want to delete the record for " + last + "?", "DELETE RECORD?"});
    // The table is also checked for being open; on a closed one nothing is deleted, even after
    // Yes.
    if (answer == platform::DialogResult::Yes && table_.Active())
        Guarded([this] {
            CommitControls();
            dbi_.PostRecord();
            dbi_.DeleteRecord();
        });
    UpdateCaption();
}

void TRecVuForm::AutoZipCMDClick() {
    Guarded([this] {
        // The dialog starts from the record's present ZIP. With a result other than kZipFormYes
        // the three fields keep their values, and an exception from the dialog or from a field is
        // shown by Guarded.
        TAutoZipForm form(shell_.ZipModule(), shell_, Text(dbi_.GetFieldText("ZIP")), this);
        if (shell_.ShowModal(form) != kZipFormYes) return;
        dbi_.SetFieldText("ZIP", form.Zip().toStdString());
        dbi_.SetFieldText("CITY", form.City().toStdString());
        dbi_.SetFieldText("STATE", form.State().toStdString());
    });
}

void TRecVuForm::AutoFillZip(const QString& zip) {
    // Text that gives no usable ZIP ends the method without a message, and Enter goes on to the
    // next field as usual.
    const std::string valid = TZipModule::NormalizeZip(zip.toStdString());
    if (valid.empty()) return;
    Guarded([&] {
        // Without a matching place the fields stay as typed. Otherwise ZIP takes the normalized
        // form, CITY goes through CapitalizeWords first, and STATE is stored just as the lookup
        // returns it.
        const std::optional<TZipPlace> place = shell_.ZipModule().LookupZip(valid, *notice_);
        if (!place) return;
        dbi_.SetFieldText("ZIP", valid);
        dbi_.SetFieldText("CITY", shell_.CapitalizeWords(Text(place->City)).toStdString());
        dbi_.SetFieldText("STATE", place->State);
    });
}

void TRecVuForm::UsepreviousCityStateandZip1Click() {
    // The new value is the opposite of the stored setting, not of the menu mark, which Qt has
    // already flipped at this point.
    const bool value = !shell_.UsePreviousCityStateZip();
    shell_.StoreUsePreviousCityStateZip(value);
    previousCityItem_->setChecked(value);
}

void TRecVuForm::UsePreviousCategory1Click() {
    // Works from the stored setting for the same reason as the command above.
    const bool value = !shell_.UsePreviousCategory();
    shell_.StoreUsePreviousCategory(value);
    previousCategoryItem_->setChecked(value);
}

void TRecVuForm::EditCategoryList1Click() {
    TEditNotesForm editor(shell_, shell_.PickListFiles(), this);
    // The two list commands build the same kind of editor with the same files; the caption set
    // here is what differs between them.
    editor.setWindowTitle(QString::fromLatin1(TEditNotesForm::kCategoryListCaption));
    shell_.ShowModal(editor);
    // Reloaded whatever way the editor was closed, since its result is not looked at.
    shell_.ReloadCategoryList();
    CopyItems(categoryBox_, shell_.CategoryItems());
}

void TRecVuForm::EditPrefixList1Click() {
    // Kept in a variable so that the check after the editor looks at the same path the editor was
    // given.
    const TPickListFiles files = shell_.PickListFiles();
    TEditNotesForm editor(shell_, files, this);
    editor.setWindowTitle(QString::fromLatin1(TEditNotesForm::kPrefixListCaption));
    shell_.ShowModal(editor);
    // With an error code exists does not throw, and a path that cannot be examined counts as
    // missing. The box then keeps the items it has.
    std::error_code ec;
    if (!std::filesystem::exists(files.Prefixes, ec)) return;
    shell_.ReloadPrefixLists();
    CopyItems(prefixBox_, shell_.PrefixItems());
}

void TRecVuForm::AddressFormats1Click() {
    // The record on screen is posted before the preferences open. If that fails the error is
    // shown, and the preferences open all the same.
    Guarded([this] {
        CommitControls();
        dbi_.PostRecord();
    });
    shell_.ShowAddressFormatPreferences();
}

void TRecVuForm::CustomizeFieldnames1Click() {
    shell_.CustomizeFieldNames();
    LoadFieldLabels();
}

void TRecVuForm::WebZip4Verification1Click() {
    TWebZipForm form(shell_, this);
    shell_.ShowModal(form);
}

void TRecVuForm::Help1Click() {
    shell_.ShowHelpTopic(kHelpContext);
}

// ---- Lists and carry-over -------------------------------------------------------------------

void TRecVuForm::AddCategoryToList() {
    // Looks for the record's category among the box's items as SameText compares them, and appends
    // it if there is no match. Then the complete list is written from the box, also when nothing
    // was added.
    const std::string category = dbi_.GetFieldText("CATEGORY");
    bool known = false;
    for (int i = 0; i < categoryBox_->count() && !known; ++i)
        known = platform::SameText(categoryBox_->itemText(i).toStdString(), category);
    if (!known) {
        // Adding to an empty box makes the new item current and changes the edit text, so the text
        // is saved and put back.
        const QString text = categoryBox_->currentText();
        categoryBox_->addItem(Text(category));
        categoryBox_->setEditText(text);
    }
    PickList items;
    for (int i = 0; i < categoryBox_->count(); ++i)
        items.push_back(categoryBox_->itemText(i).toStdString());
    try {
        WritePickList(shell_.PickListFiles().Categories, items);
    } catch (const std::exception& e) {
        // Caught here and not left to the caller's Guarded, where it would cut short the save. The
        // return below skips the reload, as the file may not hold the new list.
        shell_.ShowException(e);  // the record is saved all the same
        return;
    }
    shell_.ReloadCategoryList();
}

void TRecVuForm::RememberCityStateZip() {
    previous_.city = Text(dbi_.GetFieldText("CITY"));
    previous_.state = Text(dbi_.GetFieldText("STATE"));
    previous_.zip = Text(dbi_.GetFieldText("ZIP"));
}

void TRecVuForm::RestoreCityStateZip() {
    // Empty values are skipped, so whatever the new record already has in those fields is kept. If
    // the last record had a city but no state, CITY is filled and STATE is not touched.
    const std::pair<const char*, const QString*> values[] = {
        {"CITY", &previous_.city}, {"STATE", &previous_.state}, {"ZIP", &previous_.zip}};
    for (const auto& [fieldName, value] : values)
        if (!value->isEmpty()) dbi_.SetFieldText(fieldName, value->toStdString());
}

void TRecVuForm::RememberCategory() {
    previous_.category = Text(dbi_.GetFieldText("CATEGORY"));
}

void TRecVuForm::RestoreCategory() {
    // An empty category is not written either, for the same reason.
    if (!previous_.category.isEmpty())
        dbi_.SetFieldText("CATEGORY", previous_.category.toStdString());
}

// ---- Caption, note search and print ---------------------------------------------------------

void TRecVuForm::UpdateCaption() {
    // Joining with path's operator puts in a separator where one is needed; a table name that is
    // itself an absolute path replaces the folder.
    const std::string file =
        (std::filesystem::path(table_.DatabaseName()) / table_.TableName()).string();
    // With 12 records and a filter the caption reads as the path, three spaces and "12 Filtered
    // records". A closed table is shown as 0, and its RecordCount is not asked for.
    QString caption = Text(platform::ShortenPathText(file, kCaptionPathLength)) +
                      QStringLiteral("   ") +
                      QString::number(table_.Active() ? table_.RecordCount() : 0);
    if (table_.Filtered()) caption += QStringLiteral(" Filtered");
    setWindowTitle(caption + QStringLiteral(" records"));
}

TNoteFindDialog& TRecVuForm::FindDialog() {
    // Made at the first search and then used again, so the dialog keeps its state between
    // searches. The form is its parent and deletes it.
    if (findDialog_ == nullptr) {
        findDialog_ = new TNoteFindDialog(this);
        findDialog_->OnFind = [this] { FindDialog1Find(); };
    }
    return *findDialog_;
}

void TRecVuForm::FindInNoteClick() {
    // Match positions count from 1, so 0 stands for no match yet, and FindDialog1Find then starts
    // a new search.
    noteFindPos_ = 0;
    FindDialog().show();
}

void TRecVuForm::FindDialog1Find() {
    TNoteFindDialog& dialog = FindDialog();
    // A search that has found nothing yet has no place to go on from, so the Find Next choice is
    // cleared before it is read.
    if (noteFindPos_ == 0) dialog.SetFindNext(false);
    const bool findNext = dialog.FindNext();
    const QString wanted = dialog.FindText();
    const QString note = noteMemo_->toPlainText();
    // A repeated search starts right behind the last match. In "ab cab", the first search for "ab"
    // starts at 1 and matches at 1; the next starts at 1 + 2 = 3, finds offset 2 and gives
    // position 5. Overlapping matches are therefore passed over.
    const int start = findNext ? noteFindPos_ + static_cast<int>(wanted.size()) : 1;
    QString searched = note.mid(start - 1);
    QString needle = wanted;
    if (!dialog.MatchCase()) {
        searched = PlainUpperCase(searched);
        needle = PlainUpperCase(needle);
    }
    // indexOf finds an empty text at offset 0, so an empty search is turned into a failure here. A
    // failed search leaves noteFindPos_ and the selection as they were.
    const qsizetype found = needle.isEmpty() ? -1 : searched.indexOf(needle);
    if (found < 0) {
        const std::string lead =
            findNext ? "There are no further occurences of " : "Could not find ";
        shell_.Dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                      lead + "\"" + wanted.toStdString() + "."});
        return;
    }
    noteFindPos_ = start + static_cast<int>(found);
    QTextCursor selection = noteMemo_->textCursor();
    // The cursor counts from 0, hence the minus one. The first call sets the anchor and the second
    // moves the end while keeping it, so position 5 with two characters selects from 4 to 6.
    selection.setPosition(noteFindPos_ - 1);
    selection.setPosition(noteFindPos_ - 1 + static_cast<int>(wanted.size()),
                          QTextCursor::KeepAnchor);
    noteMemo_->setTextCursor(selection);
    noteMemo_->setFocus();
}

void TRecVuForm::PrintCMDClick() {
    // The note goes straight to the printer: no copy of it is left in a file.
    QStringList lines{Text(dbi_.GetFieldText("FIRST")), Text(dbi_.GetFieldText("LAST")), QString()};
    // Taken from the memo and not from the field, so typing that has not been committed is printed
    // as well.
    const QString note = noteMemo_->toPlainText();
    // Splitting an empty text would give one empty line, so an empty note adds nothing after the
    // two names and the blank line.
    if (!note.isEmpty()) lines << note.split(QLatin1Char('\n'));
    Guarded([&] { shell_.PrintTextLines(lines); });
}

}  // namespace lks::addresses
