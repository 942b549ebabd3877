/*
 * Sends each print job to its own PDF by setting the output file before handing the job to the
 * wrapped Qt device.
 */
#include "shell/pdf_job_printer.h"

#include <QFileInfo>
#include <QPrinter>

namespace lks::shell {

PdfJobPrinter::PdfJobPrinter(QString firstFile)
    : firstFile_(std::move(firstFile)), device_(firstFile_) {}

// For out/labels.pdf, job 3 goes to out/labels-3.pdf; numbers below 2 give the first file.
QString PdfJobPrinter::JobFile(int number) const {
    if (number <= 1) return firstFile_;
    const QFileInfo info(firstFile_);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.path() + "/" + info.completeBaseName() + "-" + QString::number(number) + suffix;
}

void PdfJobPrinter::NextFile() {
    device_.Printer().setOutputFormat(QPrinter::PdfFormat);
    // The count goes up first, so the first job is number 1.
    device_.Printer().setOutputFileName(JobFile(++jobs_));
}

platform::Canvas& PdfJobPrinter::BeginJob(std::string_view title) {
    NextFile();
    return device_.BeginJob(title);
}

void PdfJobPrinter::PrintTextLines(std::span<const std::string> lines,
                                   const platform::PrinterFont& font) {
    NextFile();
    device_.PrintTextLines(lines, font);
}

}  // namespace lks::shell
