#pragma once

// Address tables with records for the tests of the table-wide operations,
// dialogs that answer information boxes, and a progress that records what it
// was shown.

#include "addresses/bulk_operation.h"
#include "addresses/table_operations.h"
#include "platform/scripted_dialogs.h"
#include "tabledb/table.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lks::addresses::testing {

// Field name -> text of one record.
using Row = std::map<std::string, std::string>;

// Creates the address table of the file with the records.
void MakeAddressTable(const std::filesystem::path& file, const std::vector<Row>& rows);
// Appends the records to the open table.
void AddRows(tabledb::TLksTable& table, const std::vector<Row>& rows);
std::unique_ptr<tabledb::TLksTable> OpenAddressTable(const std::filesystem::path& file,
                                                     std::string_view index = {});
// The texts of one field from the first record on, in the table's order.
std::vector<std::string> Column(tabledb::TLksTable& table, std::string_view field);
std::string ReadBytes(const std::filesystem::path& file);

// Scripted dialogs that answer a box with only OK by themselves.
class InformingDialogs : public platform::ScriptedDialogs {
  public:
    platform::DialogResult ShowMessage(const platform::MessageRequest& request) override {
        if (request.buttons == platform::Buttons::Ok && PendingAnswers() == 0) Answer("OK");
        return ScriptedDialogs::ShowMessage(request);
    }
};

class RecordingProgress : public BulkProgress {
  public:
    void ShowText(std::string_view text) override { Texts.emplace_back(text); }
    void Hide() override { ++Hides; }
    void ProcessMessages() override {
        ++MessageRuns;
        if (OnMessages) OnMessages();
    }

    std::vector<std::string> Texts;
    int Hides = 0;
    int MessageRuns = 0;
    std::function<void()> OnMessages;
};

}  // namespace lks::addresses::testing
