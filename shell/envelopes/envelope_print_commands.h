#pragma once

// The print commands of the Envelopes tab: the current envelope, every address of the current
// source and every tagged address; the envelope printer, the check of the per-envelope printer
// settings and the envelope print log.

#include <memory>
#include <string>
#include <vector>

#include "labels/envelope_print_log.h"
#include "labels/label_print_jobs.h"
#include "shell/core/envelope_objects.h"

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::addresses {
class TBookList;
}

namespace lks::shell {

struct Globals;
class TMainForm;

// The print log as the main window keeps it, with the logging settings in force at each call.
class EnvelopeLogObject final : public EnvelopePrintLog {
  public:
    explicit EnvelopeLogObject(const Globals& globals);

    void LoadLog(const std::string& programDir) override;
    void AddLogEntry(const std::vector<std::string>& lines);
    void SaveLog();
    labels::EnvelopePrintLogBook& Book() { return book_; }

  private:
    labels::EnvelopeLogOptions Options() const;

    const Globals& globals_;
    labels::EnvelopePrintLogBook book_;
};

// The current address book as a run walks it.
class AddressBookEnvelopeSource final : public labels::LabelAddressSource {
  public:
    explicit AddressBookEnvelopeSource(addresses::TBookList& book) : book_(book) {}

    int Count() override;
    int CountTagged() override;
    std::string FileName() override;
    bool IsAddressTable() override { return false; }
    void SelectSortField(const std::string&) override {}
    void BeginWalk() override { index_ = 0; }
    bool AtEnd() override;
    bool CurrentTagged() override;
    std::vector<std::string> CurrentLines() override;
    void StampReferenceDate() override {}
    void Next() override { ++index_; }
    void EndWalk() override {}

  private:
    addresses::TBookList& book_;
    int index_ = 0;
};

// The printer settings of an envelope in their file (labels/envelope_printer_settings.h):
// saving records the current printer; restoring selects it again, nothing when the file is
// missing, and throws labels::PrinterSettingsError for an invalid file or a printer that is
// not installed.
class EnvelopePrinterStore final : public PrinterStore {
  public:
    explicit EnvelopePrinterStore(platform::PrinterDevice& printer) : printer_(printer) {}

    void SaveToFile(const std::string& file) override;
    void RestoreFromFile(const std::string& file) override;

  private:
    platform::PrinterDevice& printer_;
};

// The question that ends a list run's prompt: "Load 1 Envelope." or "Load 3 Envelopes.".
std::string LoadEnvelopesText(int count);

// Registers "PrintCMDClick", "PrintListCMDClick", "PrintTagsCMDClick",
// "EnvelopePrintLog1Click", "PrintSetup1Click" and "UnprintableMarginReport1Click" on the main
// window.
void RegisterEnvelopePrintCommands(TMainForm& form);

// The printer-settings check: true when printing may go on. With the printer's own envelope
// settings in use (feed 11) the envelope's printer-settings file must exist; with `apply` its
// printer is then selected.
bool CheckEnvelopePrinterSettings(TMainForm& form, bool apply);

}  // namespace lks::shell
