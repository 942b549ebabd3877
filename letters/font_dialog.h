#pragma once

// The letter window's font dialog: face, size and the four styles of the toolkit's font
// chooser, with the text colour from the 16-entry palette beside it.

#include <QDialog>

#include "letters/font_settings.h"

class QComboBox;
class QFontDialog;

namespace lks::letters {

class TLetterFontDialog final : public QDialog {
  public:
    static constexpr int kHelpContext = 34;

    explicit TLetterFontDialog(QWidget* parent = nullptr);

    // Shows the record: its face, size, palette colour and styles.
    void SetFont(const FontSettingsRecord& font);
    // What the dialog shows, as a record: the face cut to 40 characters, the colour as the
    // palette index of the colour chosen.
    FontSettingsRecord Font() const;

    QFontDialog& Fonts() { return *fonts_; }
    QComboBox& Colors() { return *colors_; }

  private:
    QFontDialog* fonts_;
    QComboBox* colors_;
    QString givenName_;
    QString shownName_;
};

}  // namespace lks::letters
