#pragma once

// A letter of several pages with a header, a footer and a picture, as the printing tests
// print it; the text lines poppler reads back from a PDF.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <string>

#include "tests/pdf_text_lines.h"

namespace lks::richtext::testing {

// The letter's page set-up: Letter paper, margins of one inch (1440 twips), the header half an
// inch from the top edge and the footer half an inch from the bottom edge.
inline constexpr int kLetterMargin = 1440;

inline std::string PictureRtf() {
    QImage image(240, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 10, 220, 100, QColor(0, 64, 160));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picw240\\pich120\\picwgoal2880\\pichgoal1440 " +
           png.toHex().toStdString() + "}";
}

// paragraphs numbered body paragraphs of 12-point Arial after an opening line and the picture.
inline std::string LetterRtf(int paragraphs) {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
        "\\headery720\\footery720"
        "{\\header\\pard\\f0\\fs20 Larkspur Mailings Header\\par}"
        "{\\footer\\pard\\f0\\fs20 Larkspur Mailings Footer\\par}"
        "\\pard\\f0\\fs24 Dear Reader,\\par\\pard " +
        PictureRtf() + "\\par\r\n";
    for (int i = 1; i <= paragraphs; ++i)
        rtf += "\\pard\\f0\\fs24 Paragraph " + std::to_string(i) +
               " thanks you for your order and confirms the delivery of the goods.\\par\r\n";
    return rtf + "}";
}

using lks::testing::FoundLine;
using lks::testing::PdfPageCount;
using lks::testing::ReadPdfLines;

}  // namespace lks::richtext::testing
