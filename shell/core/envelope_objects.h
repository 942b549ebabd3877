#pragma once

#include <cassert>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lks::shell {

// What the main window makes of the labels and envelopes subsystem at start-up and frees at
// shut-down; the subsystem supplies the objects.

// The envelope print log ("EnvPrt.Log").
class EnvelopePrintLog {
  public:
    virtual ~EnvelopePrintLog() = default;
    // Sets the log file to programDir + "EnvPrt.Log" and loads it when it exists.
    virtual void LoadLog(const std::string& programDir) = 0;
};

// The envelope layout object: the layout file last saved or loaded (labels/envelope_layout.h
// reads and writes the files).
class EnvelopeLayouts {
  public:
    virtual ~EnvelopeLayouts() = default;
    const std::string& LastFile() const { return lastFile_; }
    void SetLastFile(std::string file) { lastFile_ = std::move(file); }

  private:
    std::string lastFile_;
};

// The return addresses: their store and its operations object.
class ReturnAddressStore {
  public:
    virtual ~ReturnAddressStore() = default;
    virtual bool IsEmpty() = 0;
    // Adds the sample return address and makes it the default.
    virtual void CreateSampleEntry() = 0;
    // Fills `lines` with the non-empty lines of the return address with that description;
    // leaves it unchanged when there is none.
    virtual void GetLines(const std::string& description, std::vector<std::string>& lines) = 0;
};

// The office-label definitions.
class OfficeLabelTable {
  public:
    struct Definition {
        bool metric = false;
        std::string name;
    };
    virtual ~OfficeLabelTable() = default;
    // The 27 definitions in table order.
    virtual std::vector<Definition> Definitions() const = 0;
};

// Stores the current printer with its settings in a printer-settings file and selects it
// again from one.
class PrinterStore {
  public:
    virtual ~PrinterStore() = default;
    // Throws when the file cannot be written.
    virtual void SaveToFile(const std::string& file) = 0;
    // Nothing when the file is missing.
    virtual void RestoreFromFile(const std::string& file) = 0;
};

// The printer current at start, in its printer-settings file ("PrnInit.cfg"), saved once: when
// the printer is first asked about or changed, or before the file is first read back, whichever
// comes first (until then nothing has changed the printer). A file that cannot be written
// stays as it was.
class StartPrinterFile {
  public:
    StartPrinterFile(std::unique_ptr<PrinterStore> store, std::string file)
        : store_(std::move(store)), file_(std::move(file)) {
        assert(store_);
    }

    const std::string& File() const { return file_; }

    void Save() {
        // Saving asks the printer, which may be its first use: that runs Save again.
        if (std::exchange(saved_, true)) return;
        try {
            store_->SaveToFile(file_);
        } catch (const std::exception&) {
        }
    }

  private:
    std::unique_ptr<PrinterStore> store_;
    std::string file_;
    bool saved_ = false;
};

}  // namespace lks::shell
