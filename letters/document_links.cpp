/*
 * Looks up the program command that a link target names, and tells by comparing resolved paths
 * whether a file belongs to the program.
 */
#include "letters/document_links.h"

#include <QString>
#include <array>
#include <system_error>
#include <utility>

namespace lks::letters {

namespace fs = std::filesystem;

LinkCommand LinkCommandOf(std::u16string_view target) {
    static constexpr std::array<std::pair<const char*, LinkCommand>, 5> kTargets{{
        {"RETADD1", LinkCommand::ReturnAddress},
        {"MAILUS1", LinkCommand::MailSupport},
        {"ENVELOPESTAB1", LinkCommand::EnvelopesTab},
        {"LABELSTAB1", LinkCommand::LabelsTab},
        {"ADDTAB1", LinkCommand::AddressTab},
    }};
    const QString name = QString::fromUtf16(target.data(), static_cast<qsizetype>(target.size()))
                             .trimmed()
                             .toUpper();
    for (const auto& [text, command] : kTargets)
        if (name == QLatin1String(text)) return command;
    return LinkCommand::None;
}

namespace {

fs::path Resolved(const fs::path& path) {
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist. A failure gives an empty
    // path, which IsProgramDocument answers with false.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path() : resolved;
}

}  // namespace

bool IsProgramDocument(const fs::path& file, const fs::path& programDir) {
    if (file.empty() || programDir.empty()) return false;
    const fs::path resolved = Resolved(file);
    const fs::path program = Resolved(programDir);
    if (resolved.empty() || program.empty()) return false;
    if (resolved == program / "Startup.rtf") return true;
    const fs::path help = program / kHelpFolderName;
    const fs::path inside = resolved.lexically_relative(help);
    // For help/a/b.rtf the relative path is a/b.rtf. The help folder itself gives ".", a file
    // outside starts with "..", and paths with no common root give an empty result.
    return !inside.empty() && *inside.begin() != ".." && inside != ".";
}

}  // namespace lks::letters
