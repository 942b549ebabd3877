#pragma once

// The two small forms of the office-label window: the sequential-number dialog and the list of
// the current kind's layouts.

#include <QDialog>
#include <string>
#include <vector>

#include "labels/office_label_layouts.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// "Sequential Numbers": a starting number and a digit count with a zero-padded preview.
class TSeqNumsForm final : public QDialog {
  public:
    TSeqNumsForm(long long number, int digits, QWidget* parent = nullptr);

    long long Number() const;
    int Digits() const;
    QString Preview() const;
    QLineEdit& NumberEdit() { return *edNum_; }
    QSpinBox& DigitsBox() { return *spDigits_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void ShowPreview();

    QLineEdit* edNum_;
    QSpinBox* spDigits_;
    QLabel* lblNum_;
};

// "Label Layout Management Form": the layouts of one kind; loads or deletes the selected one.
class TUTLayoutListForm final : public QDialog {
  public:
    TUTLayoutListForm(std::vector<labels::OfficeLayoutEntry> layouts,
                      const std::string& description, platform::Dialogs& dialogs,
                      QWidget* parent = nullptr);

    bool Empty() const { return layouts_.empty(); }
    // The chosen layout file on OK; empty otherwise.
    const std::string& Result() const { return result_; }
    QListWidget& List() { return *list_; }
    QString Status() const;

    void LoadSelected();
    void DeleteSelected();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<labels::OfficeLayoutEntry> layouts_;
    platform::Dialogs& dialogs_;
    std::string result_;
    QLabel* lblLabelStatus_;
    QListWidget* list_;
};

}  // namespace lks::shell
