#pragma once

// The character-set chooser: the font character set that the letter editor tags its fonts
// with (written into saved RTF as "\fcharsetN") and reads 8-bit plain text in.

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lks::letters {

class ProgramSettings;

struct CharacterSetName {
    std::string_view Name;
    int32_t Value;
};

// The 19 font character sets by their names, in the chooser's order.
inline constexpr std::array<CharacterSetName, 19> kCharacterSets{{
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
}};

// The upper half of a character set's code page (bytes 0xA0 to 0xFF) as text; pairs of them
// for the double-byte sets. Shows what a set holds.
QString CharacterSetSample(int32_t charset);

// "Character set Selection Form": a click on a name puts that set in force at once (setting
// and in-use flag) and shows its characters in the memo; Cancel (also closing the window)
// puts back what was in force when the form opened; Accept hands the set to the program
// (onAccept) and writes OPTIONS "International Character Set".
class TCharsetForm : public QDialog {
  public:
    explicit TCharsetForm(ProgramSettings& settings, QWidget* parent = nullptr);

    // What Accept applies the chosen set to: the letter window's fonts, the input dialog.
    std::function<void()> onAccept;

    void ListBox1Click(int row);
    void CancelCMDClick() { reject(); }
    void AcceptCMDClick();

    void reject() override;

  private:
    ProgramSettings& settings_;
    int32_t savedSetting_;
    bool savedInUse_;
    QListWidget* list_;
    QPlainTextEdit* memo_;
    QPushButton* cancel_;
    QPushButton* accept_;
};

}  // namespace lks::letters
