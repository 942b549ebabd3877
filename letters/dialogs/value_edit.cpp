/*
 * Turns a line edit into a number box with spin buttons, a key filter and a menu of units. The
 * visible text and field_ hold the same entry: edits flow into field_ through textChanged, and
 * values set by code are formatted by field_ and written back as text. The methods that read or
 * convert the value first copy the text into field_. ShowSilently rewrites the text under silent_,
 * so that a mere change of format does not run OnChange.
 */
#include "letters/dialogs/value_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QStyle>

namespace lks::letters {

namespace {

char16_t DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? u'.' : point.at(0).unicode();
}

}  // namespace

// The decimal separator is read from the locale once, here, and then serves both field_ and
// IsValidKey.
TRtValueEdit::TRtValueEdit(QWidget* parent) : QLineEdit(parent), spin_(new TRtSpinButton(this)) {
    field_.DecimalSeparator = DecimalSeparator();
    spin_->OnUpClick = [this] { UpClick(); };
    spin_->OnDownClick = [this] { DownClick(); };
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // field_ is updated even during a silent rewrite; silent_ holds back only OnChange.
        field_.SetText(text.toStdU16String());
        if (!silent_ && OnChange) OnChange();
    });
    ShowSilently();
    PlaceSpinButton();
}

TRtValueEdit::~TRtValueEdit() = default;

void TRtValueEdit::ShowSilently() {
    silent_ = true;
    setText(QString::fromStdU16String(field_.Text()));
    silent_ = false;
}

int32_t TRtValueEdit::Value() {
    field_.SetText(text().toStdU16String());
    const int32_t value = field_.Value();
    // Reading may leave field_ with a text other than the one shown. The box then follows without
    // OnChange, so a handler can call Value() without starting itself again.
    if (QString::fromStdU16String(field_.Text()) != text()) ShowSilently();
    return value;
}

void TRtValueEdit::SetValue(int32_t value) {
    field_.SetValue(value);
    const QString shown = QString::fromStdU16String(field_.Text());
    // QLineEdit does not emit textChanged for an unchanged text, so OnChange is called directly.
    // It thus runs on each SetValue, and a handler that calls SetValue needs its own stopping
    // test.
    if (shown == text()) {
        if (OnChange) OnChange();
        return;
    }
    setText(shown);
}

void TRtValueEdit::SetMaximum(int32_t maximum) {
    field_.SetText(text().toStdU16String());
    field_.SetMaximum(maximum);
    if (QString::fromStdU16String(field_.Text()) != text()) ShowSilently();
}

void TRtValueEdit::SetUnitType(TRtEditUnit unit) {
    field_.SetText(text().toStdU16String());
    const TRtEditUnit old = field_.Unit();
    if (unit == old) return;
    const bool toPercent = unit == TRtEditUnit::euPercent;
    field_.SetUnit(unit);
    // Either the number stays and only its unit changes, in which case a switch to percent starts
    // at 100, or the text is replaced by what field_ holds in the new unit. Only the SetValue(100)
    // path runs OnChange.
    if (UnitChangeKeepsText(old, unit)) {
        if (toPercent) SetValue(100);
    } else {
        ShowSilently();
    }
    if (OnUnitChange) OnUnitChange();
}

// Backspace (8), Escape (27), digits and the decimal separator pass. A minus sign cannot be typed.
bool TRtValueEdit::IsValidKey(char16_t key) const {
    return key == 8 || key == 27 || (key >= u'0' && key <= u'9') || key == field_.DecimalSeparator;
}

void TRtValueEdit::UpClick() {
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    // Starts from the text as it stands, including a number still being typed. OnChange runs
    // inside SetValue, before OnUpClick.
    SetValue(Value() + field_.Step());
    if (OnUpClick) OnUpClick();
}

void TRtValueEdit::DownClick() {
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    SetValue(Value() - field_.Step());
    if (OnDownClick) OnDownClick();
}

void TRtValueEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        DownClick();
        return;
    }
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (!EditorEnabled || isReadOnly()) return;
        QLineEdit::keyPressEvent(event);
        // Pasted text has not gone through IsValidKey, so it is read and written back in the form
        // field_ gives it.
        SetValue(Value());
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        const char16_t c = typed.at(0).unicode();
        // Other control characters, such as Tab and Enter, are below 32 and go on to QLineEdit.
        if ((c >= 32 || c == 8 || c == 27) && !IsValidKey(c)) {
            QApplication::beep();
            return;
        }
        // Selected text will be replaced and does not count. With MaxLength 3, a digit typed after
        // "100" is dropped, but it is accepted when "100" is selected. A MaxLength of 0 sets no
        // limit.
        if (c >= 32 && MaxLength > 0 && text().size() - selectedText().size() >= MaxLength) return;
    }
    QLineEdit::keyPressEvent(event);
}

std::unique_ptr<QMenu> TRtValueEdit::MakeUnitMenu() {
    const TRtEditUnit unit = field_.Unit();
    // Percent and multiple are not in the menu's list of units, so such a box gets no menu and
    // contextMenuEvent shows the standard one.
    if (AvailableUnits == 0 || unit == TRtEditUnit::euPercent || unit == TRtEditUnit::euMultiple)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("UnitMenu");
    const std::pair<const char*, TRtEditUnit> items[] = {
        {"Inch", TRtEditUnit::euInch},
        {"Cm", TRtEditUnit::euCm},
        {"Pt", TRtEditUnit::euPt},
        {"Twips", TRtEditUnit::euTwips},
    };
    for (const auto& [caption, itemUnit] : items) {
        if ((AvailableUnits & UnitBit(itemUnit)) == 0) continue;
        QAction* action = menu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(itemUnit == unit);
        connect(action, &QAction::triggered, this,
                [this, itemUnit = itemUnit] { SetUnitType(itemUnit); });
    }
    return menu;
}

void TRtValueEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenuPolicy() == Qt::DefaultContextMenu) {
        if (std::unique_ptr<QMenu> menu = MakeUnitMenu()) {
            menu->exec(event->globalPos());
            return;
        }
    }
    QLineEdit::contextMenuEvent(event);
}

void TRtValueEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceSpinButton();
}

void TRtValueEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) spin_->setEnabled(isEnabled());
    QLineEdit::changeEvent(event);
}

// The button sits inside the frame at the right: with a width of 100 and a frame of 2 it starts at
// 83. The text margin keeps the number from running under it.
void TRtValueEdit::PlaceSpinButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    constexpr int kSpinWidth = 15;
    spin_->setGeometry(width() - kSpinWidth - frame, frame, kSpinWidth, height() - 2 * frame);
    setTextMargins(0, 0, kSpinWidth + 2, 0);
    const int least = fontMetrics().height() + 8;
    // The minimum is only ever raised, so a resize it causes finds it already met and does not set
    // it again.
    if (minimumHeight() < least) setMinimumHeight(least);
}

}  // namespace lks::letters
