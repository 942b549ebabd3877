#pragma once

#include <QGuiApplication>
#include <memory>

#include "bench/richtext_document/letter_document.h"

#include "platform/qt/qt_font_metrics.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext::bench {

// The installed fonts measured through Qt, on the offscreen platform unless another is set.
inline const platform::FontMetrics& QtMetrics() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    static const platform::QtFontMetrics metrics;
    return metrics;
}

// The 200-page letter in 12-point Times New Roman, not yet formatted.
inline std::unique_ptr<TRtRTFTextPaint> LetterEngine() {
    auto text = std::make_unique<TRtRTFTextPaint>();
    text->SetFontMetrics(&QtMetrics());
    text->Header().AddFontName("Times New Roman");
    text->CurrentAttr().Size = 12;
    text->SetSuspendFormatting(true);
    BuildLetter(*text);
    text->SetSuspendFormatting(false);
    return text;
}

}  // namespace lks::richtext::bench
