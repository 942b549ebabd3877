#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace lks::shell::testing {

// Creates the test process's QApplication once.
void EnsureQtApp();

// Runs action on the next modal dialog as soon as it is shown (polled by a timer, so the modal
// loop that shows it is already running).
void OnNextModal(std::function<void(QWidget&)> action);

// Runs action on the next shown modal window that accepts takes, polling every 5 ms for at most
// tries polls. Polls run only while events are processed: a test that expects no such window
// stops the watcher it gets back (deleting it), so that it cannot act in a later test.
QPointer<QObject> OnNextModalWhere(std::function<bool(QWidget&)> accepts,
                                   std::function<void(QWidget&)> action, int tries);

// Runs action on the next modal window of type T as soon as it is shown; gives the watcher back.
template <typename T>
QPointer<QObject> OnModal(std::function<void(T&)> action) {
    return OnNextModalWhere(
        [](QWidget& modal) { return dynamic_cast<T*>(&modal) != nullptr; },
        [action = std::move(action)](QWidget& modal) { action(dynamic_cast<T&>(modal)); }, 2000);
}

// Types text into w one key event per character (any character, not only ASCII).
void TypeText(QWidget& w, const QString& text);

// Whether the window fits a 1024 by 700 screen whole and stands centred on its screen's free
// area when it fits there (maximised when it does not): never partly off the screen.
::testing::AssertionResult FitsASmallScreenAndStandsCentred(const QWidget& window);

// The child of w named name, which must exist.
template <typename T>
T& Child(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(name);
    if (child == nullptr) throw std::logic_error(std::string("no child ") + name);
    return *child;
}

}  // namespace lks::shell::testing
