#pragma once

// The template chooser: the templates of the template folder by description; one is used as
// a new document or loaded for editing, and descriptions are renamed and deleted here.

#include <QDialog>
#include <filesystem>
#include <string>

class QListWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::letters {

class LetterQuestions;

class TSelectTemplateForm final : public QDialog {
  public:
    TSelectTemplateForm(std::filesystem::path templateFolder, platform::Dialogs& dialogs,
                        LetterQuestions& shellDialogs, QWidget* parent = nullptr);

    // The chosen template's file; empty when none was chosen.
    const std::string& FileName() const { return fileName_; }
    // Whether the template starts a new document (else it is loaded for editing).
    bool UseAsNew() const { return useAsNew_; }

    QListWidget& Descriptions() { return *lbDescription_; }

    void FillList();
    void UseSelected();
    void LoadAndEdit();
    void EditDescription();
    void DeleteSelected();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The selected description; empty (after "Please select a template") when none is.
    std::string Selected();
    void Choose(bool useAsNew);

    std::filesystem::path folder_;
    platform::Dialogs& dialogs_;
    LetterQuestions& shellDialogs_;
    QListWidget* lbDescription_;
    std::string fileName_;
    bool useAsNew_ = false;
};

}  // namespace lks::letters
