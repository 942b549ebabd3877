#pragma once

// The forms that type, choose, change, rename and delete return addresses.

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::labels {
class tRT;
}

namespace lks::shell {

class SettingsFile;
class ShellDialogs;
struct Globals;

// What the return-address forms work with.
struct ReturnAddressContext {
    labels::tRT& rt;
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    ShellDialogs& shellDialogs;
};

// "Return Address Form": types a new return address and saves it as the default.
class TGetReturnAddressForm final : public QDialog {
  public:
    explicit TGetReturnAddressForm(ReturnAddressContext context, QWidget* parent = nullptr);

    QPlainTextEdit& Memo() { return *returnMemo_; }
    void PasteCMDClick();
    void ClearCMDClick();
    // Asks for a description, saves the address under it and makes it the default.
    void SaveCMDClick();

  private:
    ReturnAddressContext context_;
    QPlainTextEdit* returnMemo_;
};

// "Return Address Editor": chooses, shows, changes, renames, deletes and adds return addresses.
class TSelectReturnForm final : public QDialog {
  public:
    explicit TSelectReturnForm(ReturnAddressContext context, QWidget* parent = nullptr);

    QListWidget& List() { return *descriptions_; }
    QPlainTextEdit& Memo() { return *returnMemo_; }
    void lbDescriptionClick();
    void SaveCMDClick();
    void DeleteCMDClick();
    void EditDescriptCMDClick();
    void AddCMDClick();
    void UseCMDClick();
    void CloseCMDClick();

  protected:
    void reject() override;

  private:
    // Lists the descriptions and selects `wanted` (the default, else the first), showing its
    // lines.
    void FillList(const std::string& wanted);
    void ShowLines();
    std::string Selected() const;
    bool Ask(const std::string& text, const std::string& title = {});
    void Say(const std::string& text);

    ReturnAddressContext context_;
    QListWidget* descriptions_;
    QPlainTextEdit* returnMemo_;
    QPushButton* addButton_;
    bool closing_ = false;
};

// The memo's lines.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo);

}  // namespace lks::shell
