#pragma once

#include <QDialog>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lks::richtext {
class SpellDictionary;
class TRtCustomRtfEdit;
}  // namespace lks::richtext

namespace lks::letters {

// Walks the words of an editor from a position and stops at each one the dictionary does
// not know, selected in the editor.
class SpellCheckRun {
  public:
    // Checks from character position from up to end (-1: the end of the text).
    SpellCheckRun(richtext::TRtCustomRtfEdit& editor, const richtext::SpellDictionary& dictionary,
                  int32_t from, int32_t end = -1);

    // Finds and selects the next misspelled word; false when none is left.
    bool Next();
    const std::u16string& Word() const { return word_; }
    // The dictionary's suggestions for the word, best first.
    std::vector<std::u16string> Suggestions() const;
    // Replaces the word found last.
    void Change(std::u16string_view replacement);
    // Passes over this word wherever it stands.
    void IgnoreAll() { ignored_.insert(word_); }

  private:
    richtext::TRtCustomRtfEdit& editor_;
    const richtext::SpellDictionary& dictionary_;
    int32_t end_;
    std::u16string word_;
    std::set<std::u16string> ignored_;
};

// The spelling dialog: the word not found, the dictionary's suggestions and the word to put
// in its place; Ignore, Ignore All, Change and Cancel. It moves on to the next misspelled
// word after each answer and closes after the last.
class TSpellCheckForm : public QDialog {
  public:
    static constexpr const char* kCompleteText = "The spelling check is complete.";

    explicit TSpellCheckForm(SpellCheckRun& run, QWidget* parent = nullptr);

    // Shows the word the run stands on.
    void ShowWord();

    QLabel* NotFound;
    QLineEdit* ChangeTo;
    QListWidget* Suggestions;
    QPushButton* IgnoreButton;
    QPushButton* IgnoreAllButton;
    QPushButton* ChangeButton;
    QPushButton* CancelButton;

  private:
    void Advance();

    SpellCheckRun& run_;
};

}  // namespace lks::letters
