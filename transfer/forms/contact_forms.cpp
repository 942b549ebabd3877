// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "transfer/address_table_transfer.h"

#include "transfer/forms/contact_forms.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

namespace lks::transfer {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// The line breaks are "\r\n" pairs; the constructor takes out the carriage returns before the
// label shows the text.
constexpr const char* kInfoText =
    "Click on a name in the left hand list to see the associated data in the right hand "
    "list.\r\n\r\nClick the \"Import Selected\" button to import the selected record. This "
    "allows you to preview and edit the data before import.\r\n\r\nClick the \"Import All\" "
    "button to import all the records. You will not be able to preview or edit the data when "
    "you import all the records at once.";

// Reads exactly the view's length as UTF-8, so the text need not end in a zero.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The counterpart of Q: QString gives its text back as UTF-8, so a value passes through an edit
// without losing accented letters.
std::string S(const QString& text) {
    return text.toStdString();
}

// For messages with nothing to decide. Questions call ShowMessage directly, because they need its
// result.
void Say(platform::Dialogs& dialogs, MessageKind kind, const std::string& text) {
    dialogs.ShowMessage({kind, Buttons::Ok, text});
}

// The preview's edits: object name, caption.
struct EditSpec {
    // Becomes the widget's object name, by which Edit and DropValue find it again.
    const char* name;
    const char* caption;
};

// The order sets the rows of the database preview from top to bottom. A name changed here must
// also change in the constructor's prefill list and in Import's column list, since both look the
// edits up by these names.
constexpr EditSpec kTableEdits[] = {
    {"edPrefix", "Prefix"},    {"edFirst", "First"},        {"edInit", "Init"},
    {"edLast", "Last"},        {"edSuffix", "Suffix"},      {"edJobTitle", "Title"},
    {"edOrg", "Organization"}, {"edAddress1", "Address 1"}, {"edAddress2", "Address 2"},
    {"edCity", "City"},        {"edState", "State"},        {"edZip", "Zip"},
    {"edCountry", "Country"},  {"edPhone1", "Phone 1"},     {"edPhone2", "Phone 2"},
    {"edFax", "Fax"},          {"edEmail", "Email"},        {"edNote", "Note"},
    {"edData1", "Data 1"},     {"edData2", "Data 2"},       {"edData3", "Data 3"},
};

// The position is the field number used in "edMisc0" to "edMisc4" and by Misc, so the second phone
// is field 3, after fax and email.
constexpr const char* kMiscCaptions[] = {"Phone: ", "Fax: ", "Email: ", "Phone 2: ", "Other: "};

// Text on the blue gradient is white.
void UseWhiteText(QWidget& form) {
    // The copy is changed and set again, because setPalette is what hands the colour down to child
    // widgets. A child that needs dark text has to set its own palette.
    QPalette palette = form.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    form.setPalette(palette);
}

}  // namespace

// A dropped text replaces the whole content, where QLineEdit itself would insert it at the drop
// position. Data without text is left to the base class.
void DropLineEdit::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) return QLineEdit::dropEvent(event);
    setText(event->mimeData()->text());
    event->acceptProposedAction();
}

// The standard list data is in Qt's own item format, which the edits' hasText() check would not
// recognise. Plain text of the first dragged item is supplied instead, and an empty drag carries
// no text. The caller takes ownership of the returned object.
QMimeData* ValueList::mimeData(const QList<QListWidgetItem*>& items) const {
    auto* data = new QMimeData;
    if (!items.isEmpty()) data->setText(items.front()->text());
    return data;
}

// Puts the text in as a new line before the given one and moves the rest down. With lines "A" and
// "B", inserting "X" at 1 gives "A", "X", "B".
void DropLinesEdit::InsertLine(int line, const QString& text) {
    QStringList lines = toPlainText().split('\n');
    // Splitting an empty text yields one empty line. Without this the first insertion would leave
    // a blank line behind it.
    if (toPlainText().isEmpty()) lines.clear();
    lines.insert(std::clamp<qsizetype>(line, 0, lines.size()), text);
    setPlainText(lines.join('\n'));
}

void DropLinesEdit::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) return QPlainTextEdit::dropEvent(event);
    // The block under the mouse is the line number, since each line of the plain text is a block
    // of its own. The dropped value lands above that line.
    InsertLine(cursorForPosition(event->position().toPoint()).blockNumber(),
               event->mimeData()->text());
    event->acceptProposedAction();
}

// ---- The contact list ----------------------------------------------------------------------

TOutlookForm::TOutlookForm(ContactTarget target, std::vector<ContactRecord> contacts,
                           QWidget* parent)
    : QDialog(parent), target_(std::move(target)), contacts_(std::move(contacts)) {
    setObjectName("OutlookForm");
    resize(680, 440);
    UseWhiteText(*this);
    // The target decides between database and address book here, and again at each import; the
    // same window serves both.
    setWindowTitle(ToTable() ? "Import Contacts to Database" : "Import Contacts to Address Book");
    auto* layout = new QGridLayout(this);
    names_ = new QListWidget(this);
    names_->setObjectName("lbNames");
    data_ = new QListWidget(this);
    data_->setObjectName("lbData");
    // A fixed-width font keeps text that is lined up with spaces in its columns.
    data_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (QListWidget* list : {names_, data_}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setMinimumWidth(260);
    }
    layout->addWidget(names_, 0, 0);
    layout->addWidget(data_, 0, 1);
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        auto* item = new QListWidgetItem(Q(ContactListName(contacts_[i])), names_);
        // Stores the contact's index plus one. An item without this value reads as 0, which
        // SelectName turns into -1 and rejects, so it cannot be mistaken for the first contact.
        item->setData(Qt::UserRole, static_cast<int>(i) + 1);
    }
    // Keyboard movement and clicks both arrive here. Row -1 is what the list reports when it has
    // no current item, as after ImportAll clears it.
    connect(names_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SelectName(row);
    });
    // The data list only shows: a click gives the focus back to the names.
    connect(data_, &QListWidget::itemClicked, this, [this] {
        data_->clearSelection();
        names_->setFocus();
    });
    auto* buttons = new QHBoxLayout;
    importSelected_ = new QPushButton(" Import &Selected ", this);
    importSelected_->setObjectName("btnImportSelected");
    // Stays off until SelectName has a row, because ImportSelected needs a chosen contact.
    importSelected_->setEnabled(false);
    auto* importAll = new QPushButton(" Import &All ", this);
    importAll->setObjectName("btnImportAll");
    auto* close = new QPushButton("Clo&se", this);
    buttons->addWidget(importSelected_);
    buttons->addWidget(importAll);
    buttons->addWidget(close);
    layout->addLayout(buttons, 1, 0, 1, 2);
    connect(importSelected_, &QPushButton::clicked, this, &TOutlookForm::ImportSelected);
    connect(importAll, &QPushButton::clicked, this, [this] { ImportAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Laid over both lists, in the same grid cells, until Continue hides it. It is created after
    // them and therefore lies on top.
    info_ = new QWidget(this);
    info_->setObjectName("pnlInfo");
    // A plain child widget is transparent by default, so the lists would show through without a
    // filled background. The text colour is set as well, since the form's white would be
    // unreadable on pale yellow.
    info_->setAutoFillBackground(true);
    QPalette note = info_->palette();
    note.setColor(QPalette::Window, QColor(255, 255, 225));
    note.setColor(QPalette::WindowText, Qt::black);
    info_->setPalette(note);
    auto* infoLayout = new QVBoxLayout(info_);
    auto* infoText = new QLabel(QString(kInfoText).remove('\r'), info_);
    infoText->setWordWrap(true);
    infoLayout->addWidget(infoText);
    auto* carryOn = new QPushButton(" &Continue ", info_);
    infoLayout->addWidget(carryOn);
    connect(carryOn, &QPushButton::clicked, info_, &QWidget::hide);
    layout->addWidget(info_, 0, 0, 1, 2);
    // With no contacts there is nothing to click on, so the instructions are left out.
    info_->setVisible(!contacts_.empty());
}

void TOutlookForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// Reached from the list's signal and callable directly. It turns the row into a contact index,
// keeps that in selected_ for ImportSelected and refills the data list.
void TOutlookForm::SelectName(int row) {
    if (row < 0 || row >= names_->count()) return;
    // Changing the row emits currentRowChanged, which calls this method again. The nested call
    // finds the row already current, so it goes no deeper, and the outer call then repeats the
    // same work.
    if (names_->currentRow() != row) names_->setCurrentRow(row);
    importSelected_->setEnabled(true);
    selected_ = names_->item(row)->data(Qt::UserRole).toInt() - 1;
    data_->clear();
    if (selected_ < 0 || selected_ >= static_cast<int>(contacts_.size())) return;
    for (const std::string& line : ContactDataLines(contacts_[static_cast<std::size_t>(selected_)]))
        data_->addItem(Q(line));
}

// Hands the lines on as they are shown, so the preview starts from the same text the user has just
// seen.
QStringList TOutlookForm::DataLines() const {
    QStringList lines;
    for (int i = 0; i < data_->count(); ++i) lines << data_->item(i)->text();
    return lines;
}

// Imports the contacts one after another without a preview. A contact that fails is noted and the
// loop goes on; the result and the closing message count the contacts processed, failed ones
// included. Answering anything but Yes returns 0 before anything is changed.
int TOutlookForm::ImportAll() {
    const std::string count = std::to_string(contacts_.size());
    // The database is named by the target's own text, the address book by its file name without
    // the folder. The book is dereferenced just in the second case.
    const std::string where =
        ToTable() ? "Larkspur database:  " + target_.addressFileName
                  : "Larkspur address book:  " +
                        std::filesystem::path(target_.book->FileName()).filename().string();
    if (target_.dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                                     "Do you want to import all " + count + " records to the " +
                                         where + "?"}) != DialogResult::Yes)
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Controls attached to the table do not follow each added record while this holds.
    // EnableControls after the loop is its counterpart, and the catch inside the loop makes sure
    // that a failed contact does not skip it.
    if (ToTable()) target_.module->AddDbi().DisableControls();
    // The lists are emptied for the run, but contacts_ keeps its records and remains the source
    // for the loop.
    names_->clear();
    data_->clear();
    importSelected_->setEnabled(false);
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        setWindowTitle(Q("Importing record# " + std::to_string(i + 1)));
        // The new title can be painted while clicks and keys wait, so the import cannot be started
        // again from inside itself.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        try {
            if (ToTable()) {
                ImportContactToTable(contacts_[i], *target_.module);
            } else {
                ImportContactToBook(contacts_[i], *target_.book);
                // The book is written after each contact. A failed save is thrown on purpose, so
                // that it joins the conversion errors in the catch below and is listed under the
                // same record number.
                if (!target_.book->SaveToFile())
                    throw std::runtime_error(target_.book->LastSaveError());
            }
        } catch (const std::exception&) {
            // Numbered from one like the window title: index 4 is reported as record 5.
            failures.push_back("Unable to obtain data from record " + std::to_string(i + 1));
        }
    }
    if (ToTable()) {
        target_.module->AddDbi().EnableControls();
        target_.module->AddDbi().First();
    }
    QApplication::restoreOverrideCursor();
    setWindowTitle(ToTable() ? "Import Contacts to Database" : "Import Contacts to Address Book");
    // Shown after the loop and with the normal cursor back, so errors do not halt the import half
    // way.
    for (const std::string& failure : failures) Say(target_.dialogs, MessageKind::Error, failure);
    Say(target_.dialogs, MessageKind::Information, count + " contacts processed");
    return static_cast<int>(contacts_.size());
}

// Opens the preview that fits the target and waits until it closes. The contact can be passed by
// reference, because contacts_ is not changed meanwhile.
void TOutlookForm::ImportSelected() {
    if (selected_ < 0 || selected_ >= static_cast<int>(contacts_.size())) return;
    const ContactRecord& contact = contacts_[static_cast<std::size_t>(selected_)];
    if (ToTable()) {
        // Lives on the stack although it has a parent. It is destroyed at the end of the block,
        // which also takes it off the parent's list of children.
        TOut2TableForm preview(target_, contact, DataLines(), this);
        preview.exec();
    } else {
        TOut2BookForm preview(target_, contact, DataLines(), this);
        preview.exec();
    }
}

// ---- The preview windows -------------------------------------------------------------------

ContactPreviewForm::ContactPreviewForm(ContactTarget target, const QStringList& dataLines,
                                       const QString& caption, QWidget* parent)
    : QDialog(parent), target_(std::move(target)) {
    setWindowTitle(caption);
    UseWhiteText(*this);
    values_ = new ValueList(this);
    values_->setObjectName("lbData");
    values_->setDragEnabled(true);
    // Values can be dragged out but nothing can be dropped in, so the list stays complete and one
    // value can serve several fields.
    values_->setDragDropMode(QAbstractItemView::DragOnly);
    std::vector<std::string> lines;
    for (const QString& line : dataLines) lines.push_back(S(line));
    // The incoming lines are those of the contact window's data list. PreviewValues turns them
    // into the texts offered for dragging.
    for (const std::string& value : PreviewValues(lines)) values_->addItem(Q(value));
}

void ContactPreviewForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// Does from code what a drop with the mouse does. The multi-line edit is tried first and takes the
// value as a new line; a single-line edit is overwritten and ignores the line number. An unknown
// name changes nothing.
void ContactPreviewForm::DropValue(const QString& value, const QString& editName, int line) {
    if (auto* memo = findChild<DropLinesEdit*>(editName)) return memo->InsertLine(line, value);
    if (auto* edit = findChild<QLineEdit*>(editName)) edit->setText(value);
}

QStringList ContactPreviewForm::Values() const {
    QStringList values;
    for (int i = 0; i < values_->count(); ++i) values << values_->item(i)->text();
    return values;
}

// Lays out one row per entry of kTableEdits, then fills in what the contact provides. The edits
// must exist before the filling, since they are found by name.
TOut2TableForm::TOut2TableForm(ContactTarget target, const ContactRecord& c,
                               const QStringList& dataLines, QWidget* parent)
    : ContactPreviewForm(std::move(target), dataLines, "Import From Contacts to Database", parent) {
    setObjectName("Out2TableForm");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Larkspur database record", this), 0, 0, 1, 2);
    int row = 1;
    for (const EditSpec& spec : kTableEdits) {
        layout->addWidget(new QLabel(spec.caption, this), row, 0);
        auto* edit = new DropLineEdit(this);
        edit->setObjectName(spec.name);
        layout->addWidget(edit, row++, 1);
    }
    // QLineEdit cuts longer text to this length, also when it is set from code: a middle name
    // "Marie" arrives as "M".
    Edit("edInit")->setMaxLength(1);
    layout->addWidget(new QLabel("Data List", this), 0, 2);
    // Starts in row 1 and spans the edits beside it. After the 21 edits the row counter stands at
    // 22, so the span is 21.
    layout->addWidget(&DataList(), 1, 2, row - 1, 1);
    auto* hint = new QLabel(
        " Drag and drop from Data List to the data fields if Needed.  Then click the Import "
        "Button",
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint, row++, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(" &Import ", this);
    import->setObjectName("btnImport");
    auto* close = new QPushButton("Clo&se", this);
    buttons->addWidget(import);
    buttons->addWidget(close);
    layout->addLayout(buttons, row, 0, 1, 3);
    connect(import, &QPushButton::clicked, this, [this] { Import(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    const ContactLines shared = SharedContactLines(c);
    // The contact's Title is the form of address and goes to the prefix, while JobTitle fills the
    // edit captioned "Title". The note and the three data edits have no source here and start
    // empty.
    const std::pair<const char*, std::string> filled[] = {
        {"edFirst", c.FirstName},
        {"edLast", c.LastName},
        {"edInit", c.MiddleName},
        {"edSuffix", c.Suffix},
        {"edPrefix", c.Title},
        {"edJobTitle", c.JobTitle},
        {"edAddress1", shared.street1},
        {"edAddress2", shared.street2},
        {"edCity", c.MailingAddressCity},
        {"edState", c.MailingAddressState},
        {"edZip", c.MailingAddressPostalCode},
        {"edCountry", BookCountry(c.MailingAddressCountry)},
        {"edPhone1", shared.phone1},
        {"edPhone2", shared.phone2},
        {"edFax", shared.fax},
        {"edOrg", c.CompanyName},
        {"edEmail", c.Email1Address},
    };
    for (const auto& [name, text] : filled) Edit(name)->setText(Q(text));
}

// Returns null for a name that no edit has. Callers use the result directly, so the names they
// pass must be in kTableEdits.
QLineEdit* TOut2TableForm::Edit(const char* name) const {
    return findChild<QLineEdit*>(name);
}

QString TOut2TableForm::Text(const char* editName) const {
    return Edit(editName)->text();
}

// Writes the edits as they stand now, not the contact they were filled from. The window stays open
// after success and failure alike; Close ends it.
bool TOut2TableForm::Import() {
    addresses::TDBIDM& module = *target_.module;
    addresses::tAddDbi& dbi = module.AddDbi();
    AddressTableImportTarget table(module);
    // Pairs each table column with its edit. All 21 edits appear, so an empty one writes an empty
    // text to its column.
    const std::pair<const char*, const char*> fields[] = {
        {"LAST", "edLast"},         {"FIRST", "edFirst"},       {"INIT", "edInit"},
        {"PREFIX", "edPrefix"},     {"TITLE", "edJobTitle"},    {"ORG", "edOrg"},
        {"ADDRESS1", "edAddress1"}, {"ADDRESS2", "edAddress2"}, {"CITY", "edCity"},
        {"STATE", "edState"},       {"ZIP", "edZip"},           {"COUNTRY", "edCountry"},
        {"PHONE1", "edPhone1"},     {"PHONE2", "edPhone2"},     {"FAX", "edFax"},
        {"EMAIL", "edEmail"},       {"NOTE", "edNote"},         {"DATA1", "edData1"},
        {"DATA2", "edData2"},       {"DATA3", "edData3"},       {"SUFFIX", "edSuffix"},
    };
    try {
        // Opens the new record. The field values must come between this and Post, which completes
        // it.
        table.Append();
        for (const auto& [field, edit] : fields) table.SetText(field, S(Text(edit)));
        dbi.SetFieldInteger("ID", 0);
        // Read once, so that both dates of the new record are the same.
        const dataset::TDateTime today = dbi.Now();
        dbi.SetFieldDate("ENTDATE", today);
        dbi.SetFieldDate("LASTUSED", today);
        table.Post();
    } catch (const std::exception& error) {
        Say(target_.dialogs, MessageKind::Error, error.what());
        return false;
    }
    // With "Smith" the message says "Contact for Smith imported into", without a last name just
    // "Contact imported into".
    const std::string last = S(Text("edLast"));
    Say(target_.dialogs, MessageKind::Information,
        "Contact" + (last.empty() ? std::string() : " for " + last) + " imported into " +
            target_.addressFileName);
    return true;
}

TOut2BookForm::TOut2BookForm(ContactTarget target, const ContactRecord& c,
                             const QStringList& dataLines, QWidget* parent)
    : ContactPreviewForm(std::move(target), dataLines, "Import from Contacts to Address Book",
                         parent) {
    setObjectName("Out2BookForm");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(" Eight lines Maximum", this), 0, 0, 1, 2);
    memo_ = new DropLinesEdit(this);
    memo_->setObjectName("mmoBook");
    layout->addWidget(memo_, 1, 0, 1, 2);
    int row = 2;
    // The number in the object name ties each edit to its caption and to Misc. Prefilled text
    // longer than 40 characters is cut as well.
    for (int field = 0; field < 5; ++field) {
        layout->addWidget(new QLabel(kMiscCaptions[field], this), row, 0);
        auto* edit = new DropLineEdit(this);
        edit->setObjectName(QString("edMisc%1").arg(field));
        edit->setMaxLength(40);
        layout->addWidget(edit, row++, 1);
    }
    layout->addWidget(new QLabel("Data List", this), 0, 2);
    // Spans the address and the five edits next to it: the row counter is 7 by now, which gives
    // rows 1 to 6.
    layout->addWidget(&DataList(), 1, 2, row - 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(" &Import ", this);
    import->setObjectName("btnImport");
    auto* close = new QPushButton("Clo&se", this);
    buttons->addWidget(import);
    buttons->addWidget(close);
    layout->addLayout(buttons, row, 0, 1, 3);
    connect(import, &QPushButton::clicked, this, [this] { Import(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    QStringList lines;
    for (const std::string& line : ContactBookLines(c)) lines << Q(line);
    memo_->setPlainText(lines.join('\n'));
    const ContactLines shared = SharedContactLines(c);
    findChild<QLineEdit*>("edMisc0")->setText(Q(shared.phone1));
    // The second phone belongs to field 3, because fax and email hold 1 and 2. Field 4, "Other",
    // is left for the user.
    findChild<QLineEdit*>("edMisc3")->setText(Q(shared.phone2));
    findChild<QLineEdit*>("edMisc1")->setText(Q(shared.fax));
    findChild<QLineEdit*>("edMisc2")->setText(Q(shared.email));
}

// An empty text would split into one empty line, so it is answered with an empty list, which
// Import relies on to refuse it. Blank lines between or after others are kept.
QStringList TOut2BookForm::Lines() const {
    if (memo_->toPlainText().isEmpty()) return {};
    return memo_->toPlainText().split('\n');
}

// Valid for 0 to 4. Another number finds no edit, and the result is used without a check.
QString TOut2BookForm::Misc(int field) const {
    return findChild<QLineEdit*>(QString("edMisc%1").arg(field))->text();
}

// Takes the memo's lines and the five extra fields as edited, adds them as one entry and writes
// the book at once. Each failure shows its own message and returns false, leaving the window open
// for a correction.
bool TOut2BookForm::Import() {
    std::vector<std::string> lines;
    for (const QString& line : Lines()) lines.push_back(S(line));
    if (lines.empty()) {
        Say(target_.dialogs, MessageKind::Information, "The address has no lines to import.");
        return false;
    }
    addresses::TBookList& book = *target_.book;
    try {
        // The first line is passed a second time as a text of its own, so the list must not be
        // empty here; the check above sees to that. The extra fields go in by number, in the order
        // of kMiscCaptions.
        book.AddEntry(lines, lines.front(), 0, "",
                      {S(Misc(0)), S(Misc(1)), S(Misc(2)), S(Misc(3)), S(Misc(4))});
    } catch (const std::exception& error) {
        Say(target_.dialogs, MessageKind::Error, error.what());
        return false;
    }
    if (!book.SaveToFile()) {
        Say(target_.dialogs, MessageKind::Error,
            "Unable to save " + book.FileName() + "\r\n" + book.LastSaveError());
        return false;
    }
    Say(target_.dialogs, MessageKind::Information,
        "Contact " + lines.front() + " imported into " +
            std::filesystem::path(book.FileName()).filename().string());
    return true;
}

}  // namespace lks::transfer
