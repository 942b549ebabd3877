#pragma once

// The font of an envelope's or a label's text block as the font dialog shows it, and that
// dialog: face, size, styles and colour.

#include <QFont>

#include <optional>

#include "platform/color.h"

class QWidget;

namespace lks::shell {

struct BlockFont {
    QFont font;
    platform::Color color;
};

// Shows the letter window's font dialog (with its colours) on `shown`; the choice, or nothing
// when cancelled. The colour is one of the dialog's palette.
std::optional<BlockFont> ChooseBlockFont(const BlockFont& shown, QWidget* parent);

}  // namespace lks::shell
