/*
 * Builds a dialog with two radio buttons, opens it with the stored fax method selected, and passes
 * the selection to the caller's store callback when Close is clicked.
 */
#include "fax/qt/which_fax_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lks::fax {

TWhichFaxForm::TWhichFaxForm(std::uint8_t method, std::function<void(std::uint8_t)> store,
                             QWidget* parent)
    : QDialog(parent), methods_(new QButtonGroup(this)), store_(std::move(store)) {
    setObjectName("WhichFaxForm");
    setWindowTitle("Select a Fax Method");
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        " You can fax with our integrated fax driver or by using an external fax program.\n\n"
        " Select the one you want to use from the Document Toolbar.",
        this);
    text->setObjectName("Label1");
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* group = new QGroupBox(this);
    group->setObjectName("rgWhichFax");
    auto* column = new QVBoxLayout(group);
    // No item stands for "ask each time": the group lets all be clear.
    methods_->setExclusive(true);
    // The button ids follow the caption order and must match the Method values: 0 for Integrated,
    // 1 for External.
    int id = 0;
    for (const char* caption : {"Integrated Fax Driver", "External Fax Software"}) {
        auto* radio = new QRadioButton(caption, group);
        radio->setObjectName(id == 0 ? "rbIntegrated" : "rbExternal");
        methods_->addButton(radio, id++);
        column->addWidget(radio);
    }
    // A stored 2, or any larger value, has no button, so button() would return null; the test
    // skips it and leaves both clear.
    if (method <= External) methods_->button(method)->setChecked(true);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("BitBtn1");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    row->addWidget(close);
    layout->addLayout(row);
}

// With nothing selected checkedId() gives -1, which becomes 2 (AskEachTime). Once a button is
// selected, the exclusive group won't let a click clear it.
std::uint8_t TWhichFaxForm::ChosenMethod() const {
    const int id = methods_->checkedId();
    return id == Integrated || id == External ? static_cast<std::uint8_t>(id)
                                              : static_cast<std::uint8_t>(AskEachTime);
}

// Only this path stores the choice; Escape or the window's close box rejects the dialog and leaves
// the setting alone.
void TWhichFaxForm::BitBtn1Click() {
    // An empty callback is skipped, since calling it would throw.
    if (store_) store_(ChosenMethod());
    accept();
}

}  // namespace lks::fax
