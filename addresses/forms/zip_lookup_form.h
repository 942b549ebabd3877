#pragma once

#include "addresses/forms/panel_notice.h"
#include "addresses/forms/zip_form_services.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lks::addresses {

class TZipModule;

// "Zip Code Lookup Form": finds the city and state of a ZIP and copies them to the clipboard
// or types them into the open letter. The result captions, labels and buttons stay hidden
// until the first search.
class TZipLookupForm : public QDialog {
  public:
    static constexpr int kHelpContext = 239;

    TZipLookupForm(TZipModule& zips, TZipShell& shell, TZipDocumentInput& editor,
                   QWidget* parent = nullptr);

    void SEarchCMDClick();
    void Button1Click();
    void Button2Click();
    void CloseCMDClick() { done(kZipFormCancel); }
    void Help1Click();
    // The city as shown, ", ", the state, two blanks and the ZIP edit's text.
    QString ResultText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TZipModule& zips_;
    TZipShell& shell_;
    TZipDocumentInput& editor_;
    QLineEdit* zipEdit_;
    QPushButton* searchButton_;
    QPushButton* clipboardButton_;
    QPushButton* insertButton_;
    QPushButton* closeButton_;
    QLabel* cityCaption_;
    QLabel* stateCaption_;
    QLabel* cityLabel_;
    QLabel* stateLabel_;
    QLabel* warningPanel_;
    TPanelNotice notice_;
};

}  // namespace lks::addresses
