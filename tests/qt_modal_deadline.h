#pragma once

// A safety net for a test that runs a modal window: when a modal window is still up once the
// time has passed, it is closed, so that the test fails instead of hanging. The net lives as
// long as its scope, so it can never close a window of a later test in the same process.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace lks::testing {

class ModalDeadline {
  public:
    // Which modal windows the deadline closes: the top one, or each one down to the last.
    enum class Closes { Top, All };

    explicit ModalDeadline(int milliseconds, Closes closes = Closes::Top) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [closes] {
            if (closes == Closes::Top) {
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                return;
            }
            while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        timer_.start(milliseconds);
    }
    ModalDeadline(const ModalDeadline&) = delete;
    ModalDeadline& operator=(const ModalDeadline&) = delete;

  private:
    QTimer timer_;
};

}  // namespace lks::testing
