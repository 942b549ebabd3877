/*
 * Decides, before the watched edit sees a key press, whether the key is passed on, swallowed or
 * turned into the Enter callback.
 */
#include "addresses/forms/zip_key_filter.h"

#include <QKeyEvent>

namespace lks::addresses {

TZipKeyFilter::TZipKeyFilter(QObject* parent, std::function<void()> onEnter)
    : QObject(parent), onEnter_(std::move(onEnter)) {}

bool TZipKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (onEnter_) onEnter_();
        return true;
    }
    // Backspace is let through ahead of the text test, because its text is a control character
    // that the test would swallow.
    if (key->key() == Qt::Key_Backspace) return false;
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const QChar c = text[0];
    const bool allowed = text.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                              c == QLatin1Char('-'));
    return !allowed;
}

}  // namespace lks::addresses
