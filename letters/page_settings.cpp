/*
 * Copies the record's paper size and four margins into a document's header; the record's indents
 * and measurement units are not applied here.
 */
#include "letters/page_settings.h"

#include "richtext/document/text_header.h"

namespace lks::letters {

void ApplyPageSize(richtext::TTextHeader& header, const PageSettingsRecord& page) {
    header.SetPageWidth(page.PageWidth);
    header.SetPageHeight(page.PageHeight);
    header.SetLeftMargin(page.LeftMargin);
    header.SetRightMargin(page.RightMargin);
    header.SetTopMargin(page.TopMargin);
    header.SetBottomMargin(page.BottomMargin);
}

}  // namespace lks::letters
