/*
 * Runs the character-set chooser as a modal dialog and spreads an accepted set to the windows that
 * use it.
 */
#include "shell/documents/charset_command.h"

#include "letters/charset_form.h"
#include "letters/memo_form.h"
#include "shell/input_dlg.h"
#include "shell/letter_program_settings.h"
#include "shell/main_form.h"

namespace lks::shell {

bool RunCharsetChooser(TMainForm& form, QWidget* parent) {
    Globals& g = form.Environment().globals;
    LetterProgramSettings settings(g, form.Environment().settings);
    letters::TCharsetForm chooser(settings, parent);
    // Reads the set from the globals when called, so the input dialog gets the value current at
    // acceptance.
    chooser.onAccept = [&form, &g] {
        if (auto* letter = dynamic_cast<letters::TMemoForm*>(form.MemoForm()))
            letter->ApplyInternationalCharSet();
        form.InputDialog().CharSet = g.InternationalCharSet;
    };
    return chooser.exec() == QDialog::Accepted;
}

}  // namespace lks::shell
