/*
 * Prints a run of letters as a single print job. BeginLetters must come first, as it sets up the
 * paper and obtains the canvas that PrintLetter draws on; EndLetters drops the canvas and finishes
 * or aborts the job. The page count runs on across the letters.
 */
#include "letters/device_letter_printer.h"

#include "platform/printer_device.h"
#include "platform/scope_guard.h"
#include "richtext/editor/printer_engine.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

void DeviceLetterPrinter::BeginLetters(std::string_view title, richtext::TRtCustomRtfEdit& letter) {
    letter.PrinterEngine().SetupPrinterForPage(printer_);
    canvas_ = &printer_.BeginJob(title);
    pages_ = 0;
}

void DeviceLetterPrinter::PrintLetter(richtext::TRtCustomRtfEdit& letter) {
    // Laid out in twips on whole pages for the printer, as the editor prints, then back.
    richtext::TRtRTFTextInput& text = letter.RtfText();
    const richtext::TRtScreenResMode savedMode = text.ResolutionMode();
    const bool savedWrap = text.WrapToWindow();
    platform::Canvas* const savedCanvas = text.Canvas();
    // Set up before the first change, so the editor gets its screen layout back even when printing
    // throws.
    const platform::Finally restore([&] {
        text.SetWrapToWindow(savedWrap);
        text.SetResolutionMode(savedMode);
        text.SetCanvas(savedCanvas);
        text.FormatAll();
    });
    text.SetCanvas(nullptr);
    text.SetWrapToWindow(false);
    text.SetResolutionMode(richtext::TRtScreenResMode::rm1440);
    text.FormatAll();
    for (int page = 0;; ++page) {
        // The break comes before a page, not after it, so the job neither starts nor ends with a
        // blank sheet. Counting over the whole run makes each later letter start on a new sheet.
        if (pages_ > 0) printer_.NewPage();
        ++pages_;
        if (!letter.PrintPageOnCanvas(*canvas_, page)) break;
    }
}

void DeviceLetterPrinter::EndLetters(bool completed) {
    canvas_ = nullptr;
    if (completed)
        printer_.EndJob();
    else
        printer_.Abort();
}

}  // namespace lks::letters
