/*
 * Shows form controls as live Qt widgets in one window and keeps both sides in step.
 * ControlChanged creates a widget when needed and lets Mirror copy the control's state into it;
 * the other way, widget signals reach the control's setters through WriteBack. Two guards stop
 * echoes: mirroring_ drops signals raised while the host changes a widget, and writingBack_ drops
 * the change notice of the control being written. Mouse and focus events go to the control's
 * handlers through eventFilter. The map holds plain control pointers, so ControlRemoved must run
 * before a control dies.
 */
#include "richtext/editor/qt/form_control_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QStringList>
#include <cassert>
#include <string>
#include <vector>

#include "platform/font_substitutes.h"
#include "platform/qt/qt_color.h"
#include "richtext/document/rt_object.h"

namespace lks::richtext {
namespace {

constexpr double kFallbackPointSize = 10;

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

QFont ToQFont(const platform::FontRequest& request) {
    QFont font(ToQString(platform::SubstituteFontFamily(request.Family)));
    // Qt accepts only point sizes above 0, so a request without one gets the fallback.
    font.setPointSizeF(request.PointSize > 0 ? request.PointSize : kFallbackPointSize);
    font.setBold(request.Bold);
    font.setItalic(request.Italic);
    font.setUnderline(request.Underline);
    font.setStrikeOut(request.StrikeOut);
    return font;
}

// The memo's lines as a QPlainTextEdit holds them.
QString MemoText(const MemoControl& memo) {
    QStringList lines;
    for (const std::string& line : memo.Lines()) lines << ToQString(line);
    // Joined without a break at the end, so that Mirror can compare the result with toPlainText:
    // the lines "a" and "" give "a" and one break.
    return lines.join(u'\n');
}

ControlMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton:
            return ControlMouseButton::mbRight;
        case Qt::MiddleButton:
            return ControlMouseButton::mbMiddle;
        // Also taken for move events, for which Qt reports no button, so a move arrives as mbLeft.
        default:
            return ControlMouseButton::mbLeft;
    }
}

uint32_t ShiftOf(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? kShiftKey : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? kAltKey : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? kCtrlKey : 0);
}

// The object a control names as its owner holds that very control.
bool OwnedByItsTag(WindowControl& control) {
    return control.Tag() == nullptr || control.Tag()->GetControl() == &control;
}

}  // namespace

FormControlHost::FormControlHost(QWidget& window) : window_(window) {}

FormControlHost::~FormControlHost() {
    // The controls may outlive the host and must not call it afterwards. The widgets are children
    // of the window, which deletes them.
    for (auto& [control, widget] : widgets_) control->ForgetParent();
}

QWidget* FormControlHost::WidgetOf(const WindowControl& control) const {
    // The cast only matches the key type of the map; the control is not changed.
    const auto found = widgets_.find(const_cast<WindowControl*>(&control));
    return found != widgets_.end() ? found->second.data() : nullptr;
}

template <typename Write>
void FormControlHost::WriteBack(WindowControl& control, Write write) {
    // A signal that comes from Mirror or CreateWidget carries the control's own state and is not
    // written back.
    if (mirroring_) return;
    // While a user types, the setter may report the change to ControlChanged, which returns at
    // once for this control. Without that, Mirror would work on the widget in the middle of its
    // own signal. The guard puts the old value back on leaving.
    const QScopedValueRollback guard(writingBack_, &control);
    write();
}

void FormControlHost::ControlChanged(WindowControl& control) {
    if (&control == writingBack_) return;
    auto found = widgets_.find(&control);
    // An entry can outlive its widget, since Qt may delete the widget with its parent; the
    // QPointer is then null and a new widget takes the entry.
    if (found == widgets_.end() || found->second.isNull()) {
        QWidget* widget = CreateWidget(control);
        // A control of a kind CreateWidget does not know gets no entry and is not shown.
        if (widget == nullptr) return;
        found = widgets_.insert_or_assign(&control, widget).first;
    }
    Mirror(control, *found->second);
}

void FormControlHost::ControlRemoved(WindowControl& control) {
    const auto found = widgets_.find(&control);
    if (found == widgets_.end()) return;
    // Copied, because the erase below destroys the entry.
    const QPointer<QWidget> widget = found->second;
    widgets_.erase(found);
    if (widget.isNull()) return;
    // The connected lambdas hold plain pointers to the control, so none may run once it is gone.
    // The event filter stays installed but no longer finds a control for this widget.
    widget->disconnect(this);
    widget->hide();
    // Later: the control may be going away inside one of the widget's own signals.
    widget->deleteLater();
}

QWidget* FormControlHost::CreateWidget(WindowControl& control) {
    // Setting up a widget can raise signals too, for instance when a combo box becomes editable.
    const QScopedValueRollback guard(mirroring_, true);
    WindowControl* c = &control;
    QWidget* widget = nullptr;
    // Mirror repeats these type tests in the same order, and its static casts rely on that: a new
    // kind has to be added in both places.
    if (auto* edit = dynamic_cast<EditControl*>(c)) {
        auto* line = new QLineEdit(&window_);
        // textEdited reports only what the user types. The signals used for the other kinds also
        // fire on changes by code, which mirroring_ filters out.
        connect(line, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            WriteBack(*edit, [&] { edit->SetText(ToUtf8(text)); });
        });
        widget = line;
    } else if (auto* box = dynamic_cast<TRtEmbeddedComboBox*>(c)) {
        auto* combo = new QComboBox(&window_);
        combo->setEditable(box->Style() != TComboBoxStyle::csDropDownList);
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, box](int index) { WriteBack(*box, [&] { box->SetItemIndex(index); }); });
        connect(combo, &QComboBox::editTextChanged, this, [this, box](const QString& text) {
            WriteBack(*box, [&] { box->SetText(ToUtf8(text)); });
        });
        widget = combo;
    } else if (auto* check = dynamic_cast<CheckBoxControl*>(c)) {
        auto* button = new QCheckBox(&window_);
        connect(button, &QCheckBox::toggled, this, [this, check](bool checked) {
            WriteBack(*check, [&] { check->SetChecked(checked); });
        });
        // Qt sends toggled before clicked, so the control already holds the new state when its
        // OnClick runs.
        connect(button, &QCheckBox::clicked, this, [this, check] {
            if (mirroring_ || check->Tag() == nullptr) return;
            assert(OwnedByItsTag(*check));
            // A copy of the handler is called, so that it survives if it frees the control.
            if (const auto onClick = check->Mouse().OnClick) onClick(*check->Tag());
        });
        widget = button;
    } else if (auto* memo = dynamic_cast<MemoControl*>(c)) {
        auto* text = new QPlainTextEdit(&window_);
        connect(text, &QPlainTextEdit::textChanged, this, [this, memo, text] {
            // Line by line, so that a line the user just started is kept.
            std::vector<std::string> lines;
            for (const QString& line : text->toPlainText().split(u'\n'))
                lines.push_back(ToUtf8(line));
            WriteBack(*memo, [&] { memo->SetLines(std::move(lines)); });
        });
        widget = text;
    }
    if (widget == nullptr) return nullptr;
    // Stays hidden until Mirror has given it its place and visibility.
    widget->hide();
    widget->installEventFilter(this);
    // The inner widgets receive many of the events themselves, such as the viewport of a text edit
    // or the line edit of a combo box.
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
    return widget;
}

void FormControlHost::Mirror(WindowControl& control, QWidget& widget) {
    // The setters below raise the same signals as a user's input. Most values are also compared
    // first, since setting an equal text again would still move the caret.
    const QScopedValueRollback guard(mirroring_, true);
    if (control.Tag() != nullptr && widget.objectName() != ToQString(control.Tag()->ObjName()))
        widget.setObjectName(ToQString(control.Tag()->ObjName()));
    const platform::PixelRect& b = control.Bounds();
    const QRect geometry(b.left, b.top, b.Width(), b.Height());
    if (widget.geometry() != geometry) widget.setGeometry(geometry);
    const QFont font = ToQFont(control.Font());
    if (widget.font() != font) widget.setFont(font);
    QPalette palette = widget.palette();
    // An invalid colour leaves the palette's own in place.
    if (const QColor base = platform::ToQColor(control.Color(), palette); base.isValid()) {
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Window, base);
        palette.setColor(QPalette::Button, base);
    }
    if (const QColor text = platform::ToQColor(control.FontColor(), palette); text.isValid()) {
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, text);
    }
    if (palette != widget.palette()) widget.setPalette(palette);

    if (auto* edit = dynamic_cast<EditControl*>(&control)) {
        auto& line = static_cast<QLineEdit&>(widget);
        if (line.text() != ToQString(edit->Text())) line.setText(ToQString(edit->Text()));
        line.setFrame(edit->SingleBorder());
    } else if (auto* box = dynamic_cast<TRtEmbeddedComboBox*>(&control)) {
        auto& combo = static_cast<QComboBox&>(widget);
        const bool editable = box->Style() != TComboBoxStyle::csDropDownList;
        if (combo.isEditable() != editable) combo.setEditable(editable);
        QStringList items;
        for (const std::string& item : box->Items()) items << ToQString(item);
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
        // Items come first, then the index, then the text: refilling the list changes the index,
        // and setting an index changes the text of an editable box.
        if (items != shown) {
            combo.clear();
            combo.addItems(items);
        }
        if (combo.currentIndex() != box->ItemIndex()) combo.setCurrentIndex(box->ItemIndex());
        if (editable && combo.currentText() != ToQString(box->Text()))
            combo.setEditText(ToQString(box->Text()));
    } else if (auto* check = dynamic_cast<CheckBoxControl*>(&control)) {
        auto& button = static_cast<QCheckBox&>(widget);
        if (button.text() != ToQString(check->Caption()))
            button.setText(ToQString(check->Caption()));
        if (button.isChecked() != check->Checked()) button.setChecked(check->Checked());
        // The caption left of the box: the box on the right.
        button.setLayoutDirection(
            check->Alignment() == TLeftRight::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    } else if (auto* memo = dynamic_cast<MemoControl*>(&control)) {
        auto& text = static_cast<QPlainTextEdit&>(widget);
        const QString lines = MemoText(*memo);
        // setPlainText also clears the undo history, so equal text is left alone.
        if (text.toPlainText() != lines) text.setPlainText(lines);
    }
    // isHidden tells only whether this widget itself is hidden, so the test holds even while the
    // window is not on screen. Equal values mean that the two sides disagree.
    if (widget.isHidden() == control.Visible()) widget.setVisible(control.Visible());
    widget.update();
}

WindowControl* FormControlHost::ControlOf(const QObject* watched) const {
    // Climbs from the widget that got the event to one in the map, so that an inner viewport leads
    // to its control. The window ends the search.
    for (const QObject* o = watched; o != nullptr && o != &window_; o = o->parent())
        for (const auto& [control, widget] : widgets_)
            if (widget.data() == o) return control;
    return nullptr;
}

bool FormControlHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove && type != QEvent::FocusOut)
        return false;
    WindowControl* control = ControlOf(watched);
    if (control == nullptr) return false;
    if (type == QEvent::FocusOut) {
        // Runs for controls without a tag too, since it needs no sender.
        if (const auto onExit = control->OnExit()) onExit();
        return false;
    }
    if (control->Tag() == nullptr) return false;
    assert(OwnedByItsTag(*control));
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    QWidget* widget = widgets_.at(control).data();
    const auto* source = qobject_cast<const QWidget*>(watched);
    QPoint at = mouse->position().toPoint();
    // Handlers expect coordinates of the whole widget: 5,5 in a viewport placed at 1,1 becomes
    // 6,6.
    if (source != nullptr && widget != nullptr && source != widget) at = source->mapTo(widget, at);
    const ControlMouse m{ButtonOf(mouse->button()), ShiftOf(mouse->modifiers()), at.x(), at.y()};
    // Copies: a handler may free the object and its control.
    const ControlMouseHandlers handlers = control->Mouse();
    TRtObject& sender = *control->Tag();
    if (type == QEvent::MouseButtonPress) {
        if (handlers.OnMouseDown) handlers.OnMouseDown(sender, m);
    } else if (type == QEvent::MouseMove) {
        if (handlers.OnMouseMove) handlers.OnMouseMove(sender, m);
    } else {
        if (handlers.OnMouseUp) handlers.OnMouseUp(sender, m);
        // A check box reports its click through its clicked signal.
        const bool inside = widget != nullptr && widget->rect().contains(at);
        // OnMouseUp may have removed the control, so the map is asked again. The lookup only
        // compares the pointer and has to stand before the cast, which reads the object.
        if (inside && ControlOf(watched) == control &&
            dynamic_cast<CheckBoxControl*>(control) == nullptr && handlers.OnClick)
            handlers.OnClick(sender);
    }
    // The event is only watched, not consumed: the widget still handles it.
    return false;
}

}  // namespace lks::richtext
