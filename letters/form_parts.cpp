#include "letters/form_parts.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::letters {

QPushButton* NamedButton(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

void PaintBlueBands(QWidget& form) {
    QPainter painter(&form);
    const int band = (form.height() + 255) / 256;
    for (int i = 0; i < 256; ++i)
        painter.fillRect(0, i * band, form.width(), band, QColor(0, 0, i));
}

void LayOutChooser(QWidget& form, QLabel* caption, QListWidget* list,
                   std::initializer_list<QPushButton*> actions, QPushButton* close) {
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : actions) buttons->addWidget(button);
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
