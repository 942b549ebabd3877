/*
 * Lets a test run shell commands without opening real windows and then check which forms they
 * asked for. Each class adds an entry to a list for every request; the exchange forms can also run
 * a test's function in the middle of a call and return a chosen result.
 */
#pragma once

// Stand-ins for the forms of other parts of the program that the shell's commands open:
// each records what it was asked, as text, in order.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/exchange_forms.h"
#include "shell/help_viewer.h"
#include "shell/phone_dialer.h"
#include "shell/preferences_dialog.h"

namespace lks::shell {

class RecordingExchangeForms final : public ExchangeForms {
  public:
    std::vector<std::string> calls;
    int excelOptionsResult = kWriteXlsFile;
    // Runs inside the form, as the real form's own work would.
    std::function<void()> whileOpen;

    void SelectFieldsExport(ExportSource source) override {
        Record(source == ExportSource::AddressTable ? "fields table" : "fields book");
    }
    int ExcelExportOptions() override {
        Record("excel options");
        return excelOptionsResult;
    }
    void CopyTableToBook(bool allRecords) override {
        Record(allRecords ? "to book all" : "to book current");
    }
    void ConvertAddressBook(BookConversion direction, const QString& selectCaption,
                            const QString& captionSuffix) override {
        // Direction, caption and suffix are joined by bars, so an empty suffix still leaves a bar
        // at the end.
        Record(std::string(direction == BookConversion::WrenfieldToLarkspur ? "to larkspur"
                                                                            : "to wrenfield") +
               "|" + selectCaption.toStdString() + "|" + captionSuffix.toStdString());
    }

  private:
    void Record(std::string call) {
        // Recorded before whileOpen runs, so whatever that function triggers is listed after this
        // call. If it opens another form on this same object, it is run again for that one and
        // must know when to stop.
        calls.push_back(std::move(call));
        if (whileOpen) whileOpen();
    }
};

class RecordingPhoneDialer final : public PhoneDialer {
  public:
    // The list belongs to the test and must outlive the dialer; it can still be read once the
    // dialer is gone, and several dialers may share it.
    std::vector<std::vector<QString>>& shown;

    explicit RecordingPhoneDialer(std::vector<std::vector<QString>>& log) : shown(log) {}
    void ShowNumbers(const QString& name, const QString& phone1, const QString& phone2) override {
        shown.push_back({name, phone1, phone2});
    }
};

class RecordingHelpViewer final : public HelpViewer {
  public:
    std::vector<std::string> calls;

    void ShowContents() override { calls.push_back("contents"); }
    void ShowSearch() override { calls.push_back("search"); }
    // Topic 12 is recorded as "topic 12", which sets it apart from the contents and search
    // entries.
    void ShowTopic(int context) override { calls.push_back("topic " + std::to_string(context)); }
};

class RecordingPreferencesDialog final : public PreferencesDialog {
  public:
    std::vector<QString> pages;

    void ShowPage(const QString& page) override { pages.push_back(page); }
};

}  // namespace lks::shell
