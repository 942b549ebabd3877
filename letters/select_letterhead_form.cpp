/*
 * Runs the letterhead chooser: a list of the descriptions found in the template folder, with
 * buttons that act on the selected one. Handlers that need a letterhead get it through Selected(),
 * which tells the user when there is none. Renaming and deleting are left to the template file
 * helpers, and the list is then read from the folder again, so the folder stays the record of what
 * exists. The form's answer is the list's selection, which the caller reads while the form object
 * still exists.
 */
#include "letters/select_letterhead_form.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "letters/form_parts.h"
#include "letters/letter_questions.h"
#include "letters/template_files.h"
#include "platform/dialogs.h"

namespace lks::letters {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// The list is a child of the form, so Qt deletes it with the form. services_ carries references to
// the dialogs, which must outlive the form.
TSelectLetterHeadForm::TSelectLetterHeadForm(LetterheadChooserServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), lbDescription_(new QListWidget(this)) {
    setObjectName("SelectLetterHeadForm");
    setWindowTitle("Select Letter Head");
    lbDescription_->setObjectName("lbDescription");
    auto* caption = new QLabel("Description", this);
    caption->setStyleSheet("color: white;");
    auto* now = NamedButton(" Use This One &Now ", "btnUseNow", this);
    auto* eachTime = NamedButton(" &Use This One Each Time ", "btnEachTime", this);
    auto* clearDefault = NamedButton(" Clear Default Selection ", "btnClearDefault", this);
    auto* edit = NamedButton(" &Edit Selected Description ", "btnEdit", this);
    auto* remove = NamedButton(" &Delete Selected Letterhead ", "btnDelete", this);
    auto* create = NamedButton(" &Create New Letterhead ", "btnCreate", this);
    auto* close = NamedButton(" &Close ", "btnClose", this);
    connect(now, &QPushButton::clicked, this, [this] { UseNow(); });
    connect(eachTime, &QPushButton::clicked, this, [this] { UseEachTime(); });
    connect(clearDefault, &QPushButton::clicked, this, [this] { ClearDefault(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditDescription(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(create, &QPushButton::clicked, this, [this] { CreateNew(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseForm(); });
    connect(lbDescription_, &QListWidget::itemDoubleClicked, this, [this] { UseNow(); });

    LayOutChooser(*this, caption, lbDescription_,
                  {now, eachTime, clearDefault, edit, remove, create}, close);
    resize(520, 320);
    // Comes last because FillList lets events run, and by then the widgets and connections must be
    // in place.
    FillList();
}

void TSelectLetterHeadForm::FillList() {
    // The selection goes with the old items, so after a refill the user has to select again.
    lbDescription_->clear();
    for (const std::string& description :
         ListDescriptions(services_.templateFolder, kLetterheadExtension)) {
        lbDescription_->addItem(QString::fromStdString(description));
        // Handles waiting events after each item, so the window keeps painting while a long folder
        // is listed.
        QApplication::processEvents();
    }
}

std::string TSelectLetterHeadForm::SelectedDescription() const {
    const QList<QListWidgetItem*> selected = lbDescription_->selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->text().toStdString();
}

// An empty result can stand for "none" because a listed file has a non-empty stem: a file named
// just ".LHD" has no extension and is not listed.
std::string TSelectLetterHeadForm::Selected() {
    std::string description = SelectedDescription();
    if (description.empty())
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Please select a letterhead"});
    return description;
}

// Any answer other than 1 counts as a refusal. The empty last caption goes with questions that
// have two choices.
bool TSelectLetterHeadForm::AskFirst(const std::string& text, const char* first,
                                     const char* second) {
    return services_.shellDialogs.AskWithButtons(QString::fromStdString(text), first, second, "") ==
           1;
}

void TSelectLetterHeadForm::UseNow() {
    if (Selected().empty()) return;
    // The selection is left in place, since it is what the caller reads after acceptance.
    accept();
}

void TSelectLetterHeadForm::CloseForm() {
    // Clears both the selection and the current row, so SelectedDescription() gives an empty
    // string and the list reports row -1 after Close.
    lbDescription_->clearSelection();
    lbDescription_->setCurrentRow(-1);
    reject();
}

void TSelectLetterHeadForm::UseEachTime() {
    const std::string description = Selected();
    if (description.empty()) return;
    if (!AskFirst("This will make " + Quoted(description) + " the default letterhead", " &Ok ",
                  " &Cancel "))
        return;
    // The default is set before the second question, so answering No there keeps the new default
    // and leaves the form open.
    services_.setDefaultLetterhead(description);
    if (AskFirst(Quoted(description) + " has been made the default. Do you want to use it now?",
                 " &Yes ", " &No "))
        UseNow();
}

void TSelectLetterHeadForm::ClearDefault() {
    if (!AskFirst("Clear the default letterhead Selection?", " &Ok ", " &Cancel ")) return;
    // Passes an empty description as the default. The list's selection plays no part here.
    services_.setDefaultLetterhead({});
}

void TSelectLetterHeadForm::EditDescription() {
    const std::string description = Selected();
    if (description.empty()) return;
    // AskName starts from the current description and puts the user's text into the same variable.
    QString entered = QString::fromStdString(description);
    if (!services_.shellDialogs.AskName("Edit the Description", entered)) return;
    RenameDescription(services_.dialogs, services_.templateFolder, kLetterheadExtension,
                      description, entered.toStdString());
    // Refills even when the rename was refused, which also drops a description whose file has
    // disappeared.
    FillList();
}

void TSelectLetterHeadForm::DeleteSelected() {
    const std::string description = Selected();
    if (description.empty()) return;
    DeleteDescription(services_.dialogs, services_.templateFolder, kLetterheadExtension,
                      description);
    FillList();
}

void TSelectLetterHeadForm::CreateNew() {
    // An empty std::function would throw when called, so the button just refreshes the list when
    // no creator was given.
    if (services_.createLetterhead) services_.createLetterhead();
    FillList();
}

void TSelectLetterHeadForm::paintEvent(QPaintEvent*) {
    PaintBlueBands(*this);
}

}  // namespace lks::letters
