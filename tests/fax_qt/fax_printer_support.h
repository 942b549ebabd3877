#pragma once

// A letter for the fax printer's tests, its golden fine page (tests/fixtures/fax,
// compressed), and pages compared with a tolerance of a few pixels.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fax/fax_page_raster.h"
#include "fax/fxf_page_decoder.h"

namespace lks::fax::testing {

inline const char* kGoldenLetter = LKS_TEST_SOURCE_DIR "/tests/fixtures/fax/letter_fine.pbm.qz";

// One Letter page: a heading, an address and a paragraph in 12-point Arial.
inline std::string FaxLetterRtf() {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
           "\\pard\\qc\\f0\\fs36\\b Larkspur Fax\\b0\\par"
           "\\pard\\fs24 Ann Example\\par 12 Harbour Road\\par Springfield\\par\\par "
           "Dear Ann,\\par\\par This letter goes by fax. Its lines are drawn at 204 dots an "
           "inch across and 196 or 98 lines an inch down, and each page is coded line by "
           "line.\\par\\par Yours sincerely,\\par Larkspur\\par}";
}

// Runs the event loop until the condition holds or 30 seconds pass.
inline void RunEventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer wait;
    wait.start();
    while (!condition() && wait.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// A page of an FXF file as lines at its own resolution.
inline FaxPageRaster ReadFaxPage(const std::filesystem::path& file, int number,
                                 FaxResolution resolution) {
    FxfPageDecoder decoder;
    decoder.ClearDecoderOptions(kDecodeYield | kDecodeDoubleHeight | kDecodeHalfWidth);
    FaxBitmap bitmap;
    if (decoder.DecodeFxfPage(file.string(), number, false, bitmap) != 0)
        throw std::runtime_error("cannot decode " + file.string());
    FaxPageRaster page(bitmap.height, resolution);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < std::min(bitmap.width, kFaxLineWidth); ++x)
            if (bitmap.Pixel(x, y)) page.SetPixel(x, y);
    return page;
}

inline std::string ToPbm(const FaxPageRaster& page) {
    std::string data =
        "P4\n" + std::to_string(kFaxLineWidth) + " " + std::to_string(page.Lines()) + "\n";
    for (int y = 0; y < page.Lines(); ++y) {
        const auto line = page.Line(y);
        data.append(reinterpret_cast<const char*>(line.data()), line.size());
    }
    return data;
}

// The golden letter at fine resolution; at standard, each two fine lines make one. With
// LKS_WRITE_GOLDEN set, `fresh` (a fine page) is written as the golden page first.
inline FaxPageRaster GoldenLetterPage(FaxResolution resolution,
                                      const FaxPageRaster* fresh = nullptr) {
    QFile file(kGoldenLetter);
    if (fresh != nullptr && std::getenv("LKS_WRITE_GOLDEN") != nullptr &&
        file.open(QIODevice::WriteOnly)) {
        const std::string pbm = ToPbm(*fresh);
        file.write(qCompress(QByteArray(pbm.data(), static_cast<qsizetype>(pbm.size())), 9));
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no golden page");
    const QByteArray pbm = qUncompress(file.readAll());
    FaxPageRaster fine = FaxPageRaster::FromPbm(
        std::string_view(pbm.constData(), static_cast<std::size_t>(pbm.size())),
        FaxResolution::Fine);
    if (resolution == FaxResolution::Fine) return fine;
    FaxPageRaster standard((fine.Lines() + 1) / 2, FaxResolution::Standard);
    for (int y = 0; y < fine.Lines(); ++y)
        for (int x = 0; x < kFaxLineWidth; ++x)
            if (fine.Pixel(x, y)) standard.SetPixel(x, y / 2);
    return standard;
}

struct PageDifference {
    int black = 0;      // black pixels of both pages
    int unmatched = 0;  // black pixels with no black pixel of the other page near them
};

// Compares two pages, a black pixel matching any black pixel of the other page within
// `radius` pixels either way.
inline PageDifference CompareWithTolerance(const FaxPageRaster& a, const FaxPageRaster& b,
                                           int radius) {
    PageDifference difference;
    const auto count = [&](const FaxPageRaster& from, const FaxPageRaster& to) {
        for (int y = 0; y < from.Lines(); ++y)
            for (int x = 0; x < kFaxLineWidth; ++x) {
                if (!from.Pixel(x, y)) continue;
                ++difference.black;
                bool near = false;
                for (int v = std::max(0, y - radius); !near && v <= y + radius && v < to.Lines();
                     ++v)
                    for (int u = std::max(0, x - radius);
                         !near && u <= std::min(x + radius, kFaxLineWidth - 1); ++u)
                        near = to.Pixel(u, v);
                if (!near) ++difference.unmatched;
            }
    };
    count(a, b);
    count(b, a);
    return difference;
}

// Runs the back end as CUPS would, with its device URI, while this thread's events run.
inline int RunBackend(const std::filesystem::path& backend, const std::string& uri,
                      const QStringList& arguments, QString* errors = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DEVICE_URI", QString::fromStdString(uri));
    process.setProcessEnvironment(env);
    if (errors == nullptr) process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(backend.string()), arguments);
    if (!process.waitForStarted(5000)) return -1;
    RunEventsUntil([&] { return process.state() == QProcess::NotRunning; });
    if (errors != nullptr) *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace lks::fax::testing
