#pragma once

// " Configure Spell Check ": the spell checker's own set-up dialog, which chooses the
// dictionary among those installed and keeps the choice in the spell checker's settings file.

#include <QDialog>
#include <filesystem>
#include <string>

class QComboBox;
class QLabel;

namespace lks::shell {

class TSpellSetupForm final : public QDialog {
  public:
    // The settings of key in file; the dictionaries offered are those of folder.
    TSpellSetupForm(std::filesystem::path file, std::string key,
                    const std::filesystem::path& folder, QWidget* parent = nullptr);

    // Writes the chosen dictionary and closes; a failure is shown in the dialog.
    void OkClick();

  private:
    std::filesystem::path file_;
    std::string key_;
    QComboBox* dictionaries_;
    QLabel* message_ = nullptr;
};

}  // namespace lks::shell
