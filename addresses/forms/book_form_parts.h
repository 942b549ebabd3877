#pragma once

#include <array>

class QDialog;
class QString;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QWidget;

namespace lks::addresses {

class TAddressFormShell;

// A push button with that object name and caption.
QPushButton* NamedButton(QWidget& parent, const char* name, const char* caption);

// The form's menu bar with its "&Help" item ("Help1"), which opens the form's help topic.
QMenuBar* HelpMenuBar(QDialog& form, TAddressFormShell& shell);

// What may be typed into an extra field; the book itself holds 50 characters.
inline constexpr int kTypedExtraFieldLength = 40;

// Fills the box with the five extra-field edits "edMisc0" to "edMisc4" (at most 40
// characters typed each) under the captions, one row each, and returns them. With `enterMoves`,
// Enter in an edit moves to the next control.
std::array<QLineEdit*, 5> AddExtraFieldEdits(QGroupBox& box,
                                             const std::array<const char*, 5>& captions,
                                             bool enterMoves);

// Shows an entry's stored extra field in its edit. A text longer than may be typed (entries
// copied from a table or imported hold up to 50 characters) is shown whole, so that saving the
// entry back does not cut it; the edit then takes no more than that text's length.
void ShowExtraField(QLineEdit& edit, const QString& text);

// An hourglass cursor for the life of the scope.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace lks::addresses
