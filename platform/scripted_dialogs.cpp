/*
 * Stands in for the user: each dialog call records its request, takes the next queued text and
 * turns it into a result. Recording comes before the answer is taken, so a dialog that ends in an
 * exception still shows in the lists. An answer that does not fit is used up all the same.
 */
#include "platform/scripted_dialogs.h"

namespace lks::platform {

UnscriptedDialog::UnscriptedDialog(std::string_view text)
    : std::logic_error("no scripted answer for the dialog \"" + std::string(text) + "\"") {}

ScriptedDialogs::ScriptedDialogs(std::initializer_list<std::string_view> answers) {
    for (std::string_view answer : answers) Answer(answer);
}

void ScriptedDialogs::Answer(std::string_view answer) {
    answers_.emplace_back(answer);
}

// Stored by name, so both kinds of answer share one queue and are read back by
// ParseDialogResult().
void ScriptedDialogs::Answer(DialogResult result) {
    Answer(NameOf(result));
}

// The answer must name a button, and one that this request offers: "Yes" to a box with only OK
// throws.
DialogResult ScriptedDialogs::ShowMessage(const MessageRequest& request) {
    CheckRequest(request);
    messages_.push_back(request);
    const std::string answer = TakeAnswer(request.text);
    const auto result = ParseDialogResult(answer);
    if (!result) {
        throw DialogScriptError("the answer \"" + answer + "\" is not a button name");
    }
    if (!Offers(request.buttons, *result)) {
        throw DialogScriptError("the answer \"" + answer + "\" is not among the buttons " +
                                std::string(NameOf(request.buttons)) + " of \"" + request.text +
                                "\"");
    }
    return *result;
}

std::optional<std::string> ScriptedDialogs::ChooseFolder(const FolderRequest& request) {
    folders_.push_back(request);
    std::string answer = TakeAnswer(request.title);
    // Tested before the path check, which would reject "Cancel" for not starting with a slash.
    if (ParseDialogResult(answer) == DialogResult::Cancel) return std::nullopt;
    if (answer.empty() || answer.front() != '/')
        throw DialogScriptError("the answer \"" + answer + "\" is not a full folder path");
    return answer;
}

std::optional<std::string> ScriptedDialogs::ChooseFile(const FileRequest& request) {
    files_.push_back(request);
    std::string answer = TakeAnswer(request.title);
    if (ParseDialogResult(answer) == DialogResult::Cancel) return std::nullopt;
    if (answer.empty() || answer.front() != '/')
        throw DialogScriptError("the answer \"" + answer + "\" is not a full file path");
    return answer;
}

std::string ScriptedDialogs::TakeAnswer(std::string_view text) {
    // Recorded before the queue is checked, so Texts() also ends with the dialog that had no
    // answer.
    texts_.emplace_back(text);
    if (answers_.empty()) throw UnscriptedDialog(text);
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace lks::platform
