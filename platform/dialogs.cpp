/*
 * Holds the rules of message boxes that need no window: which results a button set offers, what
 * closing the box means, and how results, kinds and button sets are spelled. ResultsOf is the base
 * that Offers looks in, and CloseResult and CheckRequest both decide through Offers. Also prepares
 * text for display and asks before a file is replaced, using whichever Dialogs object the caller
 * passes.
 */
#include "platform/dialogs.h"

#include "platform/text_case.h"

#include <algorithm>
#include <array>

namespace lks::platform {

namespace {

// These arrays have static storage because ResultsOf returns spans over them, which must outlive
// the call. Their order is the order of the buttons, so the first entry is also the default
// button.
constexpr std::array kOk{DialogResult::Ok};
constexpr std::array kOkCancel{DialogResult::Ok, DialogResult::Cancel};
constexpr std::array kYesNo{DialogResult::Yes, DialogResult::No};
constexpr std::array kYesNoCancel{DialogResult::Yes, DialogResult::No, DialogResult::Cancel};
constexpr std::array kYesCancel{DialogResult::Yes, DialogResult::Cancel};

}  // namespace

std::span<const DialogResult> ResultsOf(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return kOk;
        case Buttons::OkCancel:
            return kOkCancel;
        case Buttons::YesNo:
            return kYesNo;
        case Buttons::YesNoCancel:
            return kYesNoCancel;
        case Buttons::YesCancel:
            return kYesCancel;
    }
    return kOk;
}

bool Offers(Buttons buttons, DialogResult result) {
    // Both calls return a span over the same array, so the iterators can be compared.
    return std::ranges::find(ResultsOf(buttons), result) != ResultsOf(buttons).end();
}

DialogResult CloseResult(Buttons buttons) {
    // YesNoCancel gives Cancel, YesNo gives No, and a lone OK button gives OK. The order of the
    // tests makes closing the box pick the least committing answer.
    if (Offers(buttons, DialogResult::Cancel)) return DialogResult::Cancel;
    if (Offers(buttons, DialogResult::No)) return DialogResult::No;
    return DialogResult::Ok;
}

void CheckRequest(const MessageRequest& request) {
    // A request without a default button passes unchecked, since the first button then serves.
    if (request.default_button && !Offers(request.buttons, *request.default_button)) {
        throw DialogRequestError("default button " + std::string(NameOf(*request.default_button)) +
                                 " is not among the buttons " +
                                 std::string(NameOf(request.buttons)));
    }
}

std::string_view NameOf(DialogResult result) {
    switch (result) {
        case DialogResult::Ok:
            return "OK";
        case DialogResult::Cancel:
            return "Cancel";
        case DialogResult::Yes:
            return "Yes";
        case DialogResult::No:
            return "No";
    }
    return "?";
}

std::optional<DialogResult> ParseDialogResult(std::string_view name) {
    for (DialogResult r :
         {DialogResult::Ok, DialogResult::Cancel, DialogResult::Yes, DialogResult::No}) {
        // Comparing with NameOf's own spelling keeps parsing and naming in step: "cancel" gives
        // Cancel, while an unknown name gives nothing.
        if (EqualsIgnoringAsciiCase(name, NameOf(r))) return r;
    }
    return std::nullopt;
}

std::string_view NameOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Plain:
            return "plain";
        case MessageKind::Information:
            return "information";
        case MessageKind::Warning:
            return "warning";
        case MessageKind::Error:
            return "error";
        case MessageKind::Confirmation:
            return "confirmation";
    }
    return "?";
}

std::string_view NameOf(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return "ok";
        case Buttons::OkCancel:
            return "ok-cancel";
        case Buttons::YesNo:
            return "yes-no";
        case Buttons::YesNoCancel:
            return "yes-no-cancel";
        case Buttons::YesCancel:
            return "yes-cancel";
    }
    return "?";
}

// Only a pair of different break characters is merged, so blank lines survive: "a\n\nb" keeps two
// breaks, and "a\r\n\r\nb" becomes "a\n\nb".
std::string DisplayLineBreaks(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            shown.push_back(c);
            continue;
        }
        shown.push_back('\n');
        // "\r\n" and "\n\r" are one break.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
            text[i + 1] != c) {
            ++i;
        }
    }
    return shown;
}

std::vector<std::string> Dialogs::ChooseFiles(const FileRequest& request) {
    std::vector<std::string> files;
    if (std::optional<std::string> file = ChooseFile(request)) files.push_back(std::move(*file));
    return files;
}

bool MayReplaceFile(Dialogs& dialogs, const std::filesystem::path& file) {
    std::error_code error;
    // The overload with an error code returns false instead of throwing, so a missing file needs
    // no question.
    if (!std::filesystem::is_regular_file(file, error)) return true;
    // Closing this box counts as No under CloseResult, so the existing file is kept unless the
    // user presses Yes.
    return dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                                file.string() + " exists. Overwrite?"}) == DialogResult::Yes;
}

}  // namespace lks::platform
