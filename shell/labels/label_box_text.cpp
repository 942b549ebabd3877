/*
 * Converts between a text box and a list of lines, dropping empty lines at the end both ways but
 * keeping those in between, and formats lengths for display.
 */
#include "shell/labels/label_box_text.h"

#include <QPlainTextEdit>
#include <QStringList>

namespace lks::shell {

std::vector<std::string> BoxLines(const QPlainTextEdit& box) {
    std::vector<std::string> lines;
    for (const QString& line : box.toPlainText().split('\n')) lines.push_back(line.toStdString());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

QString JoinBoxLines(const std::vector<std::string>& lines) {
    QStringList joined;
    for (const std::string& line : lines) joined.push_back(QString::fromStdString(line));
    while (!joined.isEmpty() && joined.back().isEmpty()) joined.pop_back();
    return joined.join('\n');
}

// 4 inches reads 4.00, or 101.6 in metric mode; no unit is added.
QString LengthText(double inches, bool metric) {
    return metric ? QString::number(inches * 25.4000508, 'f', 1) : QString::number(inches, 'f', 2);
}

}  // namespace lks::shell
