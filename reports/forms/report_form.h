#pragma once

// The " Database Reports " window: the phone list, the address list, the current record, all
// records and the user-defined reports over the open address table, built in its editor,
// where they can be edited, printed and saved.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/forms/report_state.h"
#include "reports/forms/report_window.h"

namespace lks::addresses {
class TDBIDM;
}

namespace lks::reports {

struct DatabaseReportServices {
    addresses::TDBIDM& module;
    std::string configDir;
    std::string reportsDir;
    // The options of the record reports under "REPORT FORMATTING".
    std::function<RecordReportOptions()> loadOptions;
    std::function<void(const RecordReportOptions&)> saveOptions;
    // The main window's input dialog: the text entered, nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& label, const std::string& text)>
        askText;
    // The window's title: the current record's first address line.
    std::vector<std::string> currentAddress;
};

class TReportForm final : public ReportWindow {
    Q_OBJECT

  public:
    TReportForm(ReportWindowServices window, DatabaseReportServices data,
                DatabaseReportState& state, QWidget* parent = nullptr);

    void PhoneCMDClick();
    void AddressCMDClick();
    void OneRecCMDClick();
    void AllRecordsCMDClick();
    void UserCMDClick();
    // "&Font": a new report font, and the last report again in it.
    void Font1Click();

  private:
    // The field chooser; false when it was not closed with "&Display Report".
    bool ChooseFields(const char* caption, std::vector<std::string>& chosen,
                      RecordReportOptions& options);
    void BuildUserReport();

    DatabaseReportServices data_;
    DatabaseReportState& state_;
};

}  // namespace lks::reports
