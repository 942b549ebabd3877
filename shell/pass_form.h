#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class StartupPassword;

// The start-up password form. With a password file it asks for the password (verify mode);
// without one it records a new password typed twice (set mode). Closes with Accepted (OK)
// once a password is accepted or recorded, with Rejected (Cancel) on "&Exit ".
class TPassForm : public QDialog {
  public:
    // After a wrong entry, Continue waits this long before it takes the next one.
    static constexpr int kWrongEntryDelayMs = 1500;

    TPassForm(const StartupPassword& password, platform::Dialogs& dialogs,
              QWidget* parent = nullptr);

    bool VerifyMode() const { return verifyMode_; }
    void SetWrongEntryDelay(int ms) { wrongEntryDelayMs_ = ms; }

    void ContinueCMDClick();
    void BitBtn1Click();

    QLabel* lblP1;
    QLineEdit* edP1;
    QLabel* lblP2;
    QLineEdit* edP2;
    QPushButton* ContinueCMD;
    QPushButton* BitBtn1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Verify();
    void Record();
    void Message(const char* text);

    const StartupPassword& password_;
    platform::Dialogs& dialogs_;
    bool verifyMode_ = false;
    int wrongEntryDelayMs_ = kWrongEntryDelayMs;
};

}  // namespace lks::shell
