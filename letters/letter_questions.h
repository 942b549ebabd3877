#pragma once

#include <QString>

namespace lks::letters {

// The program's question and input forms as the letter windows ask through them.
class LetterQuestions {
  public:
    virtual ~LetterQuestions() = default;

    // The question form: 1, 2 or 3 for the button pressed, 0 when closed without a button. A
    // button shows only when its caption is not empty.
    virtual int AskWithButtons(const QString& message, const QString& caption1,
                               const QString& caption2, const QString& caption3) = 0;

    // As AskWithButtons, with the ticked "Always confirm" box shown exactly when alwaysConfirm
    // is true; afterwards alwaysConfirm takes the box's state (a hidden box stays ticked).
    virtual int AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                                       const QString& caption2, bool& alwaysConfirm,
                                       const QString& caption3) = 0;

    // The one-line input form taking letters and digits, showing `name` first: true on OK with
    // a non-empty entry. The entry goes back into name whichever button closed the form.
    virtual bool AskName(const QString& caption, QString& name) = 0;
};

}  // namespace lks::letters
