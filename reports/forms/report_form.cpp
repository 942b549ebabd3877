// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include "reports/forms/report_form.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "reports/forms/report_fields_form.h"
#include "reports/forms/report_list_form.h"
#include "reports/user_report.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::reports {

namespace {

// Handed to the ReportWindow constructor together with the object name and the default title.
constexpr const char* kBanner =
    " Using Database. Click on the Address Book tab to use the Address Book";
// From this count on, AllRecordsCMDClick asks before it builds: 399 records start at once, 400
// bring up the question.
constexpr int kManyRecords = 400;

}  // namespace

TReportForm::TReportForm(ReportWindowServices window, DatabaseReportServices data,
                         DatabaseReportState& state, QWidget* parent)
    : ReportWindow(std::move(window), "ReportForm", " Database Reports ", kBanner, parent),
      data_(std::move(data)),
      state_(state) {
    // Without a current address the title given to the base class stays.
    if (!data_.currentAddress.empty())
        setWindowTitle(QString::fromStdString("Reports    " + data_.currentAddress.front()));
    const std::pair<const char*, const char*> commands[] = {{"PhoneCMD", " P&hone Numbers "},
                                                            {"AddressCMD", " &Addresses "},
                                                            {"OneRecCMD", " &Current Record "},
                                                            {"AllRecordsCMD", " &All Data "},
                                                            {"UserCMD", " &User Defined "},
                                                            {"PrintCMD", " &Print "},
                                                            {"CloseCMD", "Clo&se"}};
    // Handlers and commands are paired by index and the loop runs over the size of commands, so a
    // new button needs an entry at the same position in both arrays.
    const std::function<void()> handlers[] = {
        [this] { PhoneCMDClick(); },  [this] { AddressCMDClick(); },
        [this] { OneRecCMDClick(); }, [this] { AllRecordsCMDClick(); },
        [this] { UserCMDClick(); },   [this] { PrintCMDClick(); },
        [this] { reject(); }};
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        auto* button = new QPushButton(commands[i].second, this);
        button->setObjectName(commands[i].first);
        connect(button, &QPushButton::clicked, this, handlers[i]);
        buttons_->addWidget(button);
    }
    buttons_->addStretch();
    formatMenu_->addAction("&Font", this, [this] { Font1Click(); });
    AddCharacterSetItem();
    AddPageSetupItem();
    // The status bar follows the caret from line to line, except while a walk over the
    // table holds the address object busy.
    Editor().SetOnYPosChanged([this] {
        if (!data_.module.AddDbi().Busy()) UpdateStatusBar();
    });
}

// Runs the field chooser and hands back its fields and options through the reference parameters.
// They can be filled even when the result is false, so callers have to check it before using them.
bool TReportForm::ChooseFields(const char* caption, std::vector<std::string>& chosen,
                               RecordReportOptions& options) {
    const addresses::TFldObj* names = data_.module.FieldNames();
    // Without field names there is nothing to choose from, and the command ends without opening a
    // dialog.
    if (names == nullptr) return false;
    options = data_.loadOptions ? data_.loadOptions() : RecordReportOptions{};
    TReptFieldsForm chooser(*names, services_.dialogs, data_.configDir, options, this);
    if (caption != nullptr) chooser.setWindowTitle(caption);
    const bool ok = chooser.exec() == QDialog::Accepted;
    // The chooser writes option changes straight into options, so they are saved after Cancel too.
    if (data_.saveOptions) data_.saveOptions(options);
    chosen = chooser.ChosenFields();
    return ok;
}

// Answer 1 takes all records and 2 just those with phone numbers; another value gives up before
// state_ or the editor is touched. Without an askThreeButtons function the report covers all
// records.
void TReportForm::PhoneCMDClick() {
    const int answer =
        services_.askThreeButtons
            ? services_.askThreeButtons("Use all records, or only those with phone numbers?",
                                        "&All Records", "&Phone Numbers Only")
            : 1;
    if (answer != 1 && answer != 2) return;
    state_.Kind = DatabaseReportKind::PhoneList;
    // The lambda holds locals by reference, so Build has to run it before this method returns. The
    // other report commands rely on the same.
    Build([&](ReportText& text, const ReportProgress& progress) {
        DatabaseReports(data_.module, text, progress).PhoneList(answer == 2);
    });
}

void TReportForm::AddressCMDClick() {
    state_.Kind = DatabaseReportKind::AddressList;
    Build([&](ReportText& text, const ReportProgress& progress) {
        DatabaseReports(data_.module, text, progress).AddressList();
    });
}

void TReportForm::OneRecCMDClick() {
    std::vector<std::string> chosen;
    RecordReportOptions options;
    if (!ChooseFields(nullptr, chosen, options)) return;
    // Kind is set after the chooser was accepted, so a cancelled command leaves Font1Click
    // repeating the report that was built before.
    state_.Kind = DatabaseReportKind::CurrentRecord;
    Build([&](ReportText& text, const ReportProgress& progress) {
        DatabaseReports(data_.module, text, progress).CurrentRecord(options, chosen);
    });
}

// Passes up to three gates before building: the field chooser, the tagged-records question and the
// warning about a large table. A refusal at one of them leaves the editor's text and state_ as
// they were, except that Kind is already AllRecords when the last one is asked.
void TReportForm::AllRecordsCMDClick() {
    std::vector<std::string> chosen;
    RecordReportOptions options;
    if (!ChooseFields("Select Report Fields", chosen, options)) return;
    addresses::tAddDbi& dbi = data_.module.AddDbi();
    if (options.TaggedOnly) {
        const std::string question =
            "The \"Use Tagged Records\" checkbox was checked.\r\n\r\nUse " +
            std::to_string(dbi.CountTagged()) + " tagged records in report?";
        if (!Ask(platform::MessageKind::Confirmation, question)) return;
    }
    state_.Kind = DatabaseReportKind::AllRecords;
    const int count = data_.module.tblAddress().RecordCount();
    if (count >= kManyRecords) {
        // The sheet estimate appears for two records per page only: 500 records give "250 sheets
        // of paper". Otherwise sheets is empty and the question goes without that sentence.
        const std::string sheets = options.TwoPerPage
                                       ? "At two records per page, it will require " +
                                             std::to_string(count / 2) + " sheets of paper."
                                       : std::string();
        const std::string question = "There are " + std::to_string(count) + " Records.\r" + sheets +
                                     "\r\rIt may take several minutes to generate " +
                                     "this report.\r\rContinue?";
        if (!Ask(platform::MessageKind::Confirmation, question, std::to_string(count) + " Records"))
            return;
    }
    Build([&](ReportText& text, const ReportProgress& progress) {
        DatabaseReports(data_.module, text, progress).AllRecords(options, chosen);
    });
}

// Opens the report list, loads the chosen definition and builds from it. A cancelled list gives an
// empty path, and then just the status bar is refreshed.
void TReportForm::UserCMDClick() {
    std::string path;
    {
        // The inner block destroys the list dialog before the report is built; path is copied out
        // while the dialog still exists.
        TReportListForm list(
            {services_.dialogs, data_.reportsDir, data_.module, Font().Font, data_.askText}, this);
        list.exec();
        path = list.ChosenPath();
    }
    if (!path.empty() && std::filesystem::exists(path)) {
        state_.Kind = DatabaseReportKind::UserReport;
        state_.UserReportFile = path;
        // The file is read into a local object, so a ReportFileError halfway through leaves the
        // definition in state_ whole.
        TRptObj definition;
        try {
            if (definition.LoadFromFile(path)) state_.Definition = definition;
        } catch (const ReportFileError& e) {
            Say(path + ": " + e.what());
            return;
        }
        BuildUserReport();
    }
    UpdateStatusBar();
}

void TReportForm::BuildUserReport() {
    Build([&](ReportText& text, const ReportProgress& progress) {
        // The namespace is needed because this method hides the free function of the same name.
        // The report comes from the definition kept in state_, which lets Font1Click repeat it
        // without opening the list again.
        reports::BuildUserReport(state_.Definition, data_.module, text, false, progress);
    });
    Editor().SetModified(true);
}

// Asks about redoing when a report has been built before; a No ends the command before the font
// dialog. With no report yet the font dialog opens at once.
void TReportForm::Font1Click() {
    if (state_.Kind != DatabaseReportKind::None &&
        !Ask(platform::MessageKind::Confirmation,
             "Do you want to redo the report using a new font?"))
        return;
    if (ChooseFont()) {
        // The repeat goes through the same commands as the buttons, so the phone question, the
        // field chooser and the warnings come up again. A user report skips the list, but is
        // rebuilt only while its file still exists.
        switch (state_.Kind) {
            case DatabaseReportKind::PhoneList:
                PhoneCMDClick();
                break;
            case DatabaseReportKind::AddressList:
                AddressCMDClick();
                break;
            case DatabaseReportKind::CurrentRecord:
                OneRecCMDClick();
                break;
            case DatabaseReportKind::AllRecords:
                AllRecordsCMDClick();
                break;
            case DatabaseReportKind::UserReport:
                if (std::filesystem::exists(state_.UserReportFile)) BuildUserReport();
                break;
            case DatabaseReportKind::None:
                break;
        }
    }
    if (services_.saveFont) services_.saveFont(Font());
}

}  // namespace lks::reports
