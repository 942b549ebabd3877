#pragma once

// The text lines and the page count of a PDF, as poppler's pdftotext and pdfinfo read them.

#include <gtest/gtest.h>

#include <QLatin1String>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace lks::testing {

// A text line as pdftotext found it: its words, its box in inches from the paper's top-left
// corner, and the page it is on.
struct FoundLine {
    int page = 0;
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The lines of every page, the pages numbered from firstPage.
inline std::vector<FoundLine> ReadPdfLines(const QString& pdf, int firstPage = 0) {
    QProcess process;
    process.start("pdftotext", {"-bbox-layout", pdf, "-"});
    EXPECT_TRUE(process.waitForFinished(60000)) << "pdftotext " << pdf.toStdString();
    QXmlStreamReader xml(QString::fromUtf8(process.readAllStandardOutput()));
    std::vector<FoundLine> lines;
    FoundLine line;
    int page = firstPage - 1;
    bool inLine = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("line")) {
            const auto a = xml.attributes();
            line = {page,
                    {},
                    a.value("xMin").toDouble() / 72,
                    a.value("yMin").toDouble() / 72,
                    a.value("xMax").toDouble() / 72,
                    a.value("yMax").toDouble() / 72};
            inLine = true;
        } else if (inLine && xml.isStartElement() && xml.name() == QLatin1String("word")) {
            if (!line.text.isEmpty()) line.text += ' ';
            line.text += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("line")) {
            lines.push_back(line);
            inLine = false;
        }
    }
    return lines;
}

// The words of every page, each as a line of its own, the pages numbered from 0.
inline std::vector<FoundLine> ReadPdfWords(const QString& pdf) {
    QProcess process;
    process.start("pdftotext", {"-bbox-layout", pdf, "-"});
    EXPECT_TRUE(process.waitForFinished(60000)) << "pdftotext " << pdf.toStdString();
    QXmlStreamReader xml(QString::fromUtf8(process.readAllStandardOutput()));
    std::vector<FoundLine> words;
    int page = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            FoundLine word{page,
                           {},
                           a.value("xMin").toDouble() / 72,
                           a.value("yMin").toDouble() / 72,
                           a.value("xMax").toDouble() / 72,
                           a.value("yMax").toDouble() / 72};
            word.text = xml.readElementText();
            words.push_back(word);
        }
    }
    return words;
}

// The "Pages:" of pdfinfo; -1 when it gives none.
inline int PdfPageCount(const QString& pdf) {
    QProcess process;
    process.start("pdfinfo", {pdf});
    process.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

}  // namespace lks::testing
