#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/folders.h"
#include "platform/scripted_dialogs.h"

namespace lks::shell {

// For tests that start the program as a process. When the environment variable
// LARKSPUR_DIALOG_SCRIPT is set, its comma-separated answers ("Yes,OK") answer the
// program's dialogs in order instead of a person, and every dialog asked is written to
// `transcript` (standard error) as one line:
//     larkspur-dialog: <kind> <buttons> <text>
// with backslash, carriage return and line feed in the text written as \\, \r and \n.
// A dialog asked when no answer is left is written as such and ends the process with
// kUnscriptedDialogExitCode. An empty script answers nothing. A last answer "Close*" answers
// every dialog the script leaves unanswered as closing it does (Cancel where offered, else No,
// else OK; the pickers cancelled).
inline constexpr std::string_view kDialogScriptVariable = "LARKSPUR_DIALOG_SCRIPT";
inline constexpr int kUnscriptedDialogExitCode = 70;

class TranscribedDialogs final : public platform::ScriptedDialogs {
  public:
    TranscribedDialogs(std::string_view script, std::FILE* transcript);

    platform::DialogResult ShowMessage(const platform::MessageRequest& request) override;
    // Written as "larkspur-dialog: folder <title>".
    std::optional<std::string> ChooseFolder(const platform::FolderRequest& request) override;
    // Written as "larkspur-dialog: file <title>".
    std::optional<std::string> ChooseFile(const platform::FileRequest& request) override;

  private:
    // Writes the dialog's line, then answers it from the script.
    template <typename Answer>
    auto Transcribed(const std::string& line, Answer answer) {
        std::fprintf(transcript_, "larkspur-dialog: %s\n", line.c_str());
        std::fflush(transcript_);
        try {
            return answer();
        } catch (const std::logic_error& e) {
            Unanswered(e);
        }
    }
    [[noreturn]] void Unanswered(const std::logic_error& error);
    // With "Close*" and no answer left, queues the closing answer.
    void CloseWhenUnanswered(std::string_view answer);

    std::FILE* transcript_;
    bool closeRest_ = false;
};

// The scripted dialogs when the variable is set in `env`, else null.
std::unique_ptr<platform::Dialogs> DialogsFromScript(const platform::Environment& env,
                                                     std::FILE* transcript);

// The transcript form of a dialog's text.
std::string EscapeForTranscript(std::string_view text);

}  // namespace lks::shell
