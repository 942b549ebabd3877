#pragma once

#include "addresses/forms/book_form_shell.h"
#include "shell/address_book/book_tab_context.h"

namespace lks::shell {

// The address-book forms' way into the main window: its dialogs, input box, printer, window
// placements and the Address Book tab's grid.
class MainBookFormShell final : public addresses::TBookFormShell {
  public:
    MainBookFormShell(const BookTabContext& context, addresses::TTextGrid& mainGrid)
        : context_(context), mainGrid_(mainGrid) {}

    platform::Dialogs& Dialogs() override;
    void ApplyCharSetToForm(QWidget& form) override;
    void ShowHelpTopic(int context) override;
    void PaintFormGradient(QPainter& painter, const QSize& client) override;
    void ShowFormHelp(const QWidget& form) override;
    QWidget* CreateGradientPanel(QWidget& parent) override;
    // The main window's input dialog, any characters; nothing when cancelled or left empty.
    std::optional<QString> InputBox(const QString& caption, const QString& prompt,
                                    const QString& text) override;
    addresses::TTextGrid& MainBookGrid() override { return mainGrid_; }
    void PrintTextLines(const QStringList& lines) override;
    std::optional<QString> ChooseSaveFile(const QString& title, const QString& folder,
                                          const QString& fileName) override;
    // Kept in the placement file, in the section of the form's object name.
    void RestorePlacement(QWidget& form) override;
    void SavePlacement(const QWidget& form) override;

  private:
    BookTabContext context_;
    addresses::TTextGrid& mainGrid_;
};

}  // namespace lks::shell
