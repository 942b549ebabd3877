/*
 * Helpers that set check boxes and combo boxes from code.
 */
#include "shell/control_routines.h"

#include <QCheckBox>
#include <QComboBox>

#include "shell/core/globals.h"

namespace lks::shell {

namespace {

// Raises a flag for the length of a scope. The destructor sets it to false, not to its earlier
// value, so scopes on the same flag must not be nested.
class QuietCheckScope {
  public:
    explicit QuietCheckScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~QuietCheckScope() { flag_ = false; }
    QuietCheckScope(const QuietCheckScope&) = delete;
    QuietCheckScope& operator=(const QuietCheckScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

void SetCheckedQuietly(QCheckBox& box, bool checked, Globals& globals) {
    QuietCheckScope quiet(globals.QuietCheck);
    box.setChecked(checked);
}

void SelectComboItemByText(QComboBox& combo, const QString& text) {
    const int index = combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText gives -1 when nothing matches, and passing that on would clear the present
    // selection.
    if (index >= 0) combo.setCurrentIndex(index);
}

void ApplyCharSetToForm(QWidget&, const Globals&) {}

}  // namespace lks::shell
