#pragma once

#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

#include <string>

class QListWidget;

namespace lks::addresses {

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
