#pragma once

// The " Address Book Reports " window: the phone list, the address list, the current entry
// and all data of the open address book, built in its editor.

#include <functional>

#include "reports/forms/report_state.h"
#include "reports/forms/report_window.h"

class QAction;

namespace lks::addresses {
class TBookList;
}

namespace lks::reports {

struct BookReportServices {
    const addresses::TBookList& book;
    // The index of the entry of the grid's selected row; -1 when the row has none.
    std::function<int()> selectedEntry;
};

class TBookReportForm final : public ReportWindow {
    Q_OBJECT

  public:
    TBookReportForm(ReportWindowServices window, BookReportServices data, BookReportState& state,
                    QWidget* parent = nullptr);

    void PhoneCMDClick();
    void AddressCMDClick();
    void OneRecCMDClick();
    void AllRecordsCMDClick();
    void Font1Click();
    // One of the three page-break options of the all-data report.
    void PageOptionClick(BookPageBreaks option);
    void PrintBlankLines1Click();

  private:
    void ShowOptions();

    BookReportServices data_;
    BookReportState& state_;
    QAction* separate_ = nullptr;
    QAction* continuous_ = nullptr;
    QAction* avoidSplitting_ = nullptr;
    QAction* printBlank_ = nullptr;
};

}  // namespace lks::reports
