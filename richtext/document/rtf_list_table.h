#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::richtext {

// The lists other word processors define in a file's list table ("\listtable") and the
// numbers their paragraphs refer to ("\listoverridetable", "\ls"): what label the next
// paragraph of a list shows when the file gives none of its own (a list that a paragraph
// style defines, or a producer that writes no label text).
class RtfListTable {
  public:
    static constexpr int kLevels = 9;

    // The control words and characters of the two tables, in the order they come.
    void Word(std::string_view name, int32_t value, bool hasNumber);
    void Char(char16_t c);

    // Whether paragraph list number ls names a list of the table.
    bool Knows(int32_t ls) const;
    // The label of the next paragraph of list ls at level (0-based), counting it; nothing
    // for a list the table lacks, or a level that shows no label.
    std::optional<std::u16string> NextLabel(int32_t ls, int level);
    // For a level of list ls that shows no label, what follows its empty label ("\\levelfollow":
    // 0 a tab, 1 a blank, 2 nothing); nothing for a level with a label or a list the table lacks.
    std::optional<uint8_t> UnlabelledFollow(int32_t ls, int level) const;

  private:
    struct Level {
        int32_t Format =
            0;  // "\levelnfc": 0 decimal, 1/2 upper/lower roman, 3/4 letters, 23 bullet
        int32_t StartAt = 1;
        std::u16string Text;  // the level text without its length: characters 0..8 stand for levels
        bool TextDone = false;
        int32_t Follow = 0;
    };
    struct List {
        int32_t Id = 0;
        std::vector<Level> Levels;
        std::vector<int32_t> Counts;  // the numbers shown last, level by level; -1: none yet
    };
    enum class Reading : uint8_t { Nothing, LevelText };

    // The index in lists_ of the list that paragraph list number ls names.
    std::optional<std::size_t> FindList(int32_t ls) const;
    Level* CurrentLevel();

    std::vector<List> lists_;
    std::map<int32_t, int32_t> overrides_;  // "\ls" number to "\listid"
    bool inOverride_ = false;
    int32_t overrideList_ = 0;
    Reading reading_ = Reading::Nothing;
    int32_t textLength_ = -1;  // characters of the level text still to come; -1 before its length
};

}  // namespace lks::richtext
