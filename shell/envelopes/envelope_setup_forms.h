#pragma once

// The envelope set-up dialogs of the Envelopes tab: feed methods and feed adjustments, text
// margins, a new envelope's size and name, the name alone, and the fonts of envelopes and
// label sheets. Each changes the envelope types or the envelope settings and saves them at
// once.

#include <QDialog>
#include <QFont>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/envelopes/block_font.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lks::labels {
class EnvelopeTypes;
class LabelKindTable;
}  // namespace lks::labels

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// The font dialog of envelopes and labels offers sizes up to this.
inline constexpr int kMostFontPoints = 20;

struct Globals;
class BitmapResources;
class EnvelopeLabelServices;
class SettingsFile;
class ShellDialogs;

// What the dialogs work on.
struct EnvelopeFormContext {
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    labels::EnvelopeTypes& types;
    EnvelopeLabelServices& envelopes;
    const BitmapResources& bitmaps;
    // The font dialog: the chosen font and colour, or nothing when cancelled.
    std::function<std::optional<BlockFont>(const BlockFont&)> chooseFont;
    // The main window's command of a handler name; absent where the program has none.
    std::function<void(const std::string& handler)> runCommand = {};
};

// Clears the feed adjustments of a new feed, saying so when one was set.
void ResetFeedAdjustments(Globals& globals, const SettingsFile& settings,
                          platform::Dialogs& dialogs);

// The envelope's stored caption (the default when none is stored), and storing one.
QString EnvelopeCaptionOf(const Globals& globals, int number);
void StoreEnvelopeCaption(Globals& globals, const SettingsFile& settings, int number,
                          const QString& caption);

// The dialogs' blue background and their row of envelope buttons.
class EnvelopeDialog : public QDialog {
  public:
    EnvelopeDialog(EnvelopeFormContext context, const QString& caption, QWidget* parent);
    // The envelope being edited, 0 before one is chosen.
    int Chosen() const { return chosen_; }
    void ChooseEnvelope(int number);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Adds the four envelope buttons to the dialog's layout.
    QWidget* EnvelopeButtons();
    virtual void EnvelopeChosen() {}
    void Say(const std::string& text);
    // The default caption of an envelope in the units in force.
    QString DefaultCaption(int number) const;

    EnvelopeFormContext context_;

  private:
    int chosen_ = 0;
};

// " Envelope Feed Methods": the ten feeds, the adjustments and the printer's own settings.
class TEnvFeedForm final : public EnvelopeDialog {
  public:
    TEnvFeedForm(EnvelopeFormContext context, QWidget* parent = nullptr);

    void ChooseFeed(int feed);
    // " &Accept ": false when the form stays open.
    bool CloseCMDClick();
    void Adjustments1Click();
    QString FeedModeText() const;
    // Opens the printer's envelope settings (replaceable); true when it closed with OK.
    std::function<bool()> ShowPaperSizeForm;

  private:
    void PressButtons();
    QLabel* feedMode_;
};

// "Feed Adjustments".
class TCorrectionForm final : public EnvelopeDialog {
  public:
    TCorrectionForm(EnvelopeFormContext context, QWidget* parent = nullptr);
    void ResetCMDClick();

  private:
    void Show();
    void Store();
    QCheckBox* rotate_;
    QRadioButton* shiftRight_;
    QRadioButton* shiftLeft_;
    QRadioButton* noShift_;
};

// The edits of lengths in inches or millimetres.
class EnvelopeLengthDialog : public EnvelopeDialog {
  public:
    using EnvelopeDialog::EnvelopeDialog;
    bool Millimetres() const;
    void SetMillimetres(bool millimetres);

  protected:
    // The unit choice with its two captions.
    QWidget* UnitChoice(const QString& inches, const QString& millimetres);
    QLineEdit* LengthEdit(const char* name);
    void ShowLength(QLineEdit& edit, double inches) const;
    double Inches(const QLineEdit& edit) const;
    virtual void UnitsSwitched(bool toMillimetres);

  private:
    QRadioButton* inches_ = nullptr;
    QRadioButton* millimetres_ = nullptr;
};

// "Envelope Text Margins".
class TMarginForm final : public EnvelopeLengthDialog {
  public:
    TMarginForm(EnvelopeFormContext context, QWidget* parent = nullptr);
    void SaveCMDClick();
    void DefaultsCMDClick();
    QLineEdit& Edit(const char* name);

  private:
    void EnvelopeChosen() override;
    void ShowEnvelope();
    void UnitsSwitched(bool toMillimetres) override;
    QLabel* which_;
    QLabel* width_;
    QLabel* height_;
    QWidget* entry_;
};

// "Configure New Envelope" and "Change Envelope Name".
class TDefineCustomForm final : public EnvelopeLengthDialog {
  public:
    // Without `sizes` only the name is edited ("Change Envelope Name").
    TDefineCustomForm(EnvelopeFormContext context, bool sizes, QWidget* parent = nullptr);
    void SaveCMDClick();
    void DefaultsCMDClick();
    void UseDimensionsClicked();
    QLineEdit& Name() { return *name_; }
    QLineEdit& Width() { return *width_; }
    QLineEdit& Height() { return *height_; }
    QCheckBox& UseDimensions() { return *useDimensions_; }

  private:
    void EnvelopeChosen() override;
    void UnitsSwitched(bool toMillimetres) override;
    bool sizes_;
    QString keptName_;
    QLineEdit* name_;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* useDimensions_;
    QWidget* entry_;
};

// "Fonts for Envelopes and Labels".
class TAdjFontForm final : public EnvelopeDialog {
  public:
    // The Help menu's two topics.
    static constexpr int kEnvelopeFontsHelp = 90;
    static constexpr int kLabelFontsHelp = 261;
    TAdjFontForm(EnvelopeFormContext context, ShellDialogs& questions,
                 labels::LabelKindTable& kinds, QWidget* parent = nullptr);
    void EnvelopeFonts(int number);
    // Sheet kind slot 0 to 7.
    void LabelFonts(int kind, const QString& caption);

  private:
    ShellDialogs& questions_;
    labels::LabelKindTable& kinds_;
};

// A text block's font (envelope or label block) as the font dialog shows it, and the
// dialog's choice stored in the block: the name cut to 31 bytes, the size and the style.
template <typename Block>
QFont BlockQFont(const Block& block) {
    QFont font(QString::fromStdString(block.fontName));
    if (block.fontSize > 0) font.setPointSize(block.fontSize);
    font.setBold((block.fontStyle & 1) != 0);
    font.setItalic((block.fontStyle & 2) != 0);
    font.setUnderline((block.fontStyle & 4) != 0);
    font.setStrikeOut((block.fontStyle & 8) != 0);
    return font;
}

template <typename Block>
BlockFont BlockFontOf(const Block& block) {
    return {BlockQFont(block), platform::Color(static_cast<std::uint32_t>(block.fontColor))};
}

template <typename Block>
void StoreBlockFont(Block& block, const BlockFont& chosen) {
    const QFont& font = chosen.font;
    block.fontName = font.family().toLatin1().left(31).toStdString();
    block.fontSize = static_cast<std::int16_t>(std::clamp(font.pointSize(), 1, kMostFontPoints));
    block.fontStyle =
        static_cast<std::uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) |
                                  (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0));
    block.fontColor = static_cast<std::int32_t>(chosen.color.value());
}

}  // namespace lks::shell
