#pragma once

// The field chooser of the record reports: the available and the chosen fields, moved across
// with the arrow buttons, a double click or a drop, and the record reports' options.

#include <QDialog>
#include <string>
#include <vector>

#include "reports/database_reports.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lks::addresses {
class TFldObj;
}
namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::reports {

class TReptFieldsForm final : public QDialog {
    Q_OBJECT

  public:
    TReptFieldsForm(const addresses::TFldObj& names, platform::Dialogs& dialogs,
                    std::string configDir, RecordReportOptions& options, QWidget* parent = nullptr);

    // The chosen fields' display names, in list order.
    std::vector<std::string> ChosenFields() const;
    QListWidget& SrcList() { return *srcList_; }
    QListWidget& DestList() { return *destList_; }

    // Moves the selection (or everything) of one list to the other.
    void IncBtnClick();
    void IncAllBtnClick();
    void ExclBtnClick();
    void ExclAllBtnClick();
    // "&Display Report": refuses without a chosen field, else saves both lists and accepts.
    void ExportCMDClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void FillFieldLists();
    void MoveItems(QListWidget& from, QListWidget& to, bool all);
    void SetButtons();

    const addresses::TFldObj& names_;
    platform::Dialogs& dialogs_;
    std::string configDir_;
    RecordReportOptions& options_;
    QListWidget* srcList_;
    QListWidget* destList_;
    QPushButton* incBtn_;
    QPushButton* incAllBtn_;
    QPushButton* exclBtn_;
    QPushButton* exclAllBtn_;
};

}  // namespace lks::reports
