#pragma once

#include <initializer_list>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace lks::letters {

// A push button with the object name the scripted dialogs and tests find it by.
QPushButton* NamedButton(const char* caption, const char* name, QWidget* parent);

// The blue fade of the letter forms: 256 bands of (height + 255) / 256 pixels, band i in
// red 0, green 0, blue i. Call from the form's paint event.
void PaintBlueBands(QWidget& form);

// The layout of a chooser: the caption over the list on the left, the action buttons down
// the right with the close button at the bottom.
void LayOutChooser(QWidget& form, QLabel* caption, QListWidget* list,
                   std::initializer_list<QPushButton*> actions, QPushButton* close);

}  // namespace lks::letters
