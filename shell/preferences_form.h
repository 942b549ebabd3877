#pragma once

// "Larkspur Preferences" (TPrefForm): the preferences notebook. It holds the "Address Format"
// page: which of the four address formats the open table uses, its width, and the formats
// themselves, redefined in "User Defined Address Format" or reverted to their defaults.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "shell/preferences_dialog.h"

class QButtonGroup;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace lks::addresses {
class TAddrFrmtObj;
class TFldObj;
class TUserDefineFormShell;
}  // namespace lks::addresses

namespace lks::shell {

class TMainForm;

class TPrefForm final : public QDialog, public PreferencesDialog {
  public:
    // The widths a format's lines may have, as " Width  " offers them.
    static constexpr std::array<int, 6> kWidths{35, 40, 45, 50, 75, 100};

    TPrefForm(TMainForm& form, addresses::TAddrFrmtObj& formats, const addresses::TFldObj& names);
    ~TPrefForm() override;

    // Shows the dialog modally on the page of that caption.
    void ShowPage(const QString& page) override;

    // The memo of format n (0 to 3): each line that names fields, by their display names
    // joined by " / ".
    QString FormatText(int format) const;
    // Format n (0 to 3) in "User Defined Address Format", shown modally.
    void RedefineClick(int format);
    void RevertClick(int format);
    void FormatChosen(int format);
    void SaveChangesCMDClick();
    void Button1Click();

    QTabWidget* Pages() const { return pages_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowFormats();
    void LoadAddressFormatPage();
    // Runs the action; its failure is shown and the dialog goes on.
    void Guarded(const std::function<void()>& action);

    TMainForm& form_;
    addresses::TAddrFrmtObj& formats_;
    const addresses::TFldObj& names_;
    std::unique_ptr<addresses::TUserDefineFormShell> formatShell_;
    int savedFormat_ = 3;
    int savedWidth_ = 40;
    QTabWidget* pages_;
    QButtonGroup* formatChoice_;
    QButtonGroup* widthChoice_;
    std::array<QPlainTextEdit*, 4> memos_{};
};

}  // namespace lks::shell
