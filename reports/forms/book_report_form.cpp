/*
 * Qt window from which the user runs the address-book reports and sets their options. The report
 * buttons follow a common path: ask or check what is needed, stop on a refusal, note the report
 * kind in the shared state, then hand Build a function that runs BookReports on the text and
 * progress it receives. The menus change the state, the reports read it, and the font command uses
 * the stored kind to run the last report again.
 */
#include "addresses/address_book.h"

#include "reports/forms/book_report_form.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::reports {

namespace {

constexpr const char* kBanner =
    " Using Address Book. Click on the Database tab to use the database";
// Applies to reports over the whole book: 400 entries bring up a confirmation, 399 do not.
constexpr int kManyEntries = 400;
constexpr const char* kNewReportNotice =
    " You must generate a new All Data report after changing this setting\r\n\r\nThis setting "
    "affects new All Data reports only\r\nIt has no effect on reports that have already been "
    "generated";

}  // namespace

TBookReportForm::TBookReportForm(ReportWindowServices window, BookReportServices data,
                                 BookReportState& state, QWidget* parent)
    : ReportWindow(std::move(window), "BookReportForm", " Address Book Reports ", kBanner, parent),
      data_(std::move(data)),
      state_(state) {
    const std::pair<const char*, const char*> commands[] = {
        {"PhoneCMD", " P&hone Numbers "},   {"AddressCMD", " &Addresses "},
        {"OneRecCMD", " &Current Record "}, {"AllRecordsCMD", " &All Data "},
        {"PrintCMD", " &Print "},           {"CloseCMD", "Clo&se"}};
    // Matched to commands by index. The loop is bounded by commands, so a new button needs its
    // handler at the same place here.
    const std::function<void()> handlers[] = {
        [this] { PhoneCMDClick(); },  [this] { AddressCMDClick(); },
        [this] { OneRecCMDClick(); }, [this] { AllRecordsCMDClick(); },
        [this] { PrintCMDClick(); },  [this] { reject(); }};
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        auto* button = new QPushButton(commands[i].second, this);
        button->setObjectName(commands[i].first);
        connect(button, &QPushButton::clicked, this, handlers[i]);
        buttons_->addWidget(button);
    }
    buttons_->addStretch();
    formatMenu_->addAction("F&ont", this, [this] { Font1Click(); });
    AddCharacterSetItem();
    AddPageSetupItem();
    QMenu* allData = menus_->addMenu("&All Data Report");
    separate_ = allData->addAction("&Separate Record Pages", this,
                                   [this] { PageOptionClick(BookPageBreaks::SeparatePages); });
    continuous_ = allData->addAction("&Continous Printing", this,
                                     [this] { PageOptionClick(BookPageBreaks::Continuous); });
    avoidSplitting_ = allData->addAction("&Try to Avoid Splitting Records", this, [this] {
        PageOptionClick(BookPageBreaks::AvoidSplitting);
    });
    QMenu* options = menus_->addMenu("&Options");
    // Qt moves an action the bar already holds to the end when it is added again, so this has to
    // follow the last addMenu.
    menus_->addAction(help_);  // Help stays last
    printBlank_ =
        options->addAction("Print Blank Lines", this, [this] { PrintBlankLines1Click(); });
    for (QAction* action : {separate_, continuous_, avoidSplitting_, printBlank_})
        action->setCheckable(true);
    // The state is held by reference and may change outside this menu, so the marks are refreshed
    // when it opens; the direct call below sets them for the first time.
    connect(options, &QMenu::aboutToShow, this, [this] { ShowOptions(); });
    ShowOptions();
}

// Qt flips a checkable action by itself on a click. Setting all four from the state lets the state
// decide, so at most one page option is marked. setChecked does not emit triggered, so the click
// handlers are not run again.
void TBookReportForm::ShowOptions() {
    separate_->setChecked(state_.Breaks == BookPageBreaks::SeparatePages);
    continuous_->setChecked(state_.Breaks == BookPageBreaks::Continuous);
    avoidSplitting_->setChecked(state_.Breaks == BookPageBreaks::AvoidSplitting);
    printBlank_->setChecked(state_.PrintBlankBookLines);
}

void TBookReportForm::PhoneCMDClick() {
    // Without a dialog callback the report covers all records. An answer other than 1 or 2 ends
    // the command before the kind changes, so a later font change still repeats the earlier
    // report.
    const int answer =
        services_.askThreeButtons
            ? services_.askThreeButtons("Use all records, or only those with phone numbers?",
                                        "&All Records", "&Phone Numbers Only")
            : 1;
    if (answer != 1 && answer != 2) return;
    state_.Kind = BookReportKind::PhoneList;
    // The function captures the local answer by reference, so it has to run before this handler
    // returns.
    Build([&](ReportText& text, const ReportProgress& progress) {
        BookReports(data_.book, text, progress).PhoneList(answer == 2);
    });
}

void TBookReportForm::AddressCMDClick() {
    state_.Kind = BookReportKind::AddressList;
    Build([&](ReportText& text, const ReportProgress& progress) {
        BookReports(data_.book, text, progress).AddressList();
    });
}

void TBookReportForm::OneRecCMDClick() {
    // A missing callback gives -1, which the range test turns away, leaving the stored kind as it
    // was.
    const int index = data_.selectedEntry ? data_.selectedEntry() : -1;
    if (index < 0 || index >= data_.book.Count()) return;
    state_.Kind = BookReportKind::CurrentRecord;
    Build([&](ReportText& text, const ReportProgress& progress) {
        BookReports(data_.book, text, progress).CurrentRecord(index, state_.PrintBlankBookLines);
    });
}

void TBookReportForm::AllRecordsCMDClick() {
    const int answer =
        services_.askThreeButtons
            ? services_.askThreeButtons("Address Book Report", "Display All Records?",
                                        "Display Tagged Records?")
            : 1;
    if (answer != 1 && answer != 2) return;
    const bool tagged = answer == 2;
    const int perPage = RecordsPerPage(Font().Font.Size);
    const int count = data_.book.Count();
    // The tagged report asks for confirmation whatever the number and stops when nothing is
    // tagged; the size warning below is for the whole book only.
    if (tagged) {
        const int n = data_.book.CountTagged();
        if (n == 0) {
            Say("No tagged records to print");
            return;
        }
        if (!Ask(platform::MessageKind::Confirmation, "Display all " + std::to_string(n) +
                                                          " tagged records from " +
                                                          data_.book.FileName() + "?"))
            return;
    } else if (count >= kManyEntries) {
        std::string note;
        if (state_.Breaks == BookPageBreaks::AvoidSplitting)
            note = "At " + std::to_string(perPage) + " records per page, it will require " +
                   std::to_string(count / perPage) + " sheets of paper.";
        else if (state_.Breaks == BookPageBreaks::SeparatePages)
            note = "It will require " + std::to_string(count) + " sheets of paper.";
        const std::string question = "There are " + std::to_string(count) + " Records.\r" + note +
                                     "\r\rIt may take several minutes to generate " +
                                     "this report.\r\rContinue?";
        if (!Ask(platform::MessageKind::Confirmation, question, std::to_string(count) + " Records"))
            return;
    }
    // Set only after the questions have been accepted, so a refused request keeps the earlier
    // kind.
    state_.Kind = BookReportKind::AllData;
    Build([&](ReportText& text, const ReportProgress& progress) {
        BookReports(data_.book, text, progress)
            .AllData(tagged, state_.Breaks, Font().Font.Size, state_.PrintBlankBookLines);
    });
}

void TBookReportForm::Font1Click() {
    // With no report yet there is nothing to redo, so the font dialog opens without this question.
    // Answering no skips the dialog as well.
    if (state_.Kind != BookReportKind::None &&
        !Ask(platform::MessageKind::Confirmation,
             "Do you want to redo the report using a new font?"))
        return;
    if (ChooseFont()) {
        // Runs the button's own handler, so its questions are asked again and the current entry is
        // looked up afresh.
        switch (state_.Kind) {
            case BookReportKind::PhoneList:
                PhoneCMDClick();
                break;
            case BookReportKind::AddressList:
                AddressCMDClick();
                break;
            case BookReportKind::CurrentRecord:
                OneRecCMDClick();
                break;
            case BookReportKind::AllData:
                AllRecordsCMDClick();
                break;
            case BookReportKind::None:
                break;
        }
    }
    if (services_.saveFont) services_.saveFont(Font());
}

void TBookReportForm::PageOptionClick(BookPageBreaks option) {
    Say(kNewReportNotice);
    // Picking the marked option clears it: Continuous clicked while Continuous is set gives None,
    // and clicked while SeparatePages is set gives Continuous.
    state_.Breaks = state_.Breaks == option ? BookPageBreaks::None : option;
    ShowOptions();
}

void TBookReportForm::PrintBlankLines1Click() {
    // Read when a record or all-data report is built, so the switch shows in the next one.
    state_.PrintBlankBookLines = !state_.PrintBlankBookLines;
    ShowOptions();
}

}  // namespace lks::reports
