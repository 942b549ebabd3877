#pragma once

// The paper settings of the letter window's document as the preferences dialog edits them:
// paper size and margins from the document's page set-up, indents from its paragraphs.

#include "letters/page_settings.h"

namespace lks::letters {
class TMemoForm;
}

namespace lks::shell {

using letters::PageSettingsRecord;

// The document's paper size and margins and the indents of the paragraph at the caret; the
// measurement unit stays as it is.
void ReadDocumentPageSettings(letters::TMemoForm& memo, PageSettingsRecord& page);

// Gives the document the paper size and margins and every paragraph of it the three indents,
// as one change; the selection is cleared afterwards.
void ApplyPageSettingsToDocument(letters::TMemoForm& memo, const PageSettingsRecord& page);

}  // namespace lks::shell
