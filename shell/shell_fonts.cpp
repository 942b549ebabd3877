/*
 * Makes a QFont after asking the platform for the family's substitute; points must be above zero
 * for Qt.
 */
#include "shell/shell_fonts.h"

#include "platform/font_substitutes.h"

namespace lks::shell {

QFont MakeFont(const QString& family, int points, bool bold) {
    QFont font(QString::fromStdString(platform::SubstituteFontFamily(family.toStdString())));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

}  // namespace lks::shell
