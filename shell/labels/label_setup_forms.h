#pragma once

// The two set-up dialogs of the stored label kinds: "Set Text Margins" (where the address and
// the return address start on the label) and "Configure new label Sheet" (the sheet's columns,
// rows, label size, margins and gaps).

#include <QDialog>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QWidget;

namespace lks::labels {
class LabelKindTable;
}
namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// The eight kind buttons and the entry panel both dialogs share.
class LabelKindDialog : public QDialog {
  public:
    // The kind buttons in the dialog's order, with their captions.
    static constexpr struct {
        const char* name;
        const char* caption;
        int kind;
    } kButtons[] = {
        {"Label5160CMD", "5160", 1},           {"Label5161CMD", "5161", 2},
        {"Label5162CMD", "5162", 3},           {"Label5163CMD", "5163", 5},
        {"Label5197CMD", "5197", 4},           {"Label5267CMD", "5267", 0},
        {"Label5164PCMD", "5164 Portrait", 6}, {"Label5164LCMD", "5164 Landscape", 7},
    };

    // Marks the kind's button and shows its values in the entry panel.
    void SelectKind(int kind);
    int SelectedKind() const { return kind_; }
    QLineEdit& Box(const char* name) { return *boxes_.at(name); }
    QPushButton& KindButton(const char* name) { return *buttons_.at(name); }
    bool EntryVisible() const;
    // The unit switch " inches" / " mm": converts every length box that holds a value.
    void SetMetric(bool metric);
    bool Metric() const { return metric_; }

  protected:
    LabelKindDialog(labels::LabelKindTable& kinds, platform::Dialogs& dialogs, bool metric,
                    QWidget* parent);
    // Adds a box with its caption to the entry panel.
    void AddBox(const char* name, const char* caption);
    // The Save, Revert to Defaults and Close buttons under the entry panel.
    void AddCommandButtons(std::function<void()> save, std::function<void()> revert,
                           const char* closeName);
    virtual void ShowValues() = 0;
    // Whether the unit switch converts the box; and the decimals of inches it then shows.
    virtual bool IsLengthBox(const std::string& name) const = 0;
    virtual int ConvertedInchDecimals() const = 0;
    void HideEntry();
    QString Length(float inches) const;
    // Shows a stored length in the box ("0.00" inches, "0.0" millimetres).
    void ShowLength(const char* name, float inches);
    // A length box in inches; nothing when it holds no number. A box still showing a stored
    // length gives that length.
    std::optional<double> Inches(const char* name) const;
    void Say(const std::string& text);

    labels::LabelKindTable& kinds_;
    platform::Dialogs& dialogs_;
    bool metric_;
    // The program's unit setting (the paper the sheet is checked against).
    const bool metricSetting_;
    int kind_ = -1;
    QLabel* status_;

  private:
    QWidget* entry_;
    QRadioButton* inches_;
    QRadioButton* millimetres_;
    std::map<std::string, QLineEdit*> boxes_;
    std::map<std::string, QPushButton*> buttons_;
    // What each length box was given to show, and the length behind it.
    struct ShownLength {
        QString text;
        double inches = 0;
    };
    std::map<std::string, ShownLength> shown_;
};

// "Set Text Margins".
class TLabelAdjustForm final : public LabelKindDialog {
  public:
    TLabelAdjustForm(labels::LabelKindTable& kinds, platform::Dialogs& dialogs, bool metric,
                     QWidget* parent = nullptr);
    // Stores the four margins into the kind once every box holds a number, and saves the kinds.
    bool SaveCMDClick();
    void DefaultCMDClick();

  private:
    void ShowValues() override;
    bool IsLengthBox(const std::string&) const override { return true; }
    int ConvertedInchDecimals() const override { return 3; }
};

// "Configure new label Sheet".
class TLabelCustomizeForm final : public LabelKindDialog {
  public:
    TLabelCustomizeForm(labels::LabelKindTable& kinds, platform::Dialogs& dialogs, bool metric,
                        QWidget* parent = nullptr);
    // Checks every box first, asks when the sheet looks too big for the paper, and only then
    // stores the eight values and saves the kinds; false when nothing was stored.
    bool SaveCMDClick();
    void DefaultCMDClick();
    // " &Print Label Outlines ": asks, then prints the marked kind's sheet with every label
    // outlined through TestPrint; false when nothing was printed.
    bool TestPrintCMDClick();
    // Told after a save (the main window re-labels its sheet buttons).
    std::function<void()> Saved;
    // Prints the kind's sheet outlined (a label-sheet window made for it).
    std::function<void(int kind)> TestPrint;

  private:
    void ShowValues() override;
    bool IsLengthBox(const std::string& name) const override { return name.starts_with("dim"); }
    int ConvertedInchDecimals() const override { return 2; }
};

}  // namespace lks::shell
