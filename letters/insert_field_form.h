#pragma once

// The insert-field window: the address record's fields by their display names; the current
// record's value of the selected field, its whole name or its whole address is typed into the
// letter at the caret.

#include <QWidget>

class QLabel;
class QListWidget;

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

class MergeRecord;

class TInsertFieldForm final : public QWidget {
  public:
    TInsertFieldForm(richtext::TRtCustomRtfEdit& editor, const addresses::TFldObj& names,
                     MergeRecord& record, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QListWidget& Fields() { return *lbFields_; }
    QLabel& Data() { return *lblData_; }

    // Shows the current record's value of the selected field.
    void ShowSelectedData();
    // "&Insert Text ": "No text to insert" when the value shown is empty.
    void InsertText();
    void InsertWholeName();
    void InsertWholeAddress();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Type(const std::string& text);

    richtext::TRtCustomRtfEdit& editor_;
    const addresses::TFldObj& names_;
    MergeRecord& record_;
    platform::Dialogs& dialogs_;
    QListWidget* lbFields_;
    QLabel* lblData_;
};

}  // namespace lks::letters
