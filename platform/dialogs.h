#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lks::platform {

// The icon and tone of a message box. Plain has no icon.
enum class MessageKind { Plain, Information, Warning, Error, Confirmation };

// The buttons a message box offers, in the order they are shown.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesCancel };

// The button that answered a message box.
enum class DialogResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    MessageRequest() = default;
    MessageRequest(MessageKind kind, Buttons buttons, std::string text, std::string title = {},
                   std::optional<DialogResult> default_button = std::nullopt)
        : kind(kind),
          buttons(buttons),
          text(std::move(text)),
          title(std::move(title)),
          default_button(default_button) {}

    MessageKind kind = MessageKind::Plain;
    Buttons buttons = Buttons::Ok;
    // The text as the program keeps it, literal "\r" and "\n" included.
    std::string text;
    // Empty: the application title.
    std::string title;
    // Must be one of `buttons`; none: the first button.
    std::optional<DialogResult> default_button;
    // Not 0: the box also offers Help, which opens this help page and leaves the box open.
    int help_context = 0;
};

// What the folder picker shows.
struct FolderRequest {
    std::string title;
    // A line shown above the folders; empty: none.
    std::string status_text;
    // The folder selected at first; empty: the root.
    std::string start_folder;
    // Where browsing starts when no folder is selected; empty: the file system's root.
    std::string root;
};

// What a file dialog shows: to open an existing file or to name one to save.
struct FileRequest {
    bool save = false;
    std::string title;
    // The folder it starts in; empty: the current folder.
    std::string folder;
    // "description|patterns|" pairs, patterns separated by ";" ("Text files|*.txt;*.TXT|").
    std::string filter;
    // The file name shown at first; empty: none.
    std::string file_name;
};

// Every message box and question of the program goes through this service, so tests can
// answer them (ScriptedDialogs) and the Qt implementation can show them (QtDialogs).
// Further dialog kinds are added here as methods of their own, each answered from the same
// script by the test double.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Shows the box modally and returns the button chosen; closing the box gives the
    // result of CloseResult(request.buttons).
    virtual DialogResult ShowMessage(const MessageRequest& request) = 0;

    // Shows the folder picker modally; the chosen folder's full path, or nothing when the
    // user cancelled.
    virtual std::optional<std::string> ChooseFolder(const FolderRequest& request) = 0;

    // Shows the open or save dialog modally; the chosen file's full path, or nothing when the
    // user cancelled.
    virtual std::optional<std::string> ChooseFile(const FileRequest& request) = 0;

    // The open dialog letting the user choose several files; their full paths, none when the
    // user cancelled. Without an implementation of its own, the one file of ChooseFile.
    virtual std::vector<std::string> ChooseFiles(const FileRequest& request);
};

// A request that names a result its buttons do not offer.
class DialogRequestError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The results a button set can give, in the order the buttons are shown.
std::span<const DialogResult> ResultsOf(Buttons buttons);
bool Offers(Buttons buttons, DialogResult result);
// What closing the box without a button gives: Cancel where offered, else No, else OK.
DialogResult CloseResult(Buttons buttons);
// Throws DialogRequestError when the default button is not among the buttons.
void CheckRequest(const MessageRequest& request);

// "OK", "Cancel", "Yes", "No".
std::string_view NameOf(DialogResult result);
// Case-insensitive inverse of NameOf.
std::optional<DialogResult> ParseDialogResult(std::string_view name);
// "plain", "information", "warning", "error", "confirmation".
std::string_view NameOf(MessageKind kind);
// "ok", "ok-cancel", "yes-no", "yes-no-cancel", "yes-cancel".
std::string_view NameOf(Buttons buttons);

// The text as shown: each "\r\n", "\n\r", lone "\r" and lone "\n" becomes one line break.
std::string DisplayLineBreaks(std::string_view text);

// Whether a file chosen to save to may be written: true when none is there, else the answer
// to "<file> exists. Overwrite?" (the file dialog leaves replacing a file to its caller).
bool MayReplaceFile(Dialogs& dialogs, const std::filesystem::path& file);

}  // namespace lks::platform
