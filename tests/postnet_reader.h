#pragma once

// The POSTNET symbol of a printed page: poppler's pdftoppm renders the page, and the symbol is
// found as the longest row of evenly spaced thin bars; each bar is read as tall or short.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace lks::testing {

// What was found: the digits (check digit included; empty when no symbol was found) and the
// symbol's box in inches from the paper's top-left corner.
struct PostnetSymbol {
    std::string digits;
    double left = 0, top = 0, right = 0, bottom = 0;
};

inline PostnetSymbol ReadPostnetSymbol(const QString& pdf, const QString& scratch, int page = 1) {
    constexpr int kDpi = 300;
    QProcess render;
    render.start("pdftoppm", {"-r", QString::number(kDpi), "-gray", "-png", "-singlefile", "-f",
                              QString::number(page), "-l", QString::number(page), pdf,
                              scratch + "/postnet-page"});
    EXPECT_TRUE(render.waitForFinished(30000)) << "pdftoppm " << pdf.toStdString();
    const QImage image(scratch + "/postnet-page.png");
    PostnetSymbol found;
    if (image.isNull()) return found;
    const auto dark = [&](int x, int y) {
        return image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
    };
    struct Bar {
        int x;
        int width;
    };
    std::vector<Bar> best;
    int bestY = -1;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<Bar> bars;
        for (int x = 0; x < image.width(); ++x) {
            if (!dark(x, y)) continue;
            int end = x;
            while (dark(end, y)) ++end;
            if (end - x <= 10) bars.push_back({x, end - x});
            x = end;
        }
        // The longest stretch of bars 9 to 18 pixels apart.
        std::vector<Bar> run, longest;
        for (const Bar& bar : bars) {
            if (!run.empty() && (bar.x - run.back().x < 9 || bar.x - run.back().x > 18))
                run.clear();
            run.push_back(bar);
            if (run.size() > longest.size()) longest = run;
        }
        if (longest.size() >= 32 && longest.size() >= best.size()) {
            best = longest;
            bestY = y;  // the lowest row that crosses every bar
        }
    }
    if (best.empty()) return found;
    std::vector<bool> tall;
    int highest = bestY;
    for (const Bar& bar : best) {
        int top = bestY;
        while (dark(bar.x + bar.width / 2, top - 1)) --top;
        highest = std::min(highest, top);
        tall.push_back(bestY - top + 1 > 0.09 * kDpi);
    }
    found.left = best.front().x / double(kDpi);
    found.right = (best.back().x + best.back().width) / double(kDpi);
    found.top = highest / double(kDpi);
    found.bottom = (bestY + 1) / double(kDpi);
    if (!tall.front() || !tall.back() || (tall.size() - 2) % 5 != 0) return found;
    static constexpr int kWeights[5] = {7, 4, 2, 1, 0};
    for (std::size_t i = 1; i + 1 < tall.size(); i += 5) {
        int value = 0;
        for (int j = 0; j < 5; ++j)
            if (tall[i + static_cast<std::size_t>(j)]) value += kWeights[j];
        found.digits += static_cast<char>('0' + (value == 11 ? 0 : value));
    }
    return found;
}

// Whether the digits end in a right check digit (their sum a multiple of ten).
inline bool PostnetCheckDigitHolds(const std::string& digits) {
    int sum = 0;
    for (char c : digits) sum += c - '0';
    return !digits.empty() && sum % 10 == 0;
}

}  // namespace lks::testing
