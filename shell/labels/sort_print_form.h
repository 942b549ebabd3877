#pragma once

// "Select a Sort Field": the field a label run over the address table is printed in order of.

#include <QDialog>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QListWidget;

namespace lks::addresses {
class TFldObj;
}
namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class TSortPrtForm final : public QDialog {
  public:
    // Lists the address fields but NOTE, ID, INIT and SUFFIX by their display names, in field
    // order, with `preset` (an internal name) selected.
    TSortPrtForm(const addresses::TFldObj& names, std::string_view preset,
                 platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QListWidget& List() { return *fields_; }
    // Accept: the selected field's internal name becomes the result and the form closes with
    // OK; with nothing selected "Select a Field First".
    void AcceptCMDClick();
    // The chosen field's internal name; empty until accepted.
    const std::string& Result() const { return result_; }

  private:
    void ShowChoice();

    platform::Dialogs& dialogs_;
    std::vector<std::string> fieldNames_;  // by row of the list
    QListWidget* fields_;
    QLabel* choice_;
    std::string result_;
};

}  // namespace lks::shell
