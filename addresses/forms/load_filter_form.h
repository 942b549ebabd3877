#pragma once

#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QListWidget;

namespace lks::addresses {

// Asks for the name to save a filter file under (the main window's prompt "Save Filter
// Criteria As", preset to `preset`): the file in the filters folder with the extension (an
// existing file of another case taken for it). `remember` gets the name as typed and the file
// before an existing file is confirmed with its name + " exists." + "\r\n" + "Do you want to
// overwrite it?". Nothing when the prompt is cancelled, the name is no plain file name (said
// so) or the file is not to be overwritten.
std::optional<std::filesystem::path> ChooseFilterFileToSave(
    TFilterFormShell& shell, const std::string& preset, std::string_view extension,
    const std::function<void(const std::string& typed, const std::filesystem::path& file)>&
        remember);

// " Load Filter from File": lists the filter files of one extension (".flt" or ".qfl") in the
// filters folder, loads or deletes one. Results: 1 when the chosen file exists, else 2.
class TLoadFilterForm : public QDialog {
  public:
    TLoadFilterForm(TFilterFormShell& shell, std::string extension, std::string preselect,
                    QWidget* parent = nullptr);

    void LoadCMDClick();
    void DeleteCMDClick();
    void CancelCMDClick() { done(2); }
    void Help1Click() { shell_.ShowFormHelp(*this); }
    // The full path of the chosen file.
    const std::string& FileName() const { return fileName_; }
    // Fills the list from the filters folder (done on activation).
    void FillList();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string SelectedPath() const;
    void Show(const std::string& text);

    TFilterFormShell& shell_;
    std::string extension_;
    std::string preselect_;
    std::string fileName_;
    QListWidget* list_;
};

}  // namespace lks::addresses
