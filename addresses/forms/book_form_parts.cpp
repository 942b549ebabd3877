/*
 * Builds the pieces that the address dialogs have in common, from buttons and the help menu to the
 * extra-field edits and the wait cursor. The widgets get a Qt parent that deletes them, so callers
 * hold plain pointers and free nothing. The typing limit set when the edits are built is adjusted
 * again whenever a text is shown.
 */
#include "addresses/forms/book_form_parts.h"

#include "addresses/forms/address_form_shell.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

#include "platform/qt/enter_edit.h"

namespace lks::addresses {

QPushButton* NamedButton(QWidget& parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), &parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The form is the connection's context, so the connection ends with it; the shell is held by
// reference and must outlive the form.
QMenuBar* HelpMenuBar(QDialog& form, TAddressFormShell& shell) {
    auto* menu = new QMenuBar(&form);
    QAction* help = menu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    QObject::connect(help, &QAction::triggered, &form,
                     [&form, &shell] { shell.ShowFormHelp(form); });
    return menu;
}

std::array<QLineEdit*, 5> AddExtraFieldEdits(QGroupBox& box,
                                             const std::array<const char*, 5>& captions,
                                             bool enterMoves) {
    auto* layout = new QGridLayout(&box);
    std::array<QLineEdit*, 5> edits{};
    for (int field = 0; field < 5; ++field) {
        QLineEdit* edit = enterMoves ? new platform::TEnterEdit(&box) : new QLineEdit(&box);
        // Field 2, for example, becomes "edMisc2" in grid row 2.
        edit->setObjectName(QStringLiteral("edMisc%1").arg(field));
        edit->setMaxLength(kTypedExtraFieldLength);
        edits[field] = edit;
        layout->addWidget(new QLabel(QString::fromLatin1(captions[field]), &box), field, 0);
        layout->addWidget(edit, field, 1);
    }
    return edits;
}

// A text of 47 characters raises the limit to 47; a following one of 10 brings it back to 40.
void ShowExtraField(QLineEdit& edit, const QString& text) {
    // Qt cuts a text to the edit's limit as it is set.
    edit.setMaxLength(std::max(kTypedExtraFieldLength, static_cast<int>(text.size())));
    edit.setText(text);
}

// Qt stacks override cursors, so scopes may nest as long as each push has its pop.
WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace lks::addresses
