/*
 * Calls on_tick at each timeout of a QTimer, which aims for millisecond accuracy.
 */
#include "platform/qt/qt_timer.h"

namespace lks::platform {

QtTimer::QtTimer(std::function<void()> on_tick) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(on_tick)] { tick(); });
}

}  // namespace lks::platform
