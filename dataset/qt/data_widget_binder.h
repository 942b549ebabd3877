#pragma once

#include "dataset/data_link.h"
#include "dataset/data_source.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace lks::dataset {

// Binds edit controls of a record form to fields of the dataset behind a data source: each
// control shows its field's value for the current record, a keystroke puts the dataset into
// edit state, and the control's value is written into the field when the control is left or
// the record is posted. A control whose field cannot be modified is read-only.
class DataWidgetBinder : public QObject {
    Q_OBJECT

  public:
    explicit DataWidgetBinder(TDataSource& source, QObject* parent = nullptr);
    ~DataWidgetBinder() override;

    void Bind(QLineEdit* edit, std::string_view fieldName);
    // An editable combo box writes its text; a fixed one the text of the chosen item.
    void Bind(QComboBox* combo, std::string_view fieldName);
    // A null date shows as a blank (the edit's minimum date stands for it).
    void Bind(QDateEdit* edit, std::string_view fieldName);
    // A memo writes its text when it loses the focus or the record is posted.
    void Bind(QPlainTextEdit* memo, std::string_view fieldName);
    // A label only shows the field's text.
    void Bind(QLabel* label, std::string_view fieldName);

  signals:
    // A value the field refused, with its message.
    void errorOccurred(const QString& message);

  private:
    struct Binding;

    Binding& Add(QWidget* widget, std::string_view fieldName);
    void UserEdited(Binding& binding);
    void Commit(Binding& binding);
    void Forget(QObject* widget);

    TDataSource& source_;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace lks::dataset
