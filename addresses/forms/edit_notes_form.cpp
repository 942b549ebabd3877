/*
 * Edits one of three pick lists as plain text, one item to a line. The window title decides which
 * list it is, so the caller sets the title before showing the form; showEvent then calls
 * FormActivate, which loads the matching file and adapts the help context and menus. The menu
 * commands read the memo with Lines, change the items and write them back with SetLines, so
 * nothing reaches the file until SaveListCMDClick. Leaving by the other button drops the edits.
 */
#include "addresses/forms/edit_notes_form.h"

#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "platform/text_case.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace lks::addresses {

namespace {

// Help contexts of the three lists; FormActivate picks one by the kind of list.
constexpr int kNoteListHelp = 51;
constexpr int kPrefixListHelp = 76;
constexpr int kCategoryListHelp = 52;

void ShowPlain(TFormShell& shell, const std::string& text) {
    shell.Dialogs().ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

void ShowError(TFormShell& shell, const std::string& text) {
    shell.Dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, text});
}

}  // namespace

TEditNotesForm::TEditNotesForm(TFormShell& shell, TPickListFiles files, QWidget* parent)
    : QDialog(parent),
      shell_(shell),
      files_(std::move(files)),
      memo_(new QPlainTextEdit(this)),
      closeButton_(new QPushButton(QStringLiteral(" &Exit Without Saving "), this)),
      saveButton_(new QPushButton(QStringLiteral(" &Save List "), this)),
      autoFieldsMenu_(new QMenu(QStringLiteral("&AutoFields"), this)),
      sortMenu_(new QMenu(QStringLiteral("&Sort"), this)) {
    setObjectName(QStringLiteral("EditNotesForm"));
    // The form is a note list until the caller sets another title.
    setWindowTitle(QString::fromLatin1(kNoteListCaption));
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    closeButton_->setObjectName(QStringLiteral("CloseCMD"));
    saveButton_->setObjectName(QStringLiteral("SaveListCMD"));
    for (QPushButton* button : {closeButton_, saveButton_}) button->setAutoDefault(false);

    auto* menuBar = new QMenuBar(this);
    autoFieldsMenu_->setObjectName(QStringLiteral("AutoFields1"));
    QAction* addDate = autoFieldsMenu_->addAction(QStringLiteral("Add Todays &Date to Note List"));
    addDate->setObjectName(QStringLiteral("AddTodaysDatetoNoteList1"));
    QAction* addDateTime = autoFieldsMenu_->addAction(QStringLiteral("Add Date&Time to Note List"));
    addDateTime->setObjectName(QStringLiteral("AddDateTimetoNoteList1"));
    sortMenu_->setObjectName(QStringLiteral("Sort1"));
    QAction* sort = sortMenu_->addAction(QStringLiteral("&Sort List Alphabetically"));
    sort->setObjectName(QStringLiteral("SortListAlphabetically1"));
    menuBar->addMenu(autoFieldsMenu_);
    menuBar->addMenu(sortMenu_);
    QAction* help = menuBar->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(closeButton_);
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(memo_, 1);
    layout->addLayout(buttons);

    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveListCMDClick(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
    connect(addDate, &QAction::triggered, this, [this] { AddTodaysDatetoNoteList1Click(); });
    connect(addDateTime, &QAction::triggered, this, [this] { AddDateTimetoNoteList1Click(); });
    connect(sort, &QAction::triggered, this, [this] { SortListAlphabetically1Click(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });
}

// The title is the sole record of the kind and is compared exactly, so a changed or translated
// title gives None, and then no file is read or written.
TEditNotesForm::ListKind TEditNotesForm::Kind() const {
    const QString caption = windowTitle();
    if (caption == QLatin1String(kNoteListCaption)) return ListKind::NoteList;
    if (caption == QLatin1String(kPrefixListCaption)) return ListKind::Prefixes;
    if (caption == QLatin1String(kCategoryListCaption)) return ListKind::Categories;
    return ListKind::None;
}

// Points into files_, so the result lives as long as the form. It is null for a title that names
// none of the lists, and callers test for that.
const std::filesystem::path* TEditNotesForm::ListFile() const {
    switch (Kind()) {
        case ListKind::NoteList:
            return &files_.NoteList;
        case ListKind::Prefixes:
            return &files_.Prefixes;
        case ListKind::Categories:
            return &files_.Categories;
        case ListKind::None:
            break;
    }
    return nullptr;
}

void TEditNotesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Loading the file again then would throw away unsaved edits.
    if (!event->spontaneous()) FormActivate();
}

// Sets the form up for the list its title names. A file that can't be read leaves an empty memo
// and an error message, and the form stays usable. For an unknown title the memo is left as it is,
// the help context is 0 and both menus are hidden.
void TEditNotesForm::FormActivate() {
    shell_.ApplyCharSetToForm(*this);
    const ListKind kind = Kind();
    if (const std::filesystem::path* file = ListFile()) {
        if (std::optional<PickList> items = ReadPickList(*file)) {
            SetLines(*items);
        } else {
            SetLines({});
            ShowError(shell_, "Cannot open file \"" + file->string() + "\"");
        }
    }
    helpContext_ = kind == ListKind::NoteList     ? kNoteListHelp
                   : kind == ListKind::Prefixes   ? kPrefixListHelp
                   : kind == ListKind::Categories ? kCategoryListHelp
                                                  : 0;
    platform::SetHelpContext(*this, helpContext_);
    // Sorting is offered for categories alone, and the date fields for the note list alone; the
    // prefix list has neither.
    sortMenu_->menuAction()->setVisible(kind == ListKind::Categories);
    autoFieldsMenu_->menuAction()->setVisible(kind == ListKind::NoteList);
}

PickList TEditNotesForm::Lines() const {
    return SplitPickList(memo_->toPlainText().toStdString());
}

// Ends each item with a line break, the last one too, so the items "A" and "B" become two full
// lines and the cursor can go to an empty line below them. Replacing the whole text also clears
// the memo's undo history.
void TEditNotesForm::SetLines(const PickList& items) {
    QString text;
    for (const std::string& item : items) text += QString::fromStdString(item) + '\n';
    memo_->setPlainText(text);
}

// Writes the memo's lines to the list's file and closes the form as accepted. If writing fails,
// the form stays open after the error message, so the user can try again. Without a file for the
// title it accepts and writes nothing.
void TEditNotesForm::SaveListCMDClick() {
    if (const std::filesystem::path* file = ListFile()) {
        try {
            WritePickList(*file, Lines());
        } catch (const std::exception& e) {
            ShowError(shell_, e.what());  // the list stays in the editor
            return;
        }
    }
    accept();
}

// Adds the field as a new last line, unless a line already matches it as a whole; then it shows
// the given message and leaves the memo untouched. A line that merely contains the field among
// other text does not count as a match.
void TEditNotesForm::AddField(const char* field, const char* exists) {
    PickList lines = Lines();
    if (std::any_of(lines.begin(), lines.end(),
                    [field](const std::string& line) { return platform::SameText(line, field); })) {
        ShowPlain(shell_, exists);
        return;
    }
    lines.emplace_back(field);
    SetLines(lines);
}

void TEditNotesForm::AddTodaysDatetoNoteList1Click() {
    AddField(kDateField, "Date Field already exists");
}

void TEditNotesForm::AddDateTimetoNoteList1Click() {
    AddField(kDateTimeField, "Date /Time Field already exists");
}

// Sorts the lines in the memo by the rules of the user's locale, ignoring case. The lines become
// QStrings for the sort because QCollator compares those, and are turned back afterwards.
void TEditNotesForm::SortListAlphabetically1Click() {
    QStringList lines;
    for (const std::string& line : Lines()) lines << QString::fromStdString(line);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps lines that compare as equal in their existing order: "smith" above
    // "Smith" stays above it, and sorting again changes nothing.
    std::stable_sort(lines.begin(), lines.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    PickList sorted;
    for (const QString& line : lines) sorted.push_back(line.toStdString());
    SetLines(sorted);
}

void TEditNotesForm::Help1Click() {
    // Uses the context stored by FormActivate, so the topic follows the list being edited.
    shell_.ShowHelpTopic(helpContext_);
}

void TEditNotesForm::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
