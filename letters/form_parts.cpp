/*
 * Gives the letter forms their shared pieces: named buttons, the painted background, and a chooser
 * layout with a list beside a column of buttons. Widgets are created or arranged here, while their
 * signals are left to the caller.
 */
#include "letters/form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/form_gradient.h"

namespace lks::letters {

QPushButton* NamedButton(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

void PaintBlueBands(QWidget& form) {
    // The painter lives for this call alone, so it has finished with the form before the paint
    // event returns.
    QPainter painter(&form);
    platform::PaintBlueFormGradient(painter, form.size());
}

void LayOutChooser(QWidget& form, QLabel* caption, QListWidget* list,
                   std::initializer_list<QPushButton*> actions, QPushButton* close) {
    // Created without a parent; adding it to the form's layout at the end hands over its
    // ownership.
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : actions) buttons->addWidget(button);
    // The stretch takes up the spare height and so keeps the close button at the bottom, apart
    // from the actions.
    buttons->addStretch();
    buttons->addWidget(close);
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(list, 1);
    auto* layout = new QHBoxLayout(&form);
    layout->addLayout(column, 1);
    layout->addLayout(buttons);
}

}  // namespace lks::letters
