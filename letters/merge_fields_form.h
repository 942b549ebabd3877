#pragma once

// The merge-field picker: three lists of the address record's fields (person, address,
// phone and data); the selected one is inserted into the letter as a merge field.

#include <QWidget>
#include <string>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lks::addresses {
class TFldObj;
}
namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// Inserts a merge field at the editor's caret: the marker, the display text and the field's
// name. Answers whether the editor took it.
bool InsertMergeField(richtext::TRtCustomRtfEdit& editor, const std::string& displayText,
                      const std::string& fieldName);

class TMergeFieldsForm final : public QWidget {
  public:
    TMergeFieldsForm(richtext::TRtCustomRtfEdit& editor, const addresses::TFldObj& names,
                     platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // The selected entry's text, from the first list that has one, and its field name (empty
    // when nothing is selected or no field has that display name).
    struct Selection {
        std::string entry;
        std::string fieldName;
    };
    Selection GetSelectedField() const;
    // "&Insert Selected Field": "Select a field first" without a field.
    void InsertSelectedField();

    QListWidget& Person() { return *lbPerson_; }
    QListWidget& Address() { return *lbAddress_; }
    QListWidget& Phone() { return *lbPhone_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QListWidget* AddList(const char* name);
    void ClearOthers(QListWidget* kept);

    richtext::TRtCustomRtfEdit& editor_;
    const addresses::TFldObj& names_;
    platform::Dialogs& dialogs_;
    QListWidget* lbPerson_;
    QListWidget* lbAddress_;
    QListWidget* lbPhone_;
};

}  // namespace lks::letters
