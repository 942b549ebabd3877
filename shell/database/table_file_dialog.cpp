// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_dbi.h"

#include "shell/database/table_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace lks::shell {

// Turns a dialog set-up into a Qt file dialog and hands back the chosen name. Execute works out
// the start path, passes the set-up's filter through QtNameFilters and opens the save or open
// dialog by mode, with parent_ as owner.
QString QtNameFilters(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
    QStringList lines;
    // "Database files|*.dat|" splits into three parts; the pair at 0 is used, and at 2 no partner
    // follows, so the empty tail is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            // "*.Dat" gives three spellings, "*.dat" two and "*.*" one, as repeats are skipped.
            for (const QString& spelling : {trimmed, trimmed.toLower(), trimmed.toUpper()})
                if (!patterns.contains(spelling)) patterns << spelling;
        }
        if (patterns.isEmpty()) continue;
        lines << parts[i].trimmed() + " (" + patterns.join(' ') + ")";
    }
    return lines.join(";;");
}

std::string QtTableFileDialog::Execute(const addresses::TFileDialogSetup& setup,
                                       FileDialogMode mode) {
    const QString folder = QString::fromStdString(setup.InitialDir);
    const QString start = setup.FileName.empty()
                              ? folder
                              : QDir(folder).filePath(QString::fromStdString(setup.FileName));
    const QString title = QString::fromStdString(setup.Title);
    const QString filters = QtNameFilters(setup.Filter);
    const QString chosen =
        mode == FileDialogMode::Save
            // The program asks about an existing file itself.
            ? QFileDialog::getSaveFileName(parent_, title, start, filters, nullptr,
                                           QFileDialog::DontConfirmOverwrite)
            : QFileDialog::getOpenFileName(parent_, title, start, filters);
    // Cancelling gives a null QString, which becomes the empty string callers test for.
    return chosen.toStdString();
}

}  // namespace lks::shell
