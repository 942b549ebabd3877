#include "shell/macro_recorder.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <filesystem>

// Qt's own input injection, which QTest drives too: events go through the window system
// layer, so shortcuts, popups and modal windows behave as for real input.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString& text,
                                    bool autorepeat, ushort count);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers modifiers,
                                      int timestamp);

namespace lks::shell {

namespace {

int32_t Fnv1a(const QByteArray& text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash == 0 ? 1 : hash);
}

// The name of a widget among its siblings: its object name, else its class and its place
// among the siblings of that class.
QByteArray StepName(const QWidget& widget) {
    if (!widget.objectName().isEmpty()) return widget.objectName().toUtf8();
    const QByteArray type = widget.metaObject()->className();
    int index = 0;
    if (const QObject* parent = widget.parent()) {
        for (const QObject* sibling : parent->children()) {
            if (sibling == &widget) break;
            if (sibling->isWidgetType() && type == sibling->metaObject()->className()) ++index;
        }
    }
    return type + "#" + QByteArray::number(index);
}

std::string Cut(const QString& text, int length) {
    return text.left(length).toStdString().substr(0, static_cast<size_t>(length));
}

QPoint ScreenPos(const QWidget& widget) {
    return widget.mapToGlobal(QPoint(0, 0));
}

bool IsPasswordField(const QWidget* widget) {
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    return edit != nullptr && edit->echoMode() != QLineEdit::Normal;
}

uint32_t MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    const uint32_t base = button == Qt::RightButton    ? kRightDown
                          : button == Qt::MiddleButton ? kMiddleDown
                                                       : kLeftDown;
    switch (type) {
        case QEvent::MouseButtonPress:
            return base;
        case QEvent::MouseButtonRelease:
            return base + 1;
        case QEvent::MouseButtonDblClick:
            return base + 2;
        default:
            return kMouseMove;
    }
}

// The widget a key given to the window goes to: the application's focus widget, else the
// window's own.
QWidget* KeyReceiver(QWindow& window) {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == &window)
            return top->focusWidget() != nullptr ? top->focusWidget() : top;
    return nullptr;
}

// The window and control a recorded description names, now; null when none matches.
QWidget* FindWindow(const WindowRecord& record) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        if (Cut(window->metaObject()->className(), 40) != record.className) continue;
        if (record.windowTag != 0) {
            if (TMagicMacros::WindowTag(*window) == record.windowTag) return window;
            continue;
        }
        if (Cut(window->windowTitle(), 80) == record.text) return window;
    }
    return nullptr;
}

QWidget* FindControl(QWidget& window, int32_t tag) {
    if (tag == 0) return nullptr;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (child->isVisible() && TMagicMacros::ControlTag(*child) == tag) return child;
    return nullptr;
}

}  // namespace

TMagicMacros::TMagicMacros(QObject* parent) : QObject(parent) {
    setObjectName("Mac");
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Next(); });
}

TMagicMacros::~TMagicMacros() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    if (cursorHidden_) QApplication::restoreOverrideCursor();
}

void TMagicMacros::SetMacroName(const std::string& name) {
    if (state_ != State::Idle && state_ != State::NoMacro) return;
    if (name.empty()) {
        macroName_.clear();
        state_ = State::NoMacro;
    } else if (name != macroName_ || state_ == State::NoMacro) {
        macroName_ = name;
        state_ = State::Idle;
    }
}

void TMagicMacros::SetPlaySpeed(int speed) {
    speed = std::clamp(speed, 1, 9);
    timeFactor_ =
        speed <= 5 ? 5.0f / static_cast<float>(speed) : static_cast<float>(10 - speed) * 0.2f;
}

int TMagicMacros::PlaySpeed() const {
    if (timeFactor_ >= 1.0f) return static_cast<int>(5.0f / timeFactor_);
    return 10 - static_cast<int>(5.0f * timeFactor_);
}

int32_t TMagicMacros::WindowTag(const QWidget& window) {
    return Fnv1a(QByteArray(window.metaObject()->className()) + "/" + window.objectName().toUtf8());
}

int32_t TMagicMacros::ControlTag(const QWidget& control) {
    QByteArray path;
    for (const QWidget* w = &control; w != nullptr && !w->isWindow(); w = w->parentWidget())
        path = StepName(*w) + "/" + path;
    return Fnv1a(path);
}

WindowRecord TMagicMacros::Describe(QWidget* window, QWidget* control) {
    WindowRecord record;
    if (window == nullptr) return record;
    record.className = Cut(window->metaObject()->className(), 40);
    record.text = Cut(window->windowTitle(), 80);
    record.windowTag = WindowTag(*window);
    const QWidget* where = window;
    if (control != nullptr && control != window) {
        record.controlTag = ControlTag(*control);
        where = control;
    }
    const QPoint at = ScreenPos(*where);
    record.x = at.x();
    record.y = at.y();
    if (QWidget* parent = window->parentWidget()) {
        QWidget* owner = parent->window();
        record.ownerClassName = Cut(owner->metaObject()->className(), 40);
        record.ownerText = Cut(owner->windowTitle(), 80);
        const QPoint ownerAt = ScreenPos(*owner);
        record.ownerX = ownerAt.x();
        record.ownerY = ownerAt.y();
    }
    return record;
}

// --- Recording ---

void TMagicMacros::Record() {
    if (state_ != State::Idle) return;
    if (BeforeRecord) BeforeRecord();
    state_ = State::Recording;
    macro_ = {};
    position_ = 0;
    clock_.start();
    qApp->installEventFilter(this);
    if (OnRecord) OnRecord();
}

void TMagicMacros::StopRecording() {
    if (state_ == State::Recording) EndRecording(true);
}

void TMagicMacros::CancelRecording() {
    if (state_ == State::Recording) EndRecording(false);
}

void TMagicMacros::Store(const MacroEvent& event, const WindowRecord& window) {
    macro_.events.push_back(event);
    macro_.windows.push_back(window);
    if (static_cast<int>(macro_.events.size()) >= kMaxEvents) {
        QApplication::beep();
        EndRecording(true);
        if (OnWarning) OnWarning(kCapacityText);
    }
}

void TMagicMacros::EndRecording(bool keep) {
    qApp->removeEventFilter(this);
    state_ = State::Idle;
    if (!keep) {
        // A cancelled recording is thrown away: nothing typed in it is kept.
        macro_ = {};
        if (OnRecordCancelled) OnRecordCancelled();
        return;
    }
    const std::filesystem::path file(macroName_);
    std::error_code ec;
    if (file.has_parent_path() && !std::filesystem::exists(file.parent_path(), ec)) {
        std::filesystem::create_directories(file.parent_path(), ec);
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
    }
    WriteMacroFile(file, macro_, [this](int percent) {
        if (OnProgress) OnProgress(percent);
    });
    if (OnRecordEnded) OnRecordEnded();
}

bool TMagicMacros::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    // A double click is played back as the second press it came from.
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseMove;
    // Input arrives at a window first; it is taken there once.
    if ((!key && !mouse) || !watched->isWindowType() || !event->spontaneous()) return false;
    if (key) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
        const bool press = type == QEvent::KeyPress;
        if (state_ == State::Playing) {
            if (press && ctrl && (k->key() == Qt::Key_Pause || k->key() == Qt::Key_Escape)) {
                QApplication::beep();
                EndPlayback(true);
            }
            return false;
        }
        if (state_ != State::Recording) return false;
        if (ctrl && (k->key() == Qt::Key_End || k->key() == Qt::Key_Pause)) {
            // The Ctrl key held for it is not part of the macro.
            while (!macro_.events.empty() && macro_.events.back().message == kKeyDown &&
                   macro_.events.back().paramL == static_cast<uint32_t>(Qt::Key_Control)) {
                macro_.events.pop_back();
                macro_.windows.pop_back();
            }
            if (press) StopRecording();
            return true;
        }
        if (ctrl && k->key() == Qt::Key_Escape) {
            if (press) {
                QApplication::beep();
                CancelRecording();
            }
            return true;
        }
        QWidget* focus = KeyReceiver(*static_cast<QWindow*>(watched));
        if (IsPasswordField(focus)) return false;
        const QString text = k->text();
        MacroEvent e;
        e.message = press ? kKeyDown : kKeyUp;
        e.paramL = static_cast<uint32_t>(k->key());
        e.paramH = static_cast<uint32_t>(k->modifiers().toInt());
        e.time = static_cast<uint32_t>(clock_.elapsed());
        e.extra = text.isEmpty() ? 0u : text.toUcs4().value(0);
        Store(e, Describe(focus != nullptr ? focus->window() : nullptr, focus));
        return false;
    }
    if (state_ != State::Recording) return false;
    const auto* m = static_cast<QMouseEvent*>(event);
    const QPoint global = m->globalPosition().toPoint();
    QWidget* control = QApplication::widgetAt(global);
    MacroEvent e;
    e.message = MouseMessage(type, m->button());
    e.paramL = static_cast<uint32_t>(global.x());
    e.paramH = static_cast<uint32_t>(global.y());
    e.time = static_cast<uint32_t>(clock_.elapsed());
    e.extra =
        static_cast<uint32_t>(m->modifiers().toInt()) | static_cast<uint32_t>(m->buttons().toInt());
    Store(e, Describe(control != nullptr ? control->window() : nullptr, control));
    return false;
}

// --- Playback ---

void TMagicMacros::Play() {
    if (state_ != State::Idle) return;
    if (BeforePlay) BeforePlay();
    state_ = State::Playing;
    try {
        macro_ = ReadMacroFile(macroName_, [this](int percent) {
            if (OnProgress) OnProgress(percent);
        });
        // Dropped events take their time with them, so the rest keeps its rhythm.
        RecordedMacro kept;
        uint32_t removed = 0;
        uint32_t previous = 0;
        for (size_t i = 0; i < macro_.events.size(); ++i) {
            MacroEvent e = macro_.events[i];
            const bool drop =
                TextOnly ? !e.IsKey() : (!ShowMouseMovements && e.message == kMouseMove);
            const uint32_t gap = e.time >= previous ? e.time - previous : 0;
            previous = e.time;
            if (drop) {
                removed += gap;
                continue;
            }
            e.time = e.time >= removed ? e.time - removed : 0;
            kept.events.push_back(e);
            kept.windows.push_back(macro_.windows[i]);
        }
        macro_ = std::move(kept);
        if (!ShowMouseMovements && !TextOnly) {
            QApplication::setOverrideCursor(Qt::BlankCursor);
            cursorHidden_ = true;
        }
        StartPlayback();
    } catch (...) {
        state_ = State::Idle;
        throw;
    }
}

void TMagicMacros::StartPlayback() {
    position_ = 0;
    if (macro_.events.empty()) {
        EndPlayback(false);
        return;
    }
    qApp->installEventFilter(this);
    clock_.start();
    if (OnPlay) OnPlay();
    timer_.start(0);
}

void TMagicMacros::CancelPlayback() {
    if (state_ == State::Playing) EndPlayback(true);
}

void TMagicMacros::Next() {
    if (state_ != State::Playing) return;
    if (position_ >= macro_.events.size()) {
        if (LoopPlayback) {
            if (BeforePlay) BeforePlay();
            position_ = 0;
            clock_.start();
            if (OnPlay) OnPlay();
        } else {
            EndPlayback(false);
            return;
        }
    }
    const qint64 due =
        std::llround(static_cast<double>(macro_.events[position_].time) * timeFactor_);
    const qint64 wait = due - clock_.elapsed();
    if (wait > 0) {
        timer_.start(static_cast<int>(std::min<qint64>(wait, 1 << 30)));
        return;
    }
    const MacroEvent event = macro_.events[position_];
    const WindowRecord window = macro_.windows[position_];
    ++position_;
    // The next event is due even while this one runs a modal window.
    timer_.start(0);
    Deliver(event, window);
}

void TMagicMacros::Deliver(const MacroEvent& event, const WindowRecord& record) {
    if (event.IsKey()) {
        // Keys go to the control that had them when recorded, in its window, when both are
        // still there; else to the window that has the focus now.
        QWidget* window = FindWindow(record);
        if (window != nullptr) {
            if (QApplication::activeWindow() != window) {
                window->activateWindow();
                QApplication::setActiveWindow(window);
            }
            QWidget* control = FindControl(*window, record.controlTag);
            if (control != nullptr && QApplication::focusWidget() != control)
                control->setFocus(Qt::OtherFocusReason);
        }
        QWindow* target = QGuiApplication::focusWindow();
        if (target == nullptr && window != nullptr) target = window->windowHandle();
        if (target == nullptr) return;
        const char32_t c = event.extra;
        const QString text = c == 0 ? QString() : QString::fromUcs4(&c, 1);
        qt_handleKeyEvent(target, event.message == kKeyDown ? QEvent::KeyPress : QEvent::KeyRelease,
                          static_cast<int>(event.paramL),
                          Qt::KeyboardModifiers(static_cast<int>(event.paramH)), text, false, 1);
        return;
    }
    QPoint global(static_cast<int32_t>(event.paramL), static_cast<int32_t>(event.paramH));
    QWidget* window = RelativeJournaling ? FindWindow(record) : nullptr;
    if (window != nullptr) {
        const QWidget* control = FindControl(*window, record.controlTag);
        const QPoint now = ScreenPos(control != nullptr ? *control : *window);
        global += now - QPoint(record.x, record.y);
    }
    if (window == nullptr) window = QApplication::topLevelAt(global);
    if (window == nullptr) window = QApplication::activeWindow();
    if (window == nullptr || window->windowHandle() == nullptr) return;
    QWindow* handle = window->windowHandle();
    const QPointF local = handle->mapFromGlobal(global);
    const uint32_t m = event.message;
    if (m == kLeftDouble || m == kRightDouble || m == kMiddleDouble) return;
    Qt::MouseButton button = Qt::NoButton;
    QEvent::Type type = QEvent::MouseMove;
    if (m != kMouseMove) {
        button = m >= kMiddleDown  ? Qt::MiddleButton
                 : m >= kRightDown ? Qt::RightButton
                                   : Qt::LeftButton;
        const uint32_t first = button == Qt::MiddleButton  ? kMiddleDown
                               : button == Qt::RightButton ? kRightDown
                                                           : kLeftDown;
        type = m == first ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease;
    }
    const auto modifiers =
        Qt::KeyboardModifiers(static_cast<int>(event.extra & Qt::KeyboardModifierMask));
    const auto buttons = Qt::MouseButtons(static_cast<int>(event.extra & 0x1fu));
    // The recorded time stamps keep double clicks double at any speed.
    qt_handleMouseEvent(handle, local, global, buttons, button, type, modifiers,
                        static_cast<int>(event.time));
}

void TMagicMacros::EndPlayback(bool cancelled) {
    timer_.stop();
    qApp->removeEventFilter(this);
    macro_ = {};
    position_ = 0;
    if (cursorHidden_) {
        QApplication::restoreOverrideCursor();
        cursorHidden_ = false;
    }
    state_ = State::Idle;
    if (cancelled) {
        if (OnPlayCancelled) OnPlayCancelled();
    } else if (OnPlayEnded) {
        OnPlayEnded();
    }
}

}  // namespace lks::shell
