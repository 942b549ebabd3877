#pragma once

#include "addresses/forms/panel_notice.h"
#include "addresses/forms/zip_form_services.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lks::addresses {

class TZipModule;

// "Zip Code Auto Fill": the record form's proposal of a city and state for a ZIP. It ends
// with kZipFormYes when the user takes the proposal (Zip(), City() and State() then hold
// it) and with kZipFormCancel otherwise; closing stores the automatic-lookup check box.
class TAutoZipForm : public QDialog {
  public:
    static constexpr int kHelpContext = 56;

    TAutoZipForm(TZipModule& zips, TZipShell& shell, const QString& zip, QWidget* parent = nullptr);

    void SearchCMDClick();
    void YesCMDClick();
    void NoCMDClick() { done(kZipFormCancel); }
    void Help1Click();

    QString Zip() const;
    QString City() const;
    QString State() const;

    void done(int result) override;  // FormClose

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TZipModule& zips_;
    TZipShell& shell_;
    QLineEdit* zipEdit_;
    QPushButton* searchButton_;
    QWidget* resultPanel_;
    QLabel* cityLabel_;
    QLabel* stateLabel_;
    QPushButton* yesButton_;
    QPushButton* noButton_;
    QPushButton* cancelButton_;
    QCheckBox* autoZipBox_;
    QLabel* warningPanel_;
    TPanelNotice notice_;
};

}  // namespace lks::addresses
