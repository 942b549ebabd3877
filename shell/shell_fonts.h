#pragma once

#include <QFont>
#include <QString>

namespace lks::shell {

// A font of the given family (substituted by its installed stand-in), points and weight.
QFont MakeFont(const QString& family, int points, bool bold = false);

}  // namespace lks::shell
