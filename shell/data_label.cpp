/*
 * Builds a label's text from a file's modification date or from the system's kernel name. The
 * constructor reads the date once, and each change of display mode formats that kept value again,
 * so a file changed later does not alter the label.
 */
#include "shell/data_label.h"

#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include "platform/executable_path.h"

namespace lks::shell {

QString DataLabelText(TDisplayType display, const QDateTime& fileDate) {
    const QDate date = fileDate.date();
    const QLocale locale;
    switch (display) {
        case TDisplayType::dtLongDate:
            return " Revised: " + QStringLiteral(" %1 %2, %3 ")
                                      .arg(locale.monthName(date.month(), QLocale::LongFormat))
                                      .arg(date.day())
                                      .arg(date.year(), 4, 10, QChar('0'));
        case TDisplayType::dtShortDate:
            return " Revised: " + locale.toString(date, QLocale::ShortFormat);
        case TDisplayType::dtNumber:
            // The count starts at 0 on 30 December 1899, so 1 January 1900 gives " Revision: 2 ".
            return " Revision: " + QString::number(QDate(1899, 12, 30).daysTo(date)) + " ";
        case TDisplayType::dtWinVer: {
            QString kernel = QSysInfo::kernelType();
            // The emptiness test guards the access to the first character; "linux" becomes
            // "Linux".
            if (!kernel.isEmpty()) kernel[0] = kernel[0].toUpper();
            return kernel.isEmpty() ? QString() : "os:  " + kernel;
        }
        case TDisplayType::dtDosVer:
            return {};
    }
    return {};
}

TDataLabel::TDataLabel(QWidget* parent, const QString& programFile) : QLabel(parent) {
    const QString file = programFile.isEmpty()
                             ? QString::fromStdString(platform::CurrentExecutablePath("").string())
                             : programFile;
    // The date must be set before SetDisplay, which formats it at once.
    fileDate_ = QFileInfo(file).lastModified().toLocalTime();
    SetDisplay(display_);
}

void TDataLabel::SetDisplay(TDisplayType display) {
    display_ = display;
    setText(DataLabelText(display_, fileDate_));
}

}  // namespace lks::shell
