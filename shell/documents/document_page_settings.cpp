/*
 * Copies page settings between the letter's document and a record. Reading takes the page from the
 * document header and the indents from one paragraph; applying goes through the letter window with
 * the whole text selected.
 */
#include "shell/documents/document_page_settings.h"

#include "letters/memo_form.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/core/settings_records.h"

namespace lks::shell {

void ReadDocumentPageSettings(letters::TMemoForm& memo, PageSettingsRecord& page) {
    richtext::TRtRTFTextInput& text = memo.Editor().RtfText();
    const richtext::TTextHeader& header = text.Header();
    page.PageWidth = header.PageWidth();
    page.PageHeight = header.PageHeight();
    page.TopMargin = header.TopMargin();
    page.BottomMargin = header.BottomMargin();
    page.LeftMargin = header.LeftMargin();
    page.RightMargin = header.RightMargin();
    // The caret may have no paragraph; the indents are then 0 and do not keep the record's old
    // values.
    const richtext::TParagraph* par = text.Cursor().Par;
    page.FirstIndent = par != nullptr ? par->IndentFirst() : 0;
    page.LeftIndent = par != nullptr ? par->IndentLeft() : 0;
    page.RightIndent = par != nullptr ? par->IndentRight() : 0;
}

void ApplyPageSettingsToDocument(letters::TMemoForm& memo, const PageSettingsRecord& page) {
    richtext::TRtCustomRtfEdit& editor = memo.Editor();
    // Every paragraph takes the indents, with the page, as one change.
    editor.SelectAll();
    // Must run while everything is selected, or the indents would not reach every paragraph.
    memo.ApplyPageSettings(page);
    editor.ClearSelection();
    memo.SetModified(1);
}

}  // namespace lks::shell
