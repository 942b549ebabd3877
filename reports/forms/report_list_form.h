#pragma once

// "Report List ": the user report definitions of the reports folder, to load, delete or
// define; and the designer of one definition with its preview of the first five records.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/report_definition.h"
#include "reports/report_text.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lks::addresses {
class TDBIDM;
class TFldObj;
}  // namespace lks::addresses
namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::reports {

struct UserReportServices {
    platform::Dialogs& dialogs;
    std::string reportsDir;  // ends in "/"
    addresses::TDBIDM& module;
    ReportFont font;
    // The main window's input dialog: the text entered, nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& label, const std::string& text)>
        askText;
};

class TReportListForm final : public QDialog {
    Q_OBJECT

  public:
    explicit TReportListForm(UserReportServices services, QWidget* parent = nullptr);

    // The chosen definition's path; empty when none was loaded.
    const std::string& ChosenPath() const { return chosen_; }
    QListWidget& Reports() { return *list_; }

    void LoadCMDClick();
    void DeleteCMDClick();
    void DefineCMDClick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    UserReportServices services_;
    QListWidget* list_;
    std::vector<std::string> paths_;
    std::string chosen_;
};

// "Report Field Information": the heading of a new column.
class TGetUserRptDataForm final : public QDialog {
    Q_OBJECT

  public:
    TGetUserRptDataForm(const QString& label, const QString& title, QWidget* parent = nullptr);
    QString Title() const;

  private:
    QLineEdit* title_;
};

class TUserReptForm final : public QDialog {
    Q_OBJECT

  public:
    explicit TUserReptForm(UserReportServices services, QWidget* parent = nullptr);
    ~TUserReptForm() override;

    const TRptObj& Definition() const { return definition_; }
    QListWidget& Fields() { return *fields_; }
    QListWidget& ReportFields() { return *reportFields_; }
    richtext::TRtCustomRtfEdit& Preview() { return *preview_; }
    // The heading dialog; tests replace it. Nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& field, const std::string& heading)>
        AskHeading;

    // Adds the selected available field as a column at the end, or at `row`.
    void AddSelectedField(int row = -1);
    void RemoveSelectedColumn();
    // Moves the entry at `from` to `to` and rebuilds the columns.
    void MoveColumn(int from, int to);
    bool SaveCMDClick();
    void OpenCMDClick();
    void ClearCMDClick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RebuildPreview();
    void Remap();
    bool AskSaveFirst();

    UserReportServices services_;
    const addresses::TFldObj* names_;
    TRptObj definition_;
    std::string currentName_;
    QListWidget* fields_;
    QListWidget* reportFields_;
    QPushButton* save_;
    richtext::TRtCustomRtfEdit* preview_;
};

}  // namespace lks::reports
