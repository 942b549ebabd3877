#pragma once

// "Label Layout Management Form": the label layouts saved for the kind of the label-sheet
// window in the current units, to load or delete one.

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class TLabelLayoutListForm final : public QDialog {
  public:
    // `kindCaption` is the main window's caption of the kind's sheet button.
    TLabelLayoutListForm(platform::Dialogs& dialogs, const std::string& folder, bool metric,
                         int kind, const QString& kindCaption, QWidget* parent = nullptr);

    int Count() const;
    QListWidget& List() { return *list_; }
    // The chosen layout's full file name; empty unless the form closed with OK.
    const std::string& Result() const { return result_; }
    void LoadCMDClick();
    void DeleteCMDClick();
    void CancelCMDClick();

  private:
    void Say(const std::string& text);

    platform::Dialogs& dialogs_;
    std::vector<std::string> files_;
    std::string result_;
    QListWidget* list_;
    QLabel* lblLabelStatus_;
};

}  // namespace lks::shell
