#pragma once

#include <QDialog>
#include <vector>

#include "letters/thesaurus.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lks::letters {

// "Wrenfield Thesaurus Lookup:": the word, its meanings and, for the chosen meaning, its
// synonyms; the chosen synonym (or what the user typed) is the replacement. Look Up shows the
// replacement's own meanings; Replace accepts.
class TThesaurusForm : public QDialog {
  public:
    TThesaurusForm(const Thesaurus& thesaurus, const QString& word, QWidget* parent = nullptr);

    QString Replacement() const;
    void LookUp(const QString& word);

    QLabel* Word;
    QListWidget* Meanings;
    QListWidget* Synonyms;
    QLineEdit* ReplaceWith;
    QPushButton* LookUpButton;
    QPushButton* ReplaceButton;
    QPushButton* CancelButton;

  private:
    void ShowMeaning(int row);

    const Thesaurus& thesaurus_;
    std::vector<Thesaurus::Meaning> meanings_;
};

}  // namespace lks::letters
