/*
 * Carries out the main window's envelope printing commands: the envelope on the tab, a whole
 * address list, its tagged entries, and the view of the print log. Each command builds a
 * short-lived job that checks the printer, puts its questions, gathers the envelope, settings,
 * logo, return lines and note, and hands them to the print engine. List and tagged runs share one
 * loop over an address source, which is the database table or the address book depending on the
 * mode. Feed method 11 loads a printer file per envelope before printing, and scope guards put the
 * start-up printer back afterwards.
 */
#include "shell/envelopes/envelope_print_commands.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <filesystem>

#include "addresses/address_book.h"
#include "labels/barcode.h"
#include "labels/envelope_printer.h"
#include "labels/envelope_printer_settings.h"
#include "labels/envelope_types.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/qt_image.h"
#include "platform/scope_guard.h"
#include "shell/core/envelope_label_services.h"
#include "shell/core/globals.h"
#include "shell/core/main_form_services.h"
#include "shell/database/database_tab.h"
#include "shell/envelopes/envelope_page.h"
#include "shell/envelopes/envelope_print_log_form.h"
#include "shell/help_contexts.h"
#include "shell/labels/label_address_source.h"
#include "shell/labels/label_print_progress.h"
#include "shell/main_form.h"
#include "shell/overflow_form.h"
#include "shell/printable_area_form.h"
#include "shell/printer_routines.h"
#include "shell/printer_setup_dialog.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// Counts days from 30 December 1899, with the time of day as the fraction: noon on 1 January 1900
// gives 2.5.
dataset::TDateTime LocalNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date()));
    return {days + now.time().msecsSinceStartOfDay() / 86'400'000.0};
}

// Blank lines at the end are dropped and those in between kept, so "A\n\nB\n\n" gives "A", "" and
// "B". A box holding nothing but line breaks gives an empty list, which is what PrintCurrent tests
// for.
std::vector<std::string> Lines(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The overflow question through the warning form, while the preference asks for it.
class OverflowQuestion final : public labels::TextOverflowConfirmation {
  public:
    OverflowQuestion(Globals& globals, QWidget& parent) : globals_(globals), parent_(parent) {}
    bool ConfirmTextOverflow(std::string_view itemKind, std::string_view blockName,
                             std::string_view longLine) override {
        // With the warning switched off the answer is yes without asking. The flag is read at each
        // overflow, so a change made during a run counts from the next envelope on.
        if (!globals_.WarnTextOverflow) return true;
        // The form gets copies of the three texts and a callback that writes the user's warning
        // choice straight into the globals.
        TOverFlowForm form(
            QString::fromUtf8(itemKind.data(), qsizetype(itemKind.size())),
            QString::fromUtf8(blockName.data(), qsizetype(blockName.size())),
            QString::fromUtf8(longLine.data(), qsizetype(longLine.size())),
            [this](bool warn) { globals_.WarnTextOverflow = warn; }, &parent_);
        // Closing the form in any way other than accepting it counts as a no.
        return form.exec() == QDialog::Accepted;
    }

  private:
    Globals& globals_;
    QWidget& parent_;
};

// One command's work on the Envelopes tab.
class EnvelopeJob {
  public:
    explicit EnvelopeJob(TMainForm& form)
        : form_(form),
          env_(form.Environment()),
          g_(env_.globals),
          overflow_(g_, form),
          engine_(env_.printer, env_.dialogs, env_.keys, overflow_) {
        barcode_.SetBarCodeType(labels::TBarCodeType::bcPostnet);
    }

    void PrintCurrent();
    void PrintList();
    void PrintTags();
    void ShowLog();

  private:
    // Tagged passes over untagged addresses and, over the database table, lets the user carry on
    // after a failed envelope; List does neither.
    enum class Run { List, Tagged };

    DialogResult Ask(MessageKind kind, Buttons buttons, const std::string& text,
                     const std::string& title = {}) {
        return env_.dialogs.ShowMessage({kind, buttons, text, title});
    }
    void Say(const std::string& text) { Ask(MessageKind::Plain, Buttons::Ok, text); }
    // Null when there is no log module or it is of another class. AddLogEntry and SaveLog then do
    // nothing, so printing does not depend on a log.
    EnvelopeLogObject* Log() {
        return dynamic_cast<EnvelopeLogObject*>(env_.modules.envelopePrintLog.get());
    }
    void AddLogEntry(const std::vector<std::string>& lines) {
        if (auto* log = Log()) log->AddLogEntry(lines);
    }
    void SaveLog() {
        if (auto* log = Log()) log->SaveLog();
    }
    void ShowNotice(const QString& text);
    void HideNotice();
    // The address source of the current mode; null when there is none to walk.
    std::unique_ptr<labels::LabelAddressSource> Source();
    labels::EnvelopeTypeRecord CurrentEnvelope();
    labels::EnvelopePrintSettings Settings() const;
    std::vector<std::string> ReturnLines() const;
    // The logo the Envelopes tab shows.
    platform::Image Logo() const;
    std::string Note() const;
    // Settings, logo, return lines and note are collected again for each call, while the envelope
    // is the one the caller fixed at the start of its run. The result is the engine's word on
    // whether an envelope was printed.
    bool PrintOne(const labels::EnvelopeTypeRecord& current,
                  const std::vector<std::string>& address) {
        return engine_.PrintEnvelope(current, Settings(), barcode_, Logo(), ReturnLines(), address,
                                     Note());
    }
    // The printer the current envelope prints on, through the letter window's print dialog;
    // false when the user cancelled.
    bool ChoosePrinter() {
        if (letters::DocumentWindow* memo = form_.MemoForm()) return memo->ChoosePrinter();
        // ConfirmPrinter answers the other way round: true means the job is to stop, hence the
        // negation.
        return !ConfirmPrinter(env_.dialogs, env_.printer);
    }
    bool AskReferenceDate();
    void Walk(labels::LabelAddressSource& source, Run run, int total);
    void RestoreStartupPrinter();

    // Members are initialised in this order: g_ is taken from env_, and engine_ is handed
    // overflow_, so each must stay below the one it uses.
    TMainForm& form_;
    MainFormEnvironment& env_;
    Globals& g_;
    OverflowQuestion overflow_;
    labels::EnvelopePrinter engine_;
    labels::TSSBarcode barcode_;
};

void EnvelopeJob::ShowNotice(const QString& text) {
    if (auto* panel = form_.findChild<QLabel*>("pnlWarning")) {
        panel->setText(text);
        panel->show();
        panel->raise();
    }
    // Lets the panel be painted before the work that follows keeps the event loop busy. Other
    // queued events, user input among them, are handled here too.
    QApplication::processEvents();
}

void EnvelopeJob::HideNotice() {
    if (auto* panel = form_.findChild<QLabel*>("pnlWarning")) panel->hide();
}

// Database mode does not fall back to the address book: without a table module the result is null,
// and PrintList and PrintTags then end without a message. The caller owns the source.
std::unique_ptr<labels::LabelAddressSource> EnvelopeJob::Source() {
    if (g_.DatabaseMode) {
        addresses::TDBIDM* module = DatabaseTab(form_).Module();
        if (module == nullptr) return nullptr;
        return std::make_unique<AddressTableLabelSource>(*module);
    }
    if (form_.Booklist() == nullptr) return nullptr;
    return std::make_unique<AddressBookEnvelopeSource>(*form_.Booklist());
}

labels::EnvelopeTypeRecord EnvelopeJob::CurrentEnvelope() {
    // What the Envelopes tab shows prints: a loaded layout lives in memory until the types are
    // saved next.
    if (const EnvelopePage* page = FindEnvelopePage(form_))
        return labels::SelectEnvelopeForPrinting(page->Current(), g_.EnvelopeFeedMethod);
    // Without the page the envelope comes from the stored types. They are reset for the unit
    // system first, so a missing file still leaves a record to print with.
    labels::EnvelopeTypes types(env_.dialogs);
    types.ResetEnvelopeTypes(g_.MetricMode);
    std::error_code error;
    // The error-code form of exists() reports a path that cannot be examined as absent instead of
    // throwing.
    if (!g_.EnvelopeTypeFileName.empty() && fs::exists(g_.EnvelopeTypeFileName, error))
        types.LoadEnvelopeTypes(g_.EnvelopeTypeFileName, g_.MetricMode);
    // Keeps the number within the four slots: 0 becomes 1 and 7 becomes 4. Settings and
    // CheckEnvelopePrinterSettings clamp the same way, so all three mean the same envelope.
    const int number = std::clamp<int>(g_.CurrentEnvelopeNumber, 1, 4);
    return labels::SelectEnvelopeForPrinting(types.Slot(number), g_.EnvelopeFeedMethod);
}

labels::EnvelopePrintSettings EnvelopeJob::Settings() const {
    labels::EnvelopePrintSettings settings;
    settings.feedMethod = g_.EnvelopeFeedMethod;
    settings.envelopeNumber = std::clamp<int>(g_.CurrentEnvelopeNumber, 1, 4);
    settings.shiftEnvelope = g_.ShiftEnvelope;
    settings.rotate180 = g_.RotateEnvelope180;
    settings.shiftReturnForLogo = g_.ShiftReturnForLogo;
    settings.useDeliveryPoint = g_.UseDeliveryPoint;
    // 2 is centre in the numbering that EnvelopePage::Justify takes; any other value reaches the
    // engine as not centred.
    settings.centreAddress = g_.EnvelopeAddressJustification == 2;
    return settings;
}

std::vector<std::string> EnvelopeJob::ReturnLines() const {
    auto* memo = form_.findChild<QPlainTextEdit*>("ReturnMemo");
    return memo != nullptr ? Lines(memo->toPlainText()) : std::vector<std::string>{};
}

// The page is asked first because its LogoPicture draws a default logo that is still pending; the
// label alone might not hold it yet. Without page or label the image is empty.
platform::Image EnvelopeJob::Logo() const {
    if (EnvelopePage* page = FindEnvelopePage(form_))
        return platform::ImageFromQImage(page->LogoPicture().toImage());
    auto* logo = form_.findChild<QLabel*>("pnlLogo");
    return logo != nullptr ? platform::ImageFromQImage(logo->pixmap().toImage())
                           : platform::Image{};
}

std::string EnvelopeJob::Note() const {
    auto* note = form_.findChild<QLineEdit*>("edNote");
    return note != nullptr ? note->text().toStdString() : std::string{};
}

void EnvelopeJob::RestoreStartupPrinter() {
    // Feed method 11 is the printer's own envelope settings, the one case in which
    // CheckEnvelopePrinterSettings loads a printer file. For other methods, or with the store
    // switched off, that check has loaded nothing to undo.
    if (g_.EnvelopeFeedMethod != 11 || !g_.UseStorePrn || form_.StorePrn() == nullptr ||
        form_.StartPrinter() == nullptr)
        return;
    // Saved by now unless nothing has asked the printer yet.
    form_.StartPrinter()->Save();
    const std::string& saved = form_.StartPrinter()->File();
    std::error_code error;
    if (fs::exists(saved, error)) {
        // Runs as the job unwinds: a start-up printer that cannot come back stays unselected.
        try {
            form_.StorePrn()->RestoreFromFile(saved);
        } catch (const labels::PrinterSettingsError&) {
        }
    }
}

// Each question can end the job before anything is printed, and the envelope and copy count are
// read only after the last of them.
void EnvelopeJob::PrintCurrent() {
    if (!platform::PrinterReady(env_.dialogs, env_.printer)) return;
    if (!CheckEnvelopePrinterSettings(form_, true)) return;
    // Placed straight after the check that may have switched the printer, so a No, a Cancel or a
    // failure further down also brings the start-up printer back.
    const platform::Finally restore([this] { RestoreStartupPrinter(); });
    auto* addressMemo = form_.findChild<QTextEdit*>("AddressMemo");
    const std::vector<std::string> address =
        addressMemo != nullptr ? Lines(addressMemo->toPlainText()) : std::vector<std::string>{};
    if (address.empty() &&
        Ask(MessageKind::Confirmation, Buttons::YesNo,
            " No Address to print.\n\rPrint envelope anyway?") != DialogResult::Yes)
        return;
    // The letter window's print dialog, for its printer choice only.
    if (g_.ConfirmEnvelopePrint && !ChoosePrinter()) return;
    // The envelope is read after this form has been shown, because SelectEnvelopeForPrinting
    // depends on the feed method and one set in the form has to count.
    if (g_.EnvelopeFeedMethod == 0) env_.envelopeLabels.ShowEnvelopeFeedForm();
    const labels::EnvelopeTypeRecord current = CurrentEnvelope();
    auto* spin = form_.findChild<QSpinBox*>("SpinCopies");
    // Read before the guard below puts the box back to 1; without the box one copy is printed.
    const int copies = spin != nullptr ? spin->value() : 1;
    bool printed = false;
    {
        // The copies printed so far are logged even when a later one fails.
        const platform::Finally log([&] {
            if (spin != nullptr) spin->setValue(1);
            // One entry per job, however many copies came out: three copies of an address are
            // logged once.
            if (printed) AddLogEntry(address);
            SaveLog();
        });
        // A copy that reports false does not stop the remaining ones; an exception does.
        for (int copy = 0; copy < copies; ++copy)
            if (PrintOne(current, address)) printed = true;
    }
}

// Preference 1 means yes and 2 means no, both without asking; any other value brings up the
// question. Walk calls this once, so the answer holds for the whole run.
bool EnvelopeJob::AskReferenceDate() {
    if (g_.UpdateReferenceDate == 1) return true;
    if (g_.UpdateReferenceDate == 2) return false;
    return Ask(MessageKind::Confirmation, Buttons::YesNo,
               "Do you want to update the reference dates for these addresses?\r",
               "Update Reference Date?") == DialogResult::Yes;
}

// The guards unwind in reverse order: the source's walk ends first, then the cursor and notice are
// cleared and the log is saved, and the walk scope on the form is released last. This holds for a
// normal end, a Cancel and an exception alike.
void EnvelopeJob::Walk(labels::LabelAddressSource& source, Run run, int total) {
    const TMainForm::WalkScope walking(form_);
    ShowNotice("Printing...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LabelPrintProgressDialog progress(form_);
    progress.Dialog().setObjectName("EnvelopePrintProgress");
    progress.Dialog().setWindowTitle("Printing Envelopes");
    progress.Dialog().setLabelText("Printing envelopes...");
    progress.SetItemName("envelope");
    // The envelopes printed before a failure or Cancel stay in the log.
    const platform::Finally done([this] {
        QApplication::restoreOverrideCursor();
        HideNotice();
        SaveLog();
    });
    // Read once, so every envelope of the run has the same layout.
    const labels::EnvelopeTypeRecord current = CurrentEnvelope();
    const bool table = source.IsAddressTable();
    // The date question is put only for the database table; over the address book the && skips it.
    const bool stamp = table && AskReferenceDate();
    source.BeginWalk();
    const platform::Finally endWalk([&source] { source.EndWalk(); });
    int number = 0;
    for (; !source.AtEnd(); source.Next()) {
        // Skipped addresses are not counted, which keeps the number in step with the total of
        // tagged ones: tags on entries 2 and 5 print as envelopes 1 and 2 of 2.
        if (run == Run::Tagged && !source.CurrentTagged()) continue;
        ++number;
        // In a tagged run over the table a failing envelope may be skipped; it is neither
        // logged nor stamped.
        const bool mayGoOn = table && run == Run::Tagged;
        // Shows the number of the envelope at hand; anything but Yes ends the run.
        const auto goOn = [&](const std::string& what) {
            return Ask(MessageKind::Error, Buttons::YesNo,
                       what + std::to_string(number) + "." + "\r\n" + "Continue?") ==
                   DialogResult::Yes;
        };
        std::vector<std::string> lines;
        try {
            lines = source.CurrentLines();
        } catch (const std::exception&) {
            // Rethrowing leaves the loop through the guards, so the envelopes already printed are
            // still saved in the log.
            if (!mayGoOn) throw;
            if (!goOn("Error filling the address on envelope# ")) break;
            // Progress is advanced here by hand because continue bypasses the call at the foot of
            // the loop; the step to the next address still happens.
            if (!progress.LabelDone(number, total)) break;
            continue;
        }
        bool printed = false;
        try {
            printed = PrintOne(current, lines);
        } catch (const std::exception&) {
            if (!mayGoOn) throw;
            // After a Yes the code falls through with printed still false, so this envelope only
            // advances the progress.
            if (!goOn("Error printing envelope # ")) break;
        }
        // Covers an engine that returned false without throwing as well: no log entry, no date
        // stamp, and the run goes on.
        if (printed) {
            AddLogEntry(lines);
            if (stamp) source.StampReferenceDate();
        }
        // Asked after the logging, so the envelope just printed is on record even when the run is
        // cancelled at this point.
        if (!progress.LabelDone(number, total)) break;
    }
}

// The source made here serves both the count in the question and the walk itself, so both refer to
// the same list.
void EnvelopeJob::PrintList() {
    if (!platform::PrinterReady(env_.dialogs, env_.printer)) return;
    auto source = Source();
    if (source == nullptr) return;
    const int count = source->Count();
    if (Ask(MessageKind::Confirmation, Buttons::YesNo,
            "Print all " + std::to_string(count) + " addresses from " + source->FileName() + "?" +
                "\n\r\n\r" + LoadEnvelopesText(count)) != DialogResult::Yes)
        return;
    if (!CheckEnvelopePrinterSettings(form_, true)) return;
    if (g_.ConfirmEnvelopePrint && ConfirmPrinter(env_.dialogs, env_.printer)) return;
    const platform::Finally restore([this] { RestoreStartupPrinter(); });
    Walk(*source, Run::List, count);
}

void EnvelopeJob::PrintTags() {
    if (!platform::PrinterReady(env_.dialogs, env_.printer)) return;
    auto source = Source();
    if (source == nullptr) return;
    int count = 0;
    std::string fileName;
    {
        // The inner block ends the notice before the next message appears; the file name is
        // fetched inside it and kept for the question.
        ShowNotice("Counting...");
        const platform::Finally hide([this] { HideNotice(); });
        count = source->CountTagged();
        fileName = source->FileName();
    }
    // Without this stop the user would be asked to print 0 addresses.
    if (count <= 0) {
        Say("No tagged addresses to print");
        return;
    }
    if (Ask(MessageKind::Confirmation, Buttons::YesNo,
            "Print all " + std::to_string(count) + " tagged addresses from " + fileName + "?" +
                "\n\r\n\r" + LoadEnvelopesText(count)) != DialogResult::Yes)
        return;
    if (g_.ConfirmEnvelopePrint && ConfirmPrinter(env_.dialogs, env_.printer)) return;
    // Runs after the printer dialog, so under feed method 11 with the store in use the envelope's
    // own file has the last word on the printer.
    if (!CheckEnvelopePrinterSettings(form_, true)) return;
    const platform::Finally restore([this] { RestoreStartupPrinter(); });
    Walk(*source, Run::Tagged, count);
}

// With logging switched off the user is told where to turn it on and the log form does not open.
void EnvelopeJob::ShowLog() {
    if (!g_.LogEnvelopeJobs) {
        Say("Envelope print logging has been turned off.\rGo to the Envelope Tab on the "
            "Preferences Form to change the settings.");
        return;
    }
    EnvelopeLogObject* log = Log();
    if (log == nullptr) return;
    // The callbacks capture this job, which is sound because the form is modal and gone before the
    // job ends. One picks a file name, which is empty when the user cancels; the other takes lines
    // from the log.
    TEnvPrtLogForm form({log->Book(), env_.dialogs, env_.printer, g_.ProgramDir,
                         [this](const QString& folder) {
                             return QFileDialog::getSaveFileName(&form_, "Save", folder,
                                                                 "*.LOG (*.LOG);;*.* (*)");
                         },
                         [this](const QStringList& lines) {
                             // The lines replace the whole content of the address box.
                             if (auto* memo = form_.findChild<QTextEdit*>("AddressMemo"))
                                 memo->setPlainText(lines.join('\n'));
                         }},
                        &form_);
    form.exec();
}

}  // namespace

// The book is given a clock to call, not a fixed time, so each reading is the local time of that
// moment.
EnvelopeLogObject::EnvelopeLogObject(const Globals& globals)
    : globals_(globals), book_([] { return LocalNow(); }) {}

void EnvelopeLogObject::LoadLog(const std::string& programDir) {
    book_.LoadLog(programDir);
}

// Passed along with every add and save, because the print commands call both without testing the
// logging switch themselves.
labels::EnvelopeLogOptions EnvelopeLogObject::Options() const {
    return {globals_.LogEnvelopeJobs, globals_.MaxLogEnvelopeEntries};
}

void EnvelopeLogObject::AddLogEntry(const std::vector<std::string>& lines) {
    book_.AddLogEntry(lines, Options());
}

void EnvelopeLogObject::SaveLog() {
    book_.SaveLog(Options());
}

int AddressBookEnvelopeSource::Count() {
    return book_.Count();
}

int AddressBookEnvelopeSource::CountTagged() {
    return book_.CountTagged();
}

// Only the last part of the path, since the text goes into the print questions.
std::string AddressBookEnvelopeSource::FileName() {
    return fs::path(book_.FileName()).filename().string();
}

// An empty book is at its end at once. CurrentTagged and CurrentLines use the index unchecked, so
// this has to be tested before them, as Walk does.
bool AddressBookEnvelopeSource::AtEnd() {
    return index_ >= book_.Count();
}

// Any tag value other than zero counts as tagged.
bool AddressBookEnvelopeSource::CurrentTagged() {
    return book_.GetTag(index_) != 0;
}

std::vector<std::string> AddressBookEnvelopeSource::CurrentLines() {
    return book_.GetLines(index_);
}

void EnvelopePrinterStore::SaveToFile(const std::string& file) {
    labels::SavePrinterSettings(file, labels::CaptureCurrentPrinter(printer_));
}

// A missing file is passed over silently and leaves the printer as it is. Settings that cannot be
// applied throw the error type the print commands catch, naming both the printer and the file.
void EnvelopePrinterStore::RestoreFromFile(const std::string& file) {
    std::error_code error;
    if (!fs::exists(file, error)) return;
    const labels::EnvelopePrinterSettings settings = labels::LoadPrinterSettings(file);
    if (!labels::ApplyPrinterSettings(settings, printer_))
        throw labels::PrinterSettingsError("The printer \"" + settings.printer + "\" of " + file +
                                           " is not installed");
}

// The singular is used below 2: "Load 1 Envelope." but "Load 2 Envelopes."; 0 also takes the
// singular.
std::string LoadEnvelopesText(int count) {
    return "Load " + std::to_string(count) + (count < 2 ? " Envelope." : " Envelopes.");
}

// False means the job must not start, and the user has already been told why. With `apply` false
// only the presence of the file is checked and the printer is left alone.
bool CheckEnvelopePrinterSettings(TMainForm& form, bool apply) {
    MainFormEnvironment& env = form.Environment();
    const Globals& g = env.globals;
    if (g.EnvelopeFeedMethod != 11) return true;
    // Envelope 3 uses PrnDrv3.cfg. The directory is joined as it stands, so ProgramDir has to end
    // with a separator.
    const std::string file = g.ProgramDir + "PrnDrv" +
                             std::to_string(std::clamp<int>(g.CurrentEnvelopeNumber, 1, 4)) +
                             ".cfg";
    std::error_code error;
    if (!fs::exists(file, error)) {
        platform::MessageRequest missing(
            MessageKind::Warning, Buttons::Ok,
            "Larkspur is configured to use the printer's envelope settings.\rNo configuration "
            "file exists for this envelope.\r\rTo print this envelope:\r1.  Select an envelope "
            "feed method from the Envelope Feed Method Screen.\r\ror:\r\r2.  Use the "
            "\"Options\" menu on the Envelope Feed Screen to assign a Printer envelope size to "
            "this envelope.");
        missing.help_context = kEnvelopePrinterSettingsHelp;
        env.dialogs.ShowMessage(missing);
        return false;
    }
    // When the store is not in use the check still succeeds, with nothing loaded.
    if (apply && g.UseStorePrn && form.StorePrn() != nullptr) {
        try {
            // A failure here stops the job, which would otherwise go to whichever printer happened
            // to be selected.
            form.StorePrn()->RestoreFromFile(file);
        } catch (const labels::PrinterSettingsError& error) {
            env.dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, error.what()});
            return false;
        }
    }
    return true;
}

// The handlers keep references to the form and its printer, so both must outlive the registered
// commands.
void RegisterEnvelopePrintCommands(TMainForm& form) {
    const auto job = [&form](void (EnvelopeJob::*command)()) {
        // A new job is built each time the command fires, so no state carries over from one run to
        // the next except what the globals, the form and the log hold.
        return [&form, command](QAction*) {
            EnvelopeJob run(form);
            (run.*command)();
        };
    };
    form.SetCommand("PrintCMDClick", job(&EnvelopeJob::PrintCurrent));
    form.SetCommand("PrintListCMDClick", job(&EnvelopeJob::PrintList));
    form.SetCommand("PrintTagsCMDClick", job(&EnvelopeJob::PrintTags));
    form.SetCommand("EnvelopePrintLog1Click", job(&EnvelopeJob::ShowLog));
    platform::PrinterDevice& printer = form.Environment().printer;
    form.SetCommand("PrintSetup1Click",
                    [&form, &printer](QAction*) { RunPrinterSetup(printer, &form); });
    form.SetCommand("UnprintableMarginReport1Click", [&form, &printer](QAction*) {
        // The margin form is given a way to open the printer setup itself, with the main window as
        // parent.
        TPrtAreaForm area(
            printer, form.Environment().globals.MetricMode,
            [&form, &printer] { RunPrinterSetup(printer, &form); }, &form);
        area.exec();
    });
}

}  // namespace lks::shell
