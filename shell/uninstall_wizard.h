#pragma once

// "Larkspur Uninstall Wizard" (TUninstWizForm): the choice between a normal uninstall and
// removing every file, the folders and files that will go, listed before anything is
// removed, and the last warning. It removes nothing itself: on " &Un-install Larkspur " it
// closes with the plan chosen, which the program carries out once it has ended.

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/uninstall_feedback.h"
#include "updates/uninstall_plan.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// The uninstall chosen in the wizard, carried out once the program has let go of its files.
struct ChosenUninstall {
    // Planned again once the program has ended: what it wrote while closing is its own too.
    updates::UninstallPlaces places;
    updates::UninstallPlan plan;
    bool removeAll = false;
    std::filesystem::path programFile;
};

// What the program says once the uninstall is done: what went, what stayed, the program file
// left to delete, and anything that could not be removed (`failures`).
std::string UninstallDoneMessage(const ChosenUninstall& done,
                                 const std::vector<std::string>& failures);

class TUninstWizForm final : public QDialog {
  public:
    enum Page { pgChoose, pgIntro, pgGetInfo, pgShowFiles, pgUninstall };

    // `feedback` mails the answers of the feedback page; none: nothing can be sent.
    TUninstWizForm(updates::UninstallPlaces places, platform::Dialogs& dialogs,
                   std::unique_ptr<UninstallFeedbackMail> feedback, QWidget* parent = nullptr);
    ~TUninstWizForm() override;

    bool RemoveAll() const { return removeAll_; }
    // The plan for the mode chosen, as the pages list it.
    const updates::UninstallPlan& Plan() const;
    Page CurrentPage() const;

    void NormalCMDClick();
    void DeleteCMDClick();
    void NextCMDClick();
    void BackCMDClick();
    void UninstallCMDClick();
    void SendCMDClick();
    // The answers on the feedback page.
    FeedbackAnswers Answers() const;
    UninstallFeedbackMail* Feedback() { return feedback_.get(); }

    QListWidget* lbDirs;
    QListWidget* lbFiles;
    // What a data folder not made by the program holds besides the program's files.
    QListWidget* lbKept;
    QLabel* lblLastWarning;
    QCheckBox* cbTooHard;
    QCheckBox* cbFoundBetter;
    QCheckBox* cbNotWanted;
    QPlainTextEdit* mmoInput;
    QPushButton* SendCMD;
    QLabel* pnlWarning;

  private:
    void Step(int direction);
    void PageChanged();
    void FillFolders();
    void ShowFilesOf(int row);
    void FeedbackSent(bool sent);

    updates::UninstallPlaces places_;
    // The plan the lists show.
    updates::UninstallPlan plan_;
    platform::Dialogs& dialogs_;
    std::unique_ptr<UninstallFeedbackMail> feedback_;
    bool removeAll_ = false;
    // A network connection is known to send the feedback over.
    bool dialUpAvailable_ = false;
    bool waitCursor_ = false;
    QStackedWidget* Nbook1;
    QPushButton* NormalCMD;
    QPushButton* DeleteCMD;
    QPushButton* BackCMD;
    QPushButton* NextCMD;
};

}  // namespace lks::shell
