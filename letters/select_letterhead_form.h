#pragma once

// The letterhead chooser: the letterheads of the template folder by description; one is used
// now or made the default, and descriptions are renamed and deleted here.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

class QListWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::letters {

class LetterQuestions;

struct LetterheadChooserServices {
    std::filesystem::path templateFolder;
    platform::Dialogs& dialogs;
    LetterQuestions& shellDialogs;
    // The default letterhead's description; setting it also writes it to the settings.
    std::function<std::string()> defaultLetterhead;
    std::function<void(const std::string&)> setDefaultLetterhead;
    // " &Create New Letterhead "; null while there is no letterhead editor.
    std::function<void()> createLetterhead;
};

class TSelectLetterHeadForm final : public QDialog {
  public:
    explicit TSelectLetterHeadForm(LetterheadChooserServices services, QWidget* parent = nullptr);

    // The caller reads the selection after the form closes; -1 for none.
    QListWidget& Descriptions() { return *lbDescription_; }
    // The selected description; empty for none.
    std::string SelectedDescription() const;

    void FillList();
    void UseNow();
    void CloseForm();
    void UseEachTime();
    void ClearDefault();
    void EditDescription();
    void DeleteSelected();
    void CreateNew();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The selected description; empty (after "Please select a letterhead") when none is.
    std::string Selected();
    // TDiaForm with the two captions: true for the first.
    bool AskFirst(const std::string& text, const char* first, const char* second);

    LetterheadChooserServices services_;
    QListWidget* lbDescription_;
};

}  // namespace lks::letters
