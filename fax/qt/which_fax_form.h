#pragma once

// "Select a Fax Method": integrated fax or external fax software, asked before the letter
// window's fax command while the choice is left open.

#include <QDialog>
#include <cstdint>
#include <functional>

class QButtonGroup;

namespace lks::fax {

class TWhichFaxForm final : public QDialog {
  public:
    static constexpr int kHelpContext = 246;
    enum Method : std::uint8_t { Integrated = 0, External = 1, AskEachTime = 2 };

    // method: the stored choice (its item is selected; 2 selects none). store: keeps and
    // writes the choice when the dialog closes with "&Close".
    TWhichFaxForm(std::uint8_t method, std::function<void(std::uint8_t)> store,
                  QWidget* parent = nullptr);

    // The choice the dialog shows: 0, 1, or 2 while no item is selected.
    std::uint8_t ChosenMethod() const;

    void BitBtn1Click();

  private:
    QButtonGroup* methods_;
    std::function<void(std::uint8_t)> store_;
};

}  // namespace lks::fax
