#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"

namespace lks::platform {

// A dialog was asked while the script held no answer for it.
class UnscriptedDialog : public std::logic_error {
  public:
    explicit UnscriptedDialog(std::string_view text);
};

// The script's next answer does not fit the dialog that was asked.
class DialogScriptError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// A Dialogs for tests: answers every dialog from a queue of answers, in order, and records
// what it was asked. An answer is text: a button name ("OK", "Cancel", "Yes", "No", any
// case) for a message box; a folder path, or "Cancel", for the folder picker; a full file
// path, or "Cancel", for the file dialog. Further dialog
// kinds read their answers from the same queue.
class ScriptedDialogs : public Dialogs {
  public:
    ScriptedDialogs() = default;
    ScriptedDialogs(std::initializer_list<std::string_view> answers);

    void Answer(std::string_view answer);
    void Answer(DialogResult result);
    std::size_t PendingAnswers() const { return answers_.size(); }

    DialogResult ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> ChooseFolder(const FolderRequest& request) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;

    // Every message box asked, in order.
    const std::vector<MessageRequest>& Messages() const { return messages_; }
    // Every folder picker shown, in order.
    const std::vector<FolderRequest>& FolderRequests() const { return folders_; }
    // Every file dialog shown, in order.
    const std::vector<FileRequest>& FileRequests() const { return files_; }
    // The text of every dialog asked, of every kind, in order.
    const std::vector<std::string>& Texts() const { return texts_; }

  protected:
    // Records `text` as asked and takes the next answer; throws UnscriptedDialog when the
    // script is empty.
    std::string TakeAnswer(std::string_view text);

  private:
    std::deque<std::string> answers_;
    std::vector<MessageRequest> messages_;
    std::vector<FolderRequest> folders_;
    std::vector<FileRequest> files_;
    std::vector<std::string> texts_;
};

}  // namespace lks::platform
