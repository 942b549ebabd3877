/*
 * Carries values both ways between Qt controls and dataset fields, with one binding and one data
 * link per control. Each Bind fills in the binding's functions, connects the control's signals and
 * only then attaches the data source, so that notifications find the functions in place. User
 * input goes to UserEdited, which asks for edit state and marks the link modified. Commit later
 * tells the link to update the record, and the link calls back into write.
 */
#include "dataset/qt/data_widget_binder.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <functional>

namespace lks::dataset {

// The lambdas and signal handlers keep references to a Binding, so each one is allocated on its
// own and stays put while bindings_ grows.
struct DataWidgetBinder::Binding {
    QPointer<QWidget> widget;
    TFieldDataLink link;
    bool updating = false;        // the binder itself is changing the control
    bool startingEdit = false;    // the dataset is entering edit state for a keystroke
    std::function<void()> show;   // field value into the control
    std::function<void()> write;  // control value into the field
    std::function<void()> setEditable;
};

namespace {

QString FieldText(const TFieldDataLink& link) {
    return link.Field() != nullptr ? QString::fromStdString(link.Field()->DisplayText())
                                   : QString();
}

// Runs `onFocusOut` when the watched widget loses the focus.
class FocusOutFilter : public QObject {
  public:
    FocusOutFilter(QObject* parent, std::function<void()> onFocusOut)
        : QObject(parent), onFocusOut_(std::move(onFocusOut)) {}

  protected:
    // The event is only observed: the base class returns false, so the widget still handles its
    // own loss of focus.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) onFocusOut_();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> onFocusOut_;
};

}  // namespace

DataWidgetBinder::DataWidgetBinder(TDataSource& source, QObject* parent)
    : QObject(parent), source_(source) {}

// Defined here because destroying bindings_ needs the complete Binding type, which the header only
// declares.
DataWidgetBinder::~DataWidgetBinder() = default;

DataWidgetBinder::Binding& DataWidgetBinder::Add(QWidget* widget, std::string_view fieldName) {
    auto binding = std::make_unique<Binding>();
    Binding& b = *binding;
    b.widget = widget;
    b.link.OnDataChange = [&b] {
        // Entering edit state can report a data change; showing the field then would replace what
        // the user has just typed with the old value.
        if (b.startingEdit || !b.widget || !b.show) return;
        // Setting a date or a memo's text from code emits the same signals as typing does; the
        // flag makes UserEdited ignore them.
        b.updating = true;
        b.show();
        b.updating = false;
    };
    b.link.OnUpdateData = [&b] {
        if (b.widget && b.write) b.write();
    };
    b.link.OnActiveChange = [&b] {
        if (b.widget && b.setEditable) b.setEditable();
    };
    b.link.OnEditingChange = b.link.OnActiveChange;
    b.link.OnFocusControl = [&b] {
        if (b.widget) b.widget->setFocus();
    };
    connect(widget, &QObject::destroyed, this, [this, widget] { Forget(widget); });
    bindings_.push_back(std::move(binding));
    b.link.SetFieldName(fieldName);
    return b;
}

void DataWidgetBinder::UserEdited(Binding& b) {
    if (b.updating) return;
    b.startingEdit = true;
    bool editing = false;
    try {
        // An exception leaves editing false, so a refusal by exception and one by return value
        // both end in the reset below.
        editing = b.link.CanModify() && b.link.Edit();
    } catch (const std::exception& e) {
        emit errorOccurred(QString::fromStdString(e.what()));
    }
    // Cleared before the reset, which would otherwise be held back and leave the rejected text in
    // the control.
    b.startingEdit = false;
    if (editing) {
        b.link.Modified();
    } else {
        b.link.Reset();  // the record cannot change: show its value again
    }
}

void DataWidgetBinder::Commit(Binding& b) {
    // Passing through a control without changing it writes nothing to the record.
    if (!b.link.IsModified()) return;
    // This runs inside Qt signal and event handlers, which exceptions must not leave, so a refused
    // value is reported through errorOccurred.
    try {
        b.link.UpdateRecord();
    } catch (const std::exception& e) {
        emit errorOccurred(QString::fromStdString(e.what()));
    }
}

void DataWidgetBinder::Forget(QObject* widget) {
    // Qt clears a QPointer before it emits destroyed, so the comparison alone would miss the dying
    // widget; the null test finds it.
    std::erase_if(bindings_, [widget](const auto& b) { return b->widget == widget || !b->widget; });
}

void DataWidgetBinder::Bind(QLineEdit* edit, std::string_view fieldName) {
    Binding& b = Add(edit, fieldName);
    b.show = [edit, &b] { edit->setText(FieldText(b.link)); };
    b.write = [edit, &b] { b.link.Field()->SetAsString(edit->text().toStdString()); };
    b.setEditable = [edit, &b] {
        edit->setEnabled(b.link.Active());
        edit->setReadOnly(!b.link.CanModify());
    };
    // textEdited fires for typing only, not for setText.
    connect(edit, &QLineEdit::textEdited, this, [this, &b] { UserEdited(b); });
    connect(edit, &QLineEdit::editingFinished, this, [this, &b] { Commit(b); });
    b.link.SetDataSource(&source_);
    // Sets the initial enabled and read-only state without relying on a notification from the
    // link.
    b.setEditable();
}

void DataWidgetBinder::Bind(QComboBox* combo, std::string_view fieldName) {
    Binding& b = Add(combo, fieldName);
    b.show = [combo, &b] {
        const QString text = FieldText(b.link);
        // An editable box whose text is one of its items stands on that item: left with
        // another item current, it would take the text for a choice of the user's when the
        // focus leaves it.
        combo->setCurrentIndex(combo->findText(text));
        // Text that matches no item gives index -1, which empties an editable box, so its text has
        // to be set afterwards.
        if (combo->isEditable()) combo->setEditText(text);
    };
    b.write = [combo, &b] { b.link.Field()->SetAsString(combo->currentText().toStdString()); };
    b.setEditable = [combo, &b] { combo->setEnabled(b.link.Active() && b.link.CanModify()); };
    // Picking an item is a finished edit, so it is committed at once instead of when the focus
    // leaves.
    connect(combo, &QComboBox::activated, this, [this, &b] {
        UserEdited(b);
        Commit(b);
    });
    // Only an editable box has a line edit; a fixed one reports its changes through activated
    // alone.
    if (combo->lineEdit() != nullptr) {
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, &b] { UserEdited(b); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, &b] { Commit(b); });
    }
    b.link.SetDataSource(&source_);
    b.setEditable();
}

void DataWidgetBinder::Bind(QDateEdit* edit, std::string_view fieldName) {
    Binding& b = Add(edit, fieldName);
    edit->setSpecialValueText(QStringLiteral(" "));
    b.show = [edit, &b] {
        TField* field = b.link.Field();
        if (field == nullptr || field->IsNull()) {
            edit->setDate(edit->minimumDate());
            return;
        }
        int y = 0, m = 0, d = 0;
        DecodeDate(field->AsDateTime(), y, m, d);
        edit->setDate(QDate(y, m, d));
    };
    b.write = [edit, &b] {
        const QDate date = edit->date();
        // The minimum date stands for null on the way back too, so it is written as a cleared
        // field and not as a date.
        if (!date.isValid() || date == edit->minimumDate()) {
            b.link.Field()->Clear();
            return;
        }
        b.link.Field()->SetAsDateTime(EncodeDate(date.year(), date.month(), date.day()));
    };
    b.setEditable = [edit, &b] {
        edit->setEnabled(b.link.Active());
        edit->setReadOnly(!b.link.CanModify());
    };
    connect(edit, &QDateEdit::dateChanged, this, [this, &b] { UserEdited(b); });
    connect(edit, &QDateEdit::editingFinished, this, [this, &b] { Commit(b); });
    b.link.SetDataSource(&source_);
    b.setEditable();
}

void DataWidgetBinder::Bind(QPlainTextEdit* memo, std::string_view fieldName) {
    Binding& b = Add(memo, fieldName);
    b.show = [memo, &b] { memo->setPlainText(FieldText(b.link)); };
    b.write = [memo, &b] { b.link.Field()->SetAsString(memo->toPlainText().toStdString()); };
    b.setEditable = [memo, &b] {
        memo->setEnabled(b.link.Active());
        memo->setReadOnly(!b.link.CanModify());
    };
    connect(memo, &QPlainTextEdit::textChanged, this, [this, &b] { UserEdited(b); });
    // QPlainTextEdit has no editingFinished signal, so losing the focus takes its place.
    memo->installEventFilter(new FocusOutFilter(this, [this, &b] { Commit(b); }));
    b.link.SetDataSource(&source_);
    b.setEditable();
}

void DataWidgetBinder::Bind(QLabel* label, std::string_view fieldName) {
    Binding& b = Add(label, fieldName);
    // With write and setEditable left empty, the link's callbacks skip those steps for a label.
    b.show = [label, &b] { label->setText(FieldText(b.link)); };
    b.link.SetDataSource(&source_);
}

}  // namespace lks::dataset
