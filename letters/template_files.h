#pragma once

// Templates (".TPT") and letterheads (".LHD"): RTF documents in the template folder, named by
// their descriptions (the file name without its extension).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::letters {

inline constexpr std::string_view kTemplateExtension = ".TPT";
inline constexpr std::string_view kLetterheadExtension = ".LHD";

// The descriptions of the folder's files with that extension (in any letter case), sorted.
std::vector<std::string> ListDescriptions(const std::filesystem::path& folder,
                                          std::string_view extension);

// The file of a description: folder / description + extension.
std::filesystem::path DescriptionFile(const std::filesystem::path& folder,
                                      std::string_view description, std::string_view extension);

// The existing file of the description, whatever the letter case of its extension; empty
// when there is none.
std::filesystem::path FindDescriptionFile(const std::filesystem::path& folder,
                                          std::string_view description, std::string_view extension);

// The box that confirms overwriting the description's file: true only for Yes.
bool ConfirmOverwrite(platform::Dialogs& dialogs, std::string_view description);

// Whether the description can name its file in the folder; if not, says so and answers false.
bool CheckDescriptionName(platform::Dialogs& dialogs, std::string_view description);

// Gives a description's file a new description, asking before it replaces another's file. A
// source that has disappeared does nothing. A description that is no plain file name, or a move
// the folder refuses, is reported and changes nothing. Answers whether the file was moved.
bool RenameDescription(platform::Dialogs& dialogs, const std::filesystem::path& folder,
                       std::string_view extension, std::string_view from, std::string_view to);

// Asks, then deletes the description's file when it exists; a refusal is reported. Answers
// whether it was deleted.
bool DeleteDescription(platform::Dialogs& dialogs, const std::filesystem::path& folder,
                       std::string_view extension, std::string_view description);

}  // namespace lks::letters
