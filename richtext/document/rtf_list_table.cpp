/*
 * Collects the lists and overrides of an RTF list table and turns a paragraph's list number and
 * level into its label. While the table is read, Word opens lists, levels and overrides and sets
 * the newest of them, and Char fills the text of the newest level. NextLabel then finds the list
 * through its override and builds the label from running counts that it advances itself, so it has
 * to be called once for each numbered paragraph, in document order. The other lookups leave the
 * counts alone.
 */
#include "richtext/document/rtf_list_table.h"

#include <algorithm>

#include "richtext/document/number_styles.h"
#include "richtext/document/symbol_bullets.h"
#include "richtext/document/text_fields.h"

namespace lks::richtext {

namespace {

constexpr int32_t kFormatBullet = 23;
constexpr int32_t kFormatNone = 255;
constexpr std::size_t kMaxLists = 1000;
constexpr int32_t kMaxNumber = 32767;  // beyond any list a letter holds

// The engine's number style for a level format; decimal for the many it has no style of.
TRtNumberStyle StyleOfFormat(int32_t format) {
    switch (format) {
        case 1:
            return TRtNumberStyle::wp_lg_i;
        case 2:
            return TRtNumberStyle::wp_i;
        case 3:
            return TRtNumberStyle::wp_lg_a;
        case 4:
            return TRtNumberStyle::wp_a;
        default:
            return TRtNumberStyle::wp_1;
    }
}

}  // namespace

// Level words apply to the last level of the last list; null while there is none, in which case
// Word and Char ignore them.
RtfListTable::Level* RtfListTable::CurrentLevel() {
    if (lists_.empty() || lists_.back().Levels.empty()) return nullptr;
    return &lists_.back().Levels.back();
}

void RtfListTable::Word(std::string_view name, int32_t value, bool hasNumber) {
    // A level's text ends with its length or with the words that begin something else.
    if (name == "levelnumbers" || name == "listlevel" || name == "list" || name == "listname" ||
        name == "listid" || name == "listoverride")
        reading_ = Reading::Nothing;
    if (name == "list") {
        if (lists_.size() < kMaxLists) lists_.emplace_back();
        inOverride_ = false;
    } else if (name == "listid") {
        // The same word gives a list its own id and, inside an override, names the list referred
        // to; inOverride_ tells the two apart.
        if (inOverride_)
            overrideList_ = value;
        else if (!lists_.empty())
            lists_.back().Id = value;
    } else if (name == "listlevel") {
        if (!lists_.empty() && lists_.back().Levels.size() < kLevels) {
            lists_.back().Levels.emplace_back();
            // Counts runs parallel to Levels; -1 marks a level that has not been counted yet.
            lists_.back().Counts.push_back(-1);
        }
    } else if (name == "levelnfc" || name == "levelnfcn") {
        // Both words set the same field, so the later one in the level wins.
        if (Level* level = CurrentLevel(); level != nullptr && hasNumber) level->Format = value;
    } else if (name == "levelfollow") {
        if (Level* level = CurrentLevel(); level != nullptr && hasNumber)
            level->Follow = std::clamp(value, 0, 2);
    } else if (name == "levelstartat") {
        if (Level* level = CurrentLevel(); level != nullptr && hasNumber)
            level->StartAt = std::clamp(value, 0, kMaxNumber);
    } else if (name == "leveltext") {
        // TextDone keeps a second text from being appended to a finished one.
        if (Level* level = CurrentLevel(); level != nullptr && !level->TextDone) {
            reading_ = Reading::LevelText;
            textLength_ = -1;
        }
    } else if (name == "listoverride") {
        inOverride_ = true;
        overrideList_ = 0;
    } else if (name == "ls") {
        // Stores the list id read so far, so listid has to precede ls within the override.
        if (inOverride_ && hasNumber && overrides_.size() < kMaxLists)
            overrides_[value] = overrideList_;
    }
}

void RtfListTable::Char(char16_t c) {
    if (reading_ != Reading::LevelText) return;
    Level* level = CurrentLevel();
    if (level == nullptr) return;
    if (textLength_ < 0) {  // the first character is the text's length
        // A text sent as the characters 2, 0 and '.' has length 2 and is stored as U+0000 followed
        // by '.'; whatever follows, such as a closing semicolon, is ignored.
        textLength_ = c;
        if (textLength_ == 0) {
            level->TextDone = true;
            reading_ = Reading::Nothing;
        }
        return;
    }
    level->Text.push_back(c);
    if (--textLength_ == 0 || level->Text.size() >= kNumberAffixMax) {
        level->TextDone = true;
        reading_ = Reading::Nothing;
    }
}

// Goes from ls to a list id and from there to an index; where lists share an id, the first one is
// found.
std::optional<std::size_t> RtfListTable::FindList(int32_t ls) const {
    const auto found = overrides_.find(ls);
    if (found == overrides_.end()) return std::nullopt;
    const auto list = std::find_if(lists_.begin(), lists_.end(),
                                   [&](const List& l) { return l.Id == found->second; });
    if (list == lists_.end()) return std::nullopt;
    return static_cast<std::size_t>(list - lists_.begin());
}

bool RtfListTable::Knows(int32_t ls) const {
    return FindList(ls).has_value();
}

// Gives the follow value, 0 to 2, only for an existing level that shows no label; an unknown list
// or level and a labelled level both give nullopt.
std::optional<uint8_t> RtfListTable::UnlabelledFollow(int32_t ls, int level) const {
    const std::optional<std::size_t> index = FindList(ls);
    if (!index) return std::nullopt;
    const List& list = lists_[*index];
    if (level < 0 || level >= static_cast<int>(list.Levels.size())) return std::nullopt;
    const Level& def = list.Levels[static_cast<std::size_t>(level)];
    if (def.Format != kFormatNone && !def.Text.empty()) return std::nullopt;
    return static_cast<uint8_t>(def.Follow);
}

// With two decimal levels starting at 1, the inner text being level 0, '.', level 1, calls for
// levels 0, 1, 1, 0, 1 count 1, 1.1, 1.2, 2, 2.1.
std::optional<std::u16string> RtfListTable::NextLabel(int32_t ls, int level) {
    const std::optional<std::size_t> index = FindList(ls);
    if (!index) return std::nullopt;
    List* list = &lists_[*index];
    if (level < 0 || level >= static_cast<int>(list->Levels.size())) return std::nullopt;
    const auto at = static_cast<std::size_t>(level);
    const Level& def = list->Levels[at];
    // This level counts on; the levels inside it start again.
    list->Counts[at] =
        list->Counts[at] < 0 ? def.StartAt : std::min(list->Counts[at] + 1, kMaxNumber);
    for (std::size_t deeper = at + 1; deeper < list->Counts.size(); ++deeper)
        list->Counts[deeper] = -1;
    // Tested after counting, so a level without a label still advances and still restarts the
    // levels inside it.
    if (def.Format == kFormatNone || def.Text.empty()) return std::nullopt;
    std::u16string label;
    for (const char16_t c : def.Text) {
        // Code units below kLevels are placeholders for the number of that level; the rest is
        // literal text.
        if (c >= kLevels) {
            label.push_back(c);
            continue;
        }
        const auto of = static_cast<std::size_t>(c);
        if (of >= list->Levels.size()) continue;
        // An outer level not yet counted shows its start value, but its count stays -1, so its own
        // first paragraph still gets that value.
        const int32_t count = list->Counts[of] < 0 ? list->Levels[of].StartAt : list->Counts[of];
        label +=
            FormatListNumber(count, static_cast<uint8_t>(StyleOfFormat(list->Levels[of].Format)));
    }
    // A bullet written in a symbol font's code stands for the bullet it shows.
    if (def.Format == kFormatBullet && label.size() == 1)
        label[0] =
            label[0] == u'\u00B7' ? u'\u2022' : BulletMeaning(BulletFontKind::Other, label[0]);
    return label;
}

}  // namespace lks::richtext
