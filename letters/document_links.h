#pragma once

#include <filesystem>
#include <string_view>

namespace lks::letters {

// The program commands a hyperlink's target can name.
enum class LinkCommand { None, ReturnAddress, MailSupport, EnvelopesTab, LabelsTab, AddressTab };

// The command a target names, compared upper-cased and without surrounding blanks:
// "RETADD1", "MAILUS1", "ENVELOPESTAB1", "LABELSTAB1", "ADDTAB1"; None for any other target.
LinkCommand LinkCommandOf(std::u16string_view target);

// Whether the file is one of the program's own documents, whose links may run program commands:
// the start-up document of the program folder, or a file inside its help folder.
bool IsProgramDocument(const std::filesystem::path& file, const std::filesystem::path& programDir);

inline constexpr const char* kHelpFolderName = "help";

}  // namespace lks::letters
