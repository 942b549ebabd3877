/*
 * Turns a block's QFont and colour into the letter dialog's settings record, runs the dialog on it
 * and builds a new font and colour from the accepted record.
 */
#include "shell/envelopes/block_font.h"

#include <QDialog>
#include <QWidget>

#include <algorithm>

#include "letters/font_dialog.h"
#include "letters/font_settings.h"

namespace lks::shell {

std::optional<BlockFont> ChooseBlockFont(const BlockFont& shown, QWidget* parent) {
    letters::FontSettingsRecord record;
    record.Name = shown.font.family().toStdString();
    // pointSize() is -1 for a font sized in pixels, and the record holds the size in one byte;
    // both ends are clamped, so -1 becomes 1 and 300 becomes 255.
    record.Size = static_cast<uint8_t>(std::clamp(shown.font.pointSize(), 1, 255));
    record.Color = static_cast<uint8_t>(letters::FontColorToIndex(shown.color));
    record.Bold = shown.font.bold();
    record.Italic = shown.font.italic();
    record.Underline = shown.font.underline();
    record.StrikeOut = shown.font.strikeOut();
    letters::TLetterFontDialog dialog(parent);
    dialog.SetFont(record);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const letters::FontSettingsRecord chosen = dialog.Font();
    QFont font(QString::fromStdString(chosen.Name));
    // Size 0 leaves Qt's default.
    if (chosen.Size > 0) font.setPointSize(chosen.Size);
    font.setBold(chosen.Bold);
    font.setItalic(chosen.Italic);
    font.setUnderline(chosen.Underline);
    font.setStrikeOut(chosen.StrikeOut);
    return BlockFont{font, letters::FontColorFromIndex(chosen.Color)};
}

}  // namespace lks::shell
