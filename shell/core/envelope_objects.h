#pragma once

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

}  // namespace lks::shell
