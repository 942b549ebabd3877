#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QMenuBar;
class QPushButton;
class QTextEdit;
class QGroupBox;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::mail {

// Shows the result log of the last run or the e-mail history, lets the user edit, save or
// print it, and choose when results are shown.
class TEmailLogVuForm final : public QDialog {
  public:
    // whenShow: the current choice (0 always, 1 on failure, 2 never).
    TEmailLogVuForm(platform::Dialogs& dialogs, std::string programDir, int whenShow,
                    QWidget* parent = nullptr);
    ~TEmailLogVuForm() override;

    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;
    // The history view hides the help menu and the result choice.
    void HideHistoryControls();

    QTextEdit* WP1() const { return editor_; }
    QGroupBox* rgShowResults() const { return choice_box_; }
    QPushButton* SaveCMD() const { return save_; }
    QPushButton* PrintCMD() const { return print_; }
    QPushButton* CloseCMD() const { return close_; }
    int SelectedChoice() const;
    void SelectChoice(int index);

    void SaveCMDClick();
    void PrintCMDClick();
    void CloseCMDClick();

    // Stores a changed choice (the INI file); throws when it cannot be written.
    std::function<void(int whenShow)> StoreChoice;
    // Prints the text; the button is hidden when not set.
    std::function<void(const QString& text)> Print;

  private:
    platform::Dialogs& dialogs_;
    std::string program_dir_;
    int when_show_;
    QMenuBar* menu_;
    QTextEdit* editor_;
    QGroupBox* choice_box_;
    QButtonGroup* choice_;
    QPushButton* save_;
    QPushButton* print_;
    QPushButton* close_;
};

}  // namespace lks::mail
