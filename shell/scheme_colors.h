#pragma once

#include <QColor>

namespace lks::shell {

// The colours of the current colour scheme that the program's own dialogs read when they open.
struct SchemeColors {
    QColor gradientBegin{0, 0, 255};
    QColor gradientEnd{0, 0, 0};
    int colorScheme = 1;  // 0 "Blue / Silver", 1 "Green", 2 "Blue"
};

}  // namespace lks::shell
