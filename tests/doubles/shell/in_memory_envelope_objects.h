#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/core/envelope_objects.h"

namespace lks::shell {

// Doubles of the labels and envelopes objects, held in memory; tests use them to see what the
// main window asked.

class InMemoryEnvelopePrintLog final : public EnvelopePrintLog {
  public:
    std::string file;
    void LoadLog(const std::string& programDir) override { file = programDir + "EnvPrt.Log"; }
};

class InMemoryReturnAddresses final : public ReturnAddressStore {
  public:
    // Return addresses by description.
    std::map<std::string, std::vector<std::string>> addresses;
    int samplesCreated = 0;

    bool IsEmpty() override { return addresses.empty(); }
    void CreateSampleEntry() override { ++samplesCreated; }
    void GetLines(const std::string& description, std::vector<std::string>& lines) override;
};

class InMemoryOfficeLabels final : public OfficeLabelTable {
  public:
    std::vector<Definition> definitions;
    std::vector<Definition> Definitions() const override { return definitions; }
};

}  // namespace lks::shell
