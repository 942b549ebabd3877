/*
 * Prints a document as one job on the driver link: BeginJob names the file, a writer chosen by the
 * text's form fills it and returns the page count, and EndJob runs only after that writer has
 * returned.
 */
#include "fax/qt/fax_printer.h"

#include "fax/fax_text_document.h"
#include "fax/qt/fax_driver_interface.h"
#include "fax/qt/rich_text_fax.h"

namespace lks::fax {

bool IsRichText(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    // The npos test must come first: for empty or all-blank text, substr would throw
    // std::out_of_range.
    return start != std::string_view::npos && text.substr(start, 5) == "{\\rtf";
}

InProcessFaxPrinter::Printed InProcessFaxPrinter::Print(const std::string& docName,
                                                        std::string_view text) {
    Printed printed;
    printed.file = link_.BeginJob(docName);
    if (IsRichText(text))
        printed.pages = WriteRichTextFax(printed.file, text, stationId_, resolution_);
    else
        printed.pages = WriteTextFax(printed.file, text, stationId_);
    link_.EndJob();
    return printed;
}

}  // namespace lks::fax
