#pragma once

#include <string>
#include <string_view>

#include "fax/fax_page_raster.h"

namespace lks::fax {

class TFxFaxDriverInterface;

// True when the text is an RTF document (blanks and line ends before "{\\rtf" allowed).
bool IsRichText(std::string_view text);

// The program's own fax printer: prints a document within the program as one job on the
// driver link, as the CUPS back end does for other programs. Rich text keeps its layout;
// plain text goes in the fax font.
class InProcessFaxPrinter {
  public:
    explicit InProcessFaxPrinter(TFxFaxDriverInterface& link,
                                 FaxResolution resolution = FaxResolution::Standard,
                                 std::string stationId = {})
        : link_(link), resolution_(resolution), stationId_(std::move(stationId)) {}

    // Starts the job (DocStart with the document name), writes its pages to the file the
    // link names and ends the job (DocEnd) once the file is complete. Returns the file and
    // its page count; failures throw, and the job then has no end.
    struct Printed {
        std::string file;
        int pages = 0;
    };
    Printed Print(const std::string& docName, std::string_view text);

  private:
    TFxFaxDriverInterface& link_;
    FaxResolution resolution_;
    std::string stationId_;
};

}  // namespace lks::fax
