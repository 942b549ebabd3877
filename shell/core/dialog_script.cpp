/*
 * Answers the program's dialogs from a script while logging them to a transcript. The constructor
 * queues the answers in the ScriptedDialogs base. A dialog call then tops up an empty queue if
 * closing is on, writes its line and lets the base pick the answer. A std::logic_error from the
 * base ends the process through Unanswered.
 */
#include "shell/core/dialog_script.h"

#include <cstdlib>

namespace lks::shell {

// Splits "Yes,OK,Close*" into two queued answers and the closing flag, which takes no place in the
// queue.
TranscribedDialogs::TranscribedDialogs(std::string_view script, std::FILE* transcript)
    : transcript_(transcript) {
    while (!script.empty()) {
        const std::size_t comma = script.find(',');
        const std::string_view answer = script.substr(0, comma);
        if (answer == "Close*")
            closeRest_ = true;
        else
            Answer(answer);
        // A trailing comma adds no answer: after "Yes," the rest is empty and the loop ends.
        script = comma == std::string_view::npos ? std::string_view() : script.substr(comma + 1);
    }
}

void TranscribedDialogs::CloseWhenUnanswered(std::string_view answer) {
    if (closeRest_ && PendingAnswers() == 0) Answer(answer);
}

platform::DialogResult TranscribedDialogs::ShowMessage(const platform::MessageRequest& request) {
    // The closing answer must be queued before Transcribed runs the callback that asks the base
    // for one.
    CloseWhenUnanswered(platform::NameOf(platform::CloseResult(request.buttons)));
    return Transcribed(std::string(platform::NameOf(request.kind)) + " " +
                           std::string(platform::NameOf(request.buttons)) + " " +
                           EscapeForTranscript(request.text),
                       [&] { return ScriptedDialogs::ShowMessage(request); });
}

std::optional<std::string> TranscribedDialogs::ChooseFolder(
    const platform::FolderRequest& request) {
    CloseWhenUnanswered("Cancel");
    return Transcribed("folder " + EscapeForTranscript(request.title),
                       [&] { return ScriptedDialogs::ChooseFolder(request); });
}

std::optional<std::string> TranscribedDialogs::ChooseFile(const platform::FileRequest& request) {
    CloseWhenUnanswered("Cancel");
    return Transcribed("file " + EscapeForTranscript(request.title),
                       [&] { return ScriptedDialogs::ChooseFile(request); });
}

void TranscribedDialogs::Unanswered(const std::logic_error& error) {
    // No answer, or one that does not fit: the test failed; end at once.
    std::fprintf(transcript_, "larkspur-dialog: unanswered: %s\n",
                 EscapeForTranscript(error.what()).c_str());
    std::fflush(transcript_);
    // _Exit runs no destructors or exit handlers, so the transcript has to be flushed before this.
    std::_Exit(kUnscriptedDialogExitCode);
}

std::unique_ptr<platform::Dialogs> DialogsFromScript(const platform::Environment& env,
                                                     std::FILE* transcript) {
    const auto script = env(kDialogScriptVariable);
    if (!script) return nullptr;
    return std::make_unique<TranscribedDialogs>(*script, transcript);
}

std::string EscapeForTranscript(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '\\':
                // Doubling keeps a backslash followed by the letter n distinct from a real line
                // feed, which becomes \n.
                escaped += "\\\\";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped.push_back(c);
        }
    }
    return escaped;
}

}  // namespace lks::shell
