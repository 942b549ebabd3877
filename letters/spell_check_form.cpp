/*
 * Checks spelling word by word and lets the user answer for each unknown word. SpellCheckRun
 * drives the editor's word scan and leaves the unknown word selected; the dialog shows that word,
 * passes the answer back and asks for the next one. The caller must have had true from Next()
 * before it builds the dialog, because the constructor shows the current word at once. The dialog
 * accepts when the run ends and rejects on Cancel.
 */
#include "letters/spell_check_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/spell_dictionary.h"

namespace lks::letters {

// Prepares the scan without looking for a word, so word_ is empty until the first Next(). The
// editor and dictionary are held by reference and must outlive the run.
SpellCheckRun::SpellCheckRun(richtext::TRtCustomRtfEdit& editor,
                             const richtext::SpellDictionary& dictionary, int32_t from, int32_t end)
    : editor_(editor), dictionary_(dictionary), end_(end) {
    editor_.StartWordScan();
    // The caret has to be in place before ContinueWordScan is called for a start inside the text.
    editor_.SetCaretPos(from);
    if (from > 0) editor_.ContinueWordScan();
}

bool SpellCheckRun::Next() {
    while (true) {
        word_ = editor_.GetNextWord();
        if (word_.empty()) return false;
        // The ignored set matches exact spelling, so ignoring "teh" still stops at "Teh".
        if (ignored_.contains(word_) || dictionary_.IsCorrect(word_)) continue;
        // Selecting comes before the range test because the word's position is read from the
        // selection. With end_ 20, a word at 15 of length 5 is still reported, while one at 17 of
        // length 5 ends at 22 and stops the run.
        editor_.SelectScannedWord();
        if (end_ >= 0 && editor_.GetSelStart() + editor_.GetSelLength() > end_) {
            editor_.HideSelection();
            return false;
        }
        return true;
    }
}

std::vector<std::u16string> SpellCheckRun::Suggestions() const {
    return dictionary_.Suggest(word_);
}

void SpellCheckRun::Change(std::u16string_view replacement) {
    // The old length must be read before the replacement changes the selection. Putting "a lot"
    // for "alot" moves an end of 100 to 101, so the range still covers the same text; an end of -1
    // stays as it is.
    const int32_t before = editor_.GetSelLength();
    editor_.SetSelText(replacement);
    if (end_ >= 0) end_ += static_cast<int32_t>(replacement.size()) - before;
    editor_.ContinueWordScan();
}

TSpellCheckForm::TSpellCheckForm(SpellCheckRun& run, QWidget* parent) : QDialog(parent), run_(run) {
    setObjectName("SpellCheckForm");
    setWindowTitle("Spell Check");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Not in Dictionary:", this), 0, 0);
    NotFound = new QLabel(this);
    NotFound->setObjectName("NotFound");
    grid->addWidget(NotFound, 0, 1);
    auto* changeLabel = new QLabel("Change &To:", this);
    grid->addWidget(changeLabel, 1, 0);
    ChangeTo = new QLineEdit(this);
    changeLabel->setBuddy(ChangeTo);
    ChangeTo->setObjectName("ChangeTo");
    grid->addWidget(ChangeTo, 1, 1);
    auto* suggestionsLabel = new QLabel("&Suggestions:", this);
    grid->addWidget(suggestionsLabel, 2, 0, Qt::AlignTop);
    Suggestions = new QListWidget(this);
    suggestionsLabel->setBuddy(Suggestions);
    Suggestions->setObjectName("Suggestions");
    grid->addWidget(Suggestions, 2, 1);
    auto* buttons = new QVBoxLayout;
    IgnoreButton = new QPushButton("&Ignore", this);
    IgnoreAllButton = new QPushButton("I&gnore All", this);
    ChangeButton = new QPushButton("&Change", this);
    CancelButton = new QPushButton("Cancel", this);
    for (QPushButton* button : {IgnoreButton, IgnoreAllButton, ChangeButton, CancelButton})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    setLayout(grid);
    ChangeButton->setDefault(true);
    // Must be connected before ShowWord() runs, since selecting the first suggestion is what fills
    // ChangeTo.
    connect(Suggestions, &QListWidget::currentTextChanged, ChangeTo, &QLineEdit::setText);
    connect(Suggestions, &QListWidget::itemDoubleClicked, ChangeButton, &QPushButton::click);
    connect(IgnoreButton, &QPushButton::clicked, this, [this] { Advance(); });
    connect(IgnoreAllButton, &QPushButton::clicked, this, [this] {
        // The word joins the ignored set before the run moves on, so its next occurrence is
        // already passed over.
        run_.IgnoreAll();
        Advance();
    });
    connect(ChangeButton, &QPushButton::clicked, this, [this] {
        const QString text = ChangeTo->text();
        // Empty or unchanged text acts like Ignore, so clearing the field does not delete the
        // word.
        if (!text.isEmpty() && text.toStdU16String() != run_.Word())
            run_.Change(text.toStdU16String());
        Advance();
    });
    // Changes made before Cancel stay in the editor.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ShowWord();
}

void TSpellCheckForm::ShowWord() {
    const QString word = QString::fromStdU16String(run_.Word());
    NotFound->setText(word);
    // Clearing a list that has a current item also empties ChangeTo through the connection, so the
    // field is filled again below: by the first suggestion, or by the word itself when there are
    // none.
    Suggestions->clear();
    for (const std::u16string& suggestion : run_.Suggestions())
        Suggestions->addItem(QString::fromStdU16String(suggestion));
    if (Suggestions->count() > 0)
        Suggestions->setCurrentRow(0);
    else
        ChangeTo->setText(word);
}

void TSpellCheckForm::Advance() {
    if (run_.Next())
        ShowWord();
    else
        accept();
}

}  // namespace lks::letters
