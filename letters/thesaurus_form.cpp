/*
 * Shows a word's meanings beside the synonyms of the selected meaning, and collects the
 * replacement text. The widgets feed each other through signals: a change of meaning refills the
 * synonyms, and a change of synonym fills ReplaceWith. Look Up starts again from the text in that
 * field, so the user can go from synonym to synonym. After acceptance the caller takes the text
 * from Replacement().
 */
#include "letters/thesaurus_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::letters {

namespace {

// A synonym without the note the thesaurus adds after it: "glad (related term)" -> "glad".
QString WithoutNote(const QString& synonym) {
    QString word = synonym.trimmed();
    if (word.endsWith(')')) {
        // Cuts just the last note: "hot (informal) (similar term)" becomes "hot (informal)". Text
        // that is nothing but a bracketed note has no space before the bracket and stays whole.
        const qsizetype open = word.lastIndexOf(" (");
        if (open > 0) word.truncate(open);
    }
    return word.trimmed();
}

}  // namespace

TThesaurusForm::TThesaurusForm(const Thesaurus& thesaurus, const QString& word, QWidget* parent)
    : QDialog(parent), thesaurus_(thesaurus) {
    setObjectName("ThesaurusForm");
    setWindowTitle("Wrenfield Thesaurus Lookup:");
    auto* layout = new QVBoxLayout(this);
    Word = new QLabel(this);
    Word->setObjectName("Word");
    layout->addWidget(Word);
    auto* lists = new QHBoxLayout;
    Meanings = new QListWidget(this);
    Meanings->setObjectName("Meanings");
    Synonyms = new QListWidget(this);
    Synonyms->setObjectName("Synonyms");
    lists->addWidget(Meanings);
    lists->addWidget(Synonyms);
    layout->addLayout(lists);
    auto* replaceRow = new QHBoxLayout;
    auto* replaceLabel = new QLabel("&Replace with:", this);
    ReplaceWith = new QLineEdit(this);
    ReplaceWith->setObjectName("ReplaceWith");
    replaceLabel->setBuddy(ReplaceWith);
    replaceRow->addWidget(replaceLabel);
    replaceRow->addWidget(ReplaceWith);
    layout->addLayout(replaceRow);
    auto* buttons = new QHBoxLayout;
    LookUpButton = new QPushButton("&Look Up", this);
    LookUpButton->setObjectName("LookUpButton");
    ReplaceButton = new QPushButton("R&eplace", this);
    ReplaceButton->setObjectName("ReplaceButton");
    ReplaceButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    buttons->addStretch();
    buttons->addWidget(LookUpButton);
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(Meanings, &QListWidget::currentRowChanged, this, [this](int row) { ShowMeaning(row); });
    connect(Synonyms, &QListWidget::currentTextChanged, this,
            [this](const QString& text) { ReplaceWith->setText(WithoutNote(text)); });
    // The click has already made the item current, so ReplaceWith holds its text without the note
    // by the time the form accepts.
    connect(Synonyms, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(LookUpButton, &QPushButton::clicked, this, [this] { LookUp(ReplaceWith->text()); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this] {
        // With an empty or blank field the button does nothing and the form stays open.
        if (!Replacement().isEmpty()) accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The connections must exist by now, because LookUp relies on them to fill the synonyms and
    // the replacement field.
    LookUp(word);
}

QString TThesaurusForm::Replacement() const {
    return ReplaceWith->text().trimmed();
}

void TThesaurusForm::LookUp(const QString& word) {
    // The results are replaced before the lists are cleared. Clearing Meanings can report row -1,
    // which ShowMeaning() handles without reading meanings_.
    meanings_ = thesaurus_.Lookup(word);
    Meanings->clear();
    Synonyms->clear();
    if (meanings_.empty()) {
        Word->setText("\"" + word.trimmed() + "\" was not found.");
        // Clearing the synonyms may have emptied this field, so the word is put back for the user
        // to correct. The word itself is unaffected, as text() returned a separate string.
        ReplaceWith->setText(word.trimmed());
        return;
    }
    Word->setText("Looked up: " + word.trimmed());
    // A meaning may have no synonyms; value(0) then gives an empty string where indexing would be
    // out of range. A usual row reads "(adj) glad".
    for (const Thesaurus::Meaning& meaning : meanings_)
        Meanings->addItem(meaning.partOfSpeech + " " + WithoutNote(meaning.synonyms.value(0)));
    // Starts the chain: row 0 fills the synonyms, whose first item then goes into ReplaceWith, so
    // Replace offers the first synonym at once.
    Meanings->setCurrentRow(0);
}

void TThesaurusForm::ShowMeaning(int row) {
    Synonyms->clear();
    // Row -1 means no current meaning, and the synonym list is then left empty.
    if (row < 0 || static_cast<std::size_t>(row) >= meanings_.size()) return;
    Synonyms->addItems(meanings_[static_cast<std::size_t>(row)].synonyms);
    // Has no effect when the meaning has no synonyms.
    Synonyms->setCurrentRow(0);
}

}  // namespace lks::letters
