#pragma once

#include <QComboBox>
#include <QFrame>
#include <QStringList>
#include <QToolButton>
#include <string>

#include "richtext/editor/qt/custom_tool_panel.h"
#include "richtext/editor/tool_control.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::richtext {

// What a format combo box lists and sends.
enum class TRtComboBoxStyle : uint8_t {
    cbsStandard,
    cbsPrinterFonts,
    cbsScreenFonts,
    cbsAnyFonts,
    cbsTrueTypeFonts,
    cbsFontSize,
    cbsFontSizeManual,
    cbsColor,
    cbsBKColor,
    cbsParColor,
    cbsHtmlFontSize,
    cbsParAlignment,
};

// Which fonts a font list offers: those the printer can print (every scalable font: the
// printer gets the font's outlines) or all the screen's.
enum class TFontSelChoice : uint8_t { fsPrinterFonts, fsScreenFonts };
// The font families of that choice, sorted; with trueTypeOnly only TrueType fonts.
QStringList FontFamilies(TFontSelChoice choice, bool trueTypeOnly);
// Whether a font family has TrueType outlines.
bool IsTrueTypeFont(const QString& family);
// Whether item index of a font list is a TrueType font; the answer is kept with the item.
bool IsTrueTypeFont(QComboBox& box, int index);
// Draws the TrueType mark before each TrueType font in the list of box.
void ShowTrueTypeMarks(QComboBox& box);

// Shows number in a list of numbers: selects its item, or inserts " N" in order where it is
// missing (appending it after the last).
void SelectNumberItem(QComboBox& box, int number);

// A picture button that sends one formatting command (a group and a number) to the linked
// editor: kind 6 when it went down, 7 when it went up. The four alignment buttons act as
// one radio group.
class TRtToolButton final : public QToolButton {
    Q_OBJECT

  public:
    TRtToolButton(int group, int number, const QString& text, QWidget* parent = nullptr);
    int StyleGroup() const { return group_; }
    int StyleNumber() const { return number_; }
    void SetEditor(TRtToolTarget* editor) { editor_ = editor; }
    // The state kept while the panel is disabled.
    bool SavedEnabled() const { return savedEnabled_; }
    void SetSavedEnabled(bool value) { savedEnabled_ = value; }
    bool SavedFlag() const { return savedFlag_; }
    void SetSavedFlag(bool value) { savedFlag_ = value; }

  private:
    void Clicked();

    int group_;
    int number_;
    TRtToolTarget* editor_ = nullptr;
    bool savedEnabled_ = true;
    bool savedFlag_ = false;
};

// A format combo box: fonts, sizes, colours or alignments; a choice goes to the editor once,
// when the list closes (also when it closes on the value it showed).
class TRtComboBox final : public QComboBox {
    Q_OBJECT

  public:
    explicit TRtComboBox(TRtComboBoxStyle style, QWidget* parent = nullptr);
    TRtComboBoxStyle ComboBoxStyle() const { return style_; }
    void SetEditor(TRtToolTarget* editor) { editor_ = editor; }
    bool DontApplyChanges() const { return dontApplyChanges_; }
    void SetDontApplyChanges(bool value) { dontApplyChanges_ = value; }
    bool SavedEnabled() const { return savedEnabled_; }
    void SetSavedEnabled(bool value) { savedEnabled_ = value; }
    bool SavedFlag() const { return savedFlag_; }
    void SetSavedFlag(bool value) { savedFlag_ = value; }
    // Shows the number: selects its item, or inserts " N" in order where it is missing.
    void SelectNumberItem(int number);
    // Shows the text: selects the item equal to it (ignoring case), adding it when missing.
    void SelectTextItem(const QString& text);
    // Sends the shown choice to the editor, as a closing list does.
    void ApplyChoice();
    void ApplyChoice(int index);
    // A colour list drops down with the document's colours; a list closed without a choice
    // still sends the value shown, and the editor gets the keyboard back. A box hidden with the
    // page under it, its list never dropped, sends nothing.
    void showPopup() override;
    void hidePopup() override;

  private:
    void RefillColors();
    void FocusEditor();

    TRtComboBoxStyle style_;
    TRtToolTarget* editor_ = nullptr;
    bool chosenSinceDrop_ = false;
    bool dropped_ = false;
    bool dontApplyChanges_ = false;
    bool savedEnabled_ = true;
    bool savedFlag_ = false;
};

// A panel of tool buttons and format combo boxes linked to an editor; it passes every
// message on to NextToolBar and arranges its children in rows.
class TRtToolPanel final : public TRtCustomToolPanel {
    Q_OBJECT

  public:
    explicit TRtToolPanel(QWidget* parent = nullptr);

    int XGap() const { return xGap_; }
    void SetXGap(int value) { xGap_ = value; }
    int YGap() const { return yGap_; }
    void SetYGap(int value) { yGap_ = value; }
    bool Autoalign() const { return autoalign_; }
    void SetAutoalign(bool value) { autoalign_ = value; }
    // Where the chain-loop message shows; none: it is only reported through OnChainLoop.
    void SetDialogs(platform::Dialogs* dialogs) { dialogs_ = dialogs; }

    TRtToolButton* AddButton(int group, int number, const QString& text, const QString& hint);
    TRtComboBox* AddCombo(TRtComboBoxStyle style, const QString& name, int width);
    TRtToolButton* Button(int group, int number) const;

    bool SelectButton(int id, int group, int number) override;
    bool DeselectButton(int id, int group, int number) override;
    bool EnableButton(int id, int group, int number, bool enable) override;
    void UpdateComboValue(int kind, std::string_view text, int number) override;
    void UpdateEnabled() override;
    // Places the visible children in rows (with XGap and YGap), in the order of their places
    // (top, then left; children not placed yet after them, in the order they came), and takes
    // their height.
    void ArrangeControls();

  protected:
    void LinkChildren(TRtToolTarget* editor) override;
    void SetControlEnabled(bool enabled) override;
    void DoResize() override;
    void changeEvent(QEvent* event) override;
    void TrueTypeOnlyChanged() override;

  private:
    platform::Dialogs* dialogs_ = nullptr;
    bool arranging_ = false;
    int xGap_ = 2;
    int yGap_ = 2;
    bool autoalign_ = true;
};

}  // namespace lks::richtext
