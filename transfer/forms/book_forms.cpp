// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/old_address_book.h"
#include "tabledb/table.h"

#include "transfer/forms/book_forms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

namespace lks::transfer {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// Takes the length from the view instead of looking for a terminating zero, so text that is part
// of a longer string converts correctly. The bytes are read as UTF-8.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Line breaks in both explanations are single carriage returns. They have to go through Shown
// before a label gets them.
constexpr const char* kToOlderText =
    "This routine can convert your LARKSPUR address books to a format that  can be used in the "
    "program WRENFIELD.\rNOTE:  Wrenfield address books only support five lines. Any data in "
    "lines 6,7, and 8 will be lost.\r\rThe current LARKSPUR address book will be converted. It "
    "will not be altered.\r\r Select a folder and file name for the new Wrenfield file.\r(if you "
    "have Wrenfield installed, that would be the logical location)";
constexpr const char* kFromOlderText =
    "This routine can convert any address books you may have been using in the program "
    "WRENFIELD into a format that will work in this version of LARKSPUR.\r\rSelect the WRENFIELD "
    "address book you want to convert. It will not be altered.\r\rYou will be asked if you want "
    "to start a new address book, or append the addresses to the current address book.";
// The pattern matches the ".add" ending that SelectFile gives to the files it names.
constexpr const char* kOldBookFilter = "Wrenfield Address Books|*.add|";

// QLabel breaks plain text at line feeds, so each carriage return becomes one: "a\r\rb" shows as
// two lines with an empty one between them.
QString Shown(const char* text) {
    return QString(text).replace('\r', '\n');
}

// Text on the blue gradient is white.
void UseWhiteText(QWidget& form) {
    // Works on a copy, because it is setPalette that applies the colour and passes it on to child
    // widgets such as the labels.
    QPalette palette = form.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    form.setPalette(palette);
}

}  // namespace

// Builds the controls from the caller's settings, then connects them so that later choices go
// straight back. The copy mode and description in the context are references, so a change made
// here stays even when the window is cancelled. The body reads context_, since the parameter has
// already been moved from.
TdBaseToBookForm::TdBaseToBookForm(Context context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setObjectName("dBaseToBookForm");
    setWindowTitle("Save Database Addresses to Address Book");
    UseWhiteText(*this);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName("Label1");
    label_->setWordWrap(true);
    layout->addWidget(label_);
    auto* modeBox = new QGroupBox(this);
    modeBox->setObjectName("rgCopyMode");
    auto* modeLayout = new QVBoxLayout(modeBox);
    modes_ = new QButtonGroup(this);
    // Each button's id is its index in the names, which is also the number stored in copyMode and
    // cast to BookCopyMode in Save. Reordering the names without the enum would select the wrong
    // mode.
    for (std::size_t i = 0; i < kBookCopyModeNames.size(); ++i) {
        auto* button = new QRadioButton(Q(kBookCopyModeNames[i]), modeBox);
        modes_->addButton(button, static_cast<int>(i));
        modeLayout->addWidget(button);
    }
    layout->addWidget(modeBox);
    fields_ = new QComboBox(this);
    fields_->setObjectName("cbFields");
    for (const std::string_view name : kBookDescriptionNames) fields_->addItem(Q(name));
    layout->addWidget(fields_);
    // A stored value outside the list leaves all the buttons unchecked instead of asking the group
    // for a button it does not have.
    if (context_.copyMode >= 0 && context_.copyMode < static_cast<int>(kBookCopyModeNames.size()))
        modes_->button(context_.copyMode)->setChecked(true);
    if (context_.descriptionFields >= 0 &&
        context_.descriptionFields < static_cast<int>(kBookDescriptionNames.size()))
        fields_->setCurrentIndex(context_.descriptionFields);
    // Connected after the controls are filled. QComboBox selects its first item by itself when
    // that item is added, so an earlier connection would overwrite the stored description choice
    // with 0.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { context_.copyMode = id; });
    connect(fields_, &QComboBox::currentIndexChanged, this,
            [this](int index) { context_.descriptionFields = index; });
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(" &Save ", this);
    save->setObjectName("SaveCMD");
    auto* cancel = new QPushButton(" &Cancel ", this);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const std::string book = context_.book.FileName();
    // With all records the text gives the table's record count, otherwise the current record's
    // first line. When that line is empty too, the label stays blank.
    if (context_.allRecords)
        label_->setText(Q("Saving " + std::to_string(context_.module.tblAddress().RecordCount()) +
                          " addresses to " + book));
    else if (!context_.currentFirstLine.empty())
        label_->setText(Q("Saving: \"" + context_.currentFirstLine + "\" to " + book));
}

// Qt paints the child widgets after their parent, so the gradient lies behind the controls. It is
// drawn for the present size and follows a resize.
void TdBaseToBookForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// Uses click() because idClicked reports clicks. A plain setChecked would move the mark but leave
// copyMode at its old value.
void TdBaseToBookForm::SetCopyMode(BookCopyMode mode) {
    modes_->button(static_cast<int>(mode))->click();
}

// The signal comes just when the index changes. With a stored -1 the box already stands at 0, so
// choosing 0 here leaves -1 stored, and Save reads that as 0.
void TdBaseToBookForm::SetDescription(BookDescription kind) {
    fields_->setCurrentIndex(static_cast<int>(kind));
}

int TdBaseToBookForm::Save() {
    // Negative stored choices count as the first entry: -1 becomes 0 for the mode and for the
    // description alike.
    const BookCopyOptions options{
        .mode = static_cast<BookCopyMode>(std::max(0, context_.copyMode)),
        .description = static_cast<BookDescription>(std::max(0, context_.descriptionFields)),
        .askSave = [this](const std::string& description) {
            // Asked from within CopyTableToBook for an address the book already holds. Any answer
            // other than Yes counts as a refusal.
            return context_.dialogs.ShowMessage(
                       {MessageKind::Warning, Buttons::YesNo,
                        "This exact address already exists under the description: " + description +
                            "\r\n\r\nDo you want to save it?"}) == DialogResult::Yes;
        }};
    // Override cursors stack up in Qt, so this one needs exactly one restore on either way out.
    // Both come before a message is shown, which gives the dialog its normal pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int added = 0;
    try {
        added = CopyTableToBook(context_.module, context_.book, context_.allRecords, options);
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        context_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, error.what()});
        // The assignment did not complete, so this returns 0. The window stays open, and neither
        // the book nor the settings are saved on this path.
        return added;
    }
    QApplication::restoreOverrideCursor();
    if (!context_.book.SaveToFile())
        context_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok,
                                      "Unable to save " + context_.book.FileName() + "\r\n" +
                                          context_.book.LastSaveError()});
    // The callback may be left out of the context; calling an empty std::function would throw.
    if (context_.saveSettings) context_.saveSettings();
    accept();
    return added;
}

// The direction is fixed for the window's lifetime by toOlderFormat, which selects the explanation
// here and the file dialog and conversion later.
TConvertAddBkForm::TConvertAddBkForm(Context context, const QString& caption,
                                     const QString& selectCaption, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setObjectName("ConvertAddBkForm");
    setWindowTitle(caption);
    setMinimumWidth(560);
    UseWhiteText(*this);
    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel(Shown(context_.toOlderFormat ? kToOlderText : kFromOlderText), this);
    explanation->setObjectName("Label1");
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* select = new QPushButton(selectCaption, this);
    select->setObjectName("SelEMLOcationCMD");
    layout->addWidget(select);
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("lblEMfile");
    layout->addWidget(fileLabel_);
    auto* cancel = new QPushButton(" &Cancel ", this);
    layout->addWidget(cancel);
    connect(select, &QPushButton::clicked, this, [this] { SelectFile(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TConvertAddBkForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// Choosing a file leads directly into Convert; there is no separate start button. A cancelled
// dialog or an empty name leaves the window as it was.
void TConvertAddBkForm::SelectFile() {
    platform::FileRequest request;
    request.filter = kOldBookFilter;
    request.folder = context_.booksDir;
    if (context_.toOlderFormat) {
        request.save = true;
        request.title = "Select a location and filename for the Wrenfield address book";
        // Proposes the open book's own name with the other ending: "Home.bks" gives "Home.add".
        request.file_name = fs::path(context_.book.FileName()).stem().string() + ".add";
    } else {
        request.title = "Select the Wrenfield Address Book to convert";
    }
    std::optional<std::string> chosen = context_.dialogs.ChooseFile(request);
    if (!chosen || chosen->empty()) return;
    fs::path path(*chosen);
    // Appends to the name without a separator, so "Friends" becomes "Friends.add", while a name
    // that already has an extension is kept. A file to be read is taken exactly as chosen.
    if (context_.toOlderFormat && !path.has_extension()) path += ".add";
    Convert(path.string());
}

bool TConvertAddBkForm::Convert(const std::string& file) {
    fileLabel_->setText(Q(fs::path(file).filename().string()));
    const bool done = context_.toOlderFormat ? ConvertToOlder(file) : ConvertFromOlder(file);
    // The helper has already shown any error. The window stays open, so another file can be
    // selected.
    if (!done) return false;
    if (context_.dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                                      "Do you want to convert another address book?"}) ==
        DialogResult::Yes) {
        fileLabel_->clear();
        return true;
    }
    accept();
    return true;
}

// Builds the older book in memory first and then writes it out. An exception and a false result
// from SaveFile end in the same message.
bool TConvertAddBkForm::ConvertToOlder(const std::string& file) {
    addresses::TSortList old;
    old.SetFileName(file);
    try {
        addresses::FillOldBook(context_.book, old);
        if (old.SaveFile()) return true;
    } catch (const std::exception&) {
    }
    context_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, "Unable to save " + file});
    return false;
}

// Reads the file before asking for the target and before touching the open book, so an unreadable
// file or a cancelled question leaves that book unchanged.
bool TConvertAddBkForm::ConvertFromOlder(const std::string& file) {
    addresses::TSortList old;
    old.SetFileName(file);
    bool read = false;
    try {
        read = old.ReadFile();
    } catch (const std::exception&) {
        // A file that breaks off part way still counts as read if entries came in before the
        // error: with three of them the conversion goes on with those three.
        read = old.Count() > 0;
    }
    if (!read) {
        context_.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, "Unable to read " + file});
        return false;
    }
    const ConvertTarget target =
        context_.askTarget ? context_.askTarget() : ConvertTarget::CurrentBook;
    if (target == ConvertTarget::Cancelled) return false;
    addresses::TBookList& book = context_.book;
    if (target == ConvertTarget::NewBook) {
        if (const std::optional<std::string> name =
                context_.askName ? context_.askName() : std::nullopt) {
            // The old entries and the key counter go before the new name is set, so the converted
            // entries start a book of their own. The folder already ends with "/": "/books/" and
            // "Friends" give "/books/Friends.bks".
            book.Clear();
            book.SetKeyCounter(0);
            book.SetFileName(context_.booksDir + *name + ".bks");
        }
    }
    for (int i = 0; i < old.Count(); ++i) {
        if (context_.progress)
            context_.progress("Converting " + std::to_string(i + 1) + " of " +
                              std::to_string(old.Count()));
        // Lets the progress text repaint during the loop while holding back clicks and keys, which
        // could otherwise start a second conversion.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Each entry travels in a list of its own, so an exception costs that one entry and not
        // the rest of the batch.
        addresses::TSortList single;
        single.AddRecord(*old.Objects(i));
        try {
            addresses::AddOldBookEntries(single, book);
        } catch (const std::exception&) {
            // A text the book cannot hold: that entry is left out, the others come in.
        }
    }
    if (!book.SaveToFile())
        context_.dialogs.ShowMessage(
            {MessageKind::Error, Buttons::Ok,
             "Unable to save " + book.FileName() + "\r\n" + book.LastSaveError()});
    if (context_.progress) context_.progress(std::nullopt);
    return true;
}

}  // namespace lks::transfer
