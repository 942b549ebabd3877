/*
 * Lets the user pick an indexed field, type a value and read the address found, working on a table
 * that is passed in by reference. The constructor notes the table's order before it selects a
 * search index, and a click in the field list changes the index that later typing searches. Typing
 * and the navigator buttons move the table itself, after which the read-only memo is filled again
 * from the shell. Both ways of closing run through FormClose, which stores the chosen field and
 * asks for the first order back.
 */
#include "addresses/forms/quick_search_form.h"

#include "addresses/address_filter.h"
#include "addresses/field_names.h"
#include "addresses/forms/form_parts.h"
#include "dataset/dataset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::addresses {

// CurrentOrder runs in the initializer list, before the body selects a search index. Taken any
// later, startOrder_ would hold the search's own order and FormClose would have nothing useful to
// restore.
TQuickSearchForm::TQuickSearchForm(tabledb::TLksTable& table, const TFldObj& fieldNames,
                                   FilterHistory& history, TFilterFormShell& shell, QWidget* parent)
    : QDialog(parent),
      table_(table),
      history_(history),
      shell_(shell),
      startOrder_(CurrentOrder(table)),
      choices_(IndexedFields(fieldNames, IndexNames(table))),
      fields_(new QListWidget(this)),
      input_(new QLineEdit(this)),
      memo_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("QuickSearchForm"));
    setWindowTitle(QStringLiteral("Quick Search"));
    QWidget* panel = shell_.CreateGradientPanel(*this);
    panel->setObjectName(QStringLiteral("GradPanel1"));
    auto* addressLabel = new QLabel(QStringLiteral("Current Address"), this);
    addressLabel->setObjectName(QStringLiteral("Label1"));
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    auto* fieldLabel = new QLabel(QStringLiteral("     Field to Search by"), panel);
    fieldLabel->setObjectName(QStringLiteral("Label2"));
    fieldLabel->setStyleSheet(shell_.ColorScheme() == 0 ? QStringLiteral("color: white")
                                                        : QStringLiteral("color: navy"));
    fields_->setObjectName(QStringLiteral("lbFields"));
    auto* directions = new QLabel(QStringLiteral("Type a search value"), panel);
    directions->setObjectName(QStringLiteral("lblDirections"));
    input_->setObjectName(QStringLiteral("edInput"));

    auto* navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto* navigatorLayout = new QHBoxLayout(navigator);
    int button = 0;
    for (const char* caption : {"|<", "<", ">", ">|"}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), navigator);
        // Buttons in a dialog are auto-default unless told otherwise, so Enter in the input could
        // press one and move the table.
        b->setAutoDefault(false);
        navigatorLayout->addWidget(b);
        // The number is captured by value, so each button keeps its own 0 to 3 while the counter
        // goes on.
        connect(b, &QPushButton::clicked, this, [this, button] { DBNavigator1Click(button); });
        ++button;
    }
    auto* close = MakeButton(*this, QStringLiteral(" &Close "), "CloseCMD");
    auto* menu = new QMenuBar(this);
    QAction* help = MakeMenuItem(*menu, QStringLiteral("&Help"), "Help1");

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(fieldLabel);
    panelLayout->addWidget(fields_);
    panelLayout->addWidget(directions);
    panelLayout->addWidget(input_);
    auto* addressSide = new QVBoxLayout;
    addressSide->addWidget(addressLabel);
    addressSide->addWidget(memo_);
    addressSide->addWidget(navigator);
    addressSide->addWidget(close);
    auto* body = new QHBoxLayout;
    body->addWidget(panel);
    body->addLayout(addressSide);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(body);

    for (const FieldChoice& choice : choices_)
        fields_->addItem(QString::fromStdString(choice.DisplayName));
    // The row comes from the remembered field if the table still has its index, else from the
    // index in use at the start, else it is 0. With no choices it stays -1 and the table's order
    // is left alone.
    int selected = -1;
    if (!FindIndexName(table_, history_.QuickSearchField).empty())
        selected = IndexOfChoice(choices_, history_.QuickSearchField);
    if (selected < 0) selected = IndexOfChoice(choices_, startOrder_.IndexName);
    if (selected < 0 && !choices_.empty()) selected = 0;
    if (selected >= 0) {
        fields_->setCurrentRow(selected);
        // The search goes by the field shown as chosen.
        SelectIndexIfPresent(table_, choices_[static_cast<std::size_t>(selected)].FieldName);
    }

    connect(fields_, &QListWidget::itemClicked, this, [this] { lbFieldsClick(); });
    connect(input_, &QLineEdit::textChanged, this, [this] { edInputChange(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });
}

void TQuickSearchForm::showEvent(QShowEvent* event) {
    ShowCurrentAddress();
    shell_.ApplyCharSetToForm(*this);
    QDialog::showEvent(event);
}

void TQuickSearchForm::ShowCurrentAddress() {
    memo_->setPlainText(shell_.CurrentAddress().join(QLatin1Char('\n')));
}

void TQuickSearchForm::lbFieldsClick() {
    // Qt gives -1 when no row is current, so both ends are checked before the row indexes
    // choices_.
    const int row = fields_->currentRow();
    if (row < 0 || row >= static_cast<int>(choices_.size())) return;
    SelectIndexIfPresent(table_, choices_[static_cast<std::size_t>(row)].FieldName);
    input_->setFocus();
}

void TQuickSearchForm::edInputChange() {
    // When nothing is found the memo keeps the address it already shows.
    if (FindOnIndex(table_, input_->text().toStdString())) ShowCurrentAddress();
}

void TQuickSearchForm::DBNavigator1Click(int button) {
    dataset::TDataSet& table = DataSetOf(table_);
    switch (button) {
        case 0:
            table.First();
            break;
        case 1:
            table.Prior();
            break;
        case 2:
            table.Next();
            break;
        default:
            table.Last();
            break;
    }
    // Outside database mode the memo is not refreshed after a move.
    if (shell_.DatabaseMode()) ShowCurrentAddress();
    // With the old value selected, the next text typed there replaces it.
    input_->selectAll();
}

void TQuickSearchForm::FormClose() {
    // Closing by the window frame runs closeEvent, and QDialog then goes on through reject to
    // done, so this is reached twice. The flag is not set back, so the work is done once per
    // object.
    if (closed_) return;
    closed_ = true;
    const int row = fields_->currentRow();
    if (row >= 0 && row < static_cast<int>(choices_.size()))
        history_.QuickSearchField = choices_[static_cast<std::size_t>(row)].FieldName;
    try {
        // The field is stored before this, so a failure here does not lose it, and the exception
        // must not stop the dialog from closing.
        RestoreOrder(table_, startOrder_);
    } catch (const std::exception&) {
        // The table stays in the search's order.
    }
}

void TQuickSearchForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TQuickSearchForm::done(int result) {
    // Runs before QDialog::done, which hides the dialog and reports the result, so code waiting
    // for that result meets the table after the attempt to restore its order.
    FormClose();
    QDialog::done(result);
}

}  // namespace lks::addresses
