#include "shell/core/program_startup.h"

#include "platform/text_case.h"

#include <system_error>

#include "platform/file_case.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

bool IsLastVerName(const std::string& name) {
    return platform::EqualsIgnoringAsciiCase(name, "LASTVER");
}

}  // namespace

bool IsBackupFolderCopy(const fs::path& program_file) {
    const fs::path folder = program_file.parent_path();
    bool in_last_ver = false;
    for (const fs::path& part : folder) in_last_ver = in_last_ver || IsLastVerName(part.string());
    if (!in_last_ver) return false;
    std::error_code ec;
    return !fs::is_directory(platform::ResolveFileCase(folder / "Data"), ec);
}

std::optional<int> ProgramStartup::GuardSingleInstance(const fs::path& lock_folder) {
    guard_ = platform::SingleInstanceGuard::Acquire(lock_folder);
    if (!guard_->OtherInstanceRunning()) return std::nullopt;
    const platform::DialogResult answer =
        dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                              std::string(kAlreadyRunningQuestion)});
    if (answer == platform::DialogResult::No) return kStartRefusedExitCode;
    return std::nullopt;
}

std::optional<int> ProgramStartup::RefuseBackupFolderCopy(const fs::path& program_file) {
    if (!IsBackupFolderCopy(program_file)) return std::nullopt;
    dialogs_.ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, std::string(kBackupFolderMessage)});
    return kStartRefusedExitCode;
}

std::optional<int> ProgramStartup::Run(const fs::path& lock_folder, const fs::path& program_file) {
    if (auto code = GuardSingleInstance(lock_folder)) return code;
    return RefuseBackupFolderCopy(program_file);
}

bool CreateDataFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

}  // namespace lks::shell
