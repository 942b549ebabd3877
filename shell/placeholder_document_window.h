#pragma once

#include <QWidget>

#include "shell/document_window.h"

class QLabel;
class QPlainTextEdit;

namespace lks::shell {

// The document window until the letter editor lands: it shows a plain-text document opened
// from the command line or dropped on the window, read-only, and offers no commands.
class PlaceholderDocumentWindow final : public QWidget, public DocumentWindow {
  public:
    explicit PlaceholderDocumentWindow(QWidget* parent = nullptr);

    QWidget& Widget() override { return *this; }
    bool RunCommand(DocumentCommand, int) override { return false; }
    bool IsModified() const override { return false; }
    std::string LastFileName() const override { return lastFileName_; }
    void SaveDocument() override {}
    void OpenDocument(const std::string& file) override;
    void RefreshStatusLine() override;
    void ApplyFormattingSymbols(bool) override {}
    void ConfigureSpellChecker(const std::string&, const std::string&, bool) override {}
    int ScreenResMode() const override { return screenResMode_; }
    void SetScreenResMode(int mode) override { screenResMode_ = mode; }
    void SetEngineModeValue(int) override {}
    void SetNavigatorVisible(bool) override {}
    // The document's text, as the fax prints it.
    QString Text() const;

  private:
    QLabel* notice_;
    QPlainTextEdit* text_;
    QLabel* status_;
    std::string lastFileName_;
    int screenResMode_ = 0;
};

}  // namespace lks::shell
