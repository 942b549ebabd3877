/*
 * Builds sample documents as text and writes them to disk for layout comparisons. Small helpers
 * assemble flat OpenDocument XML from paragraphs, frames and lists, and three corpus functions
 * return named sources in OpenDocument, HTML and RTF. A source is a file name, its contents and a
 * remark where its layout has a known limit or difference. WriteCorpus turns sources into files,
 * and ComparableLines evens out list labels so that lines of text from different programs can be
 * compared. The contents are fixed, with no clock or random input, so each run gives the same
 * documents.
 */
#include "tests/richtext_document/corpus_support.h"

#include <fstream>

namespace lks::richtext::testing {

namespace fs = std::filesystem;

namespace {

// A 16 x 12 PNG (16 bits a channel) and JPEG, and a placeable metafile that fills a green
// rectangle.
constexpr const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAMEAIAAAC0FXaVAAAABGdBTUEAALGPC/"
    "xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA"
    "6AAAdTAAAOpgAAA6mAAAF3CculE8AAAABmJLR0T///////"
    "8JWPfcAAAAB3RJTUUH6gwNEjEt0LGLQQAAAEVJREFUOMtjZGBo"
    "aGCgIWARd+OZTlsLXLlpbIEbzwyaWiDhRnsf0DoOaG0BjYOIcZfeXUta+4C2qYjWccD4/////"
    "7S0AABidBAeHUPN9gAAACV0"
    "RVh0ZGF0ZTpjcmVhdGUAMjAyNi0xMi0xM1QxODo0OTo0NSswMDowMJxiNXoAAAAldEVYdGRhdGU6bW9kaWZ5ADIwMjYtMT"
    "It"
    "MTNUMTg6NDk6NDUrMDA6MDDtP43GAAAAAElFTkSuQmCC";
// Adjacent literals are joined by the compiler, so the breaks exist only in the source and the
// encoded data reaches the document as one unbroken string.
constexpr const char* kJpeg =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/"
    "2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDREN"
    "Dg8QEBEQCgwSExIQEw8QEBD/"
    "2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ"
    "EBAQEBAQEBAQEBAQEBD/wAARCAAMABADAREAAhEBAxEB/8QAFgABAQEAAAAAAAAAAAAAAAAAAAcI/"
    "8QAGxAAAQQDAAAAAAAA"
    "AAAAAAAAAAEEFRZTY5H/xAAXAQEBAQEAAAAAAAAAAAAAAAAACAUJ/8QAHBEAAQMFAAAAAAAAAAAAAAAAABYXUgQFYmOh/"
    "9oA"
    "DAMBAAIRAxEAPwDJtn2J03mh1lrOln0WfYnQ0OsOln0mUg6yHRZNW6BBihr5iQdZAmrdAKGvmf/Z";
constexpr const char* kWmf =  // base64 of the placeable metafile
    "183GmgAAAAAAAOgD7gKgBQAAAAC3UwEACQAAAygAAAABAAcAAAAAAAUAAAALAgAAAAAFAAAADALuAugDBwAAAPwCAAAiqj"
    "MA"
    "AAAEAAAALQEAAAcAAAAbBLwCtgMyADIAAwAAAAAA";

// Goes inside the root's start tag. A prefix used in an element or attribute name further down has
// to be declared here, or a namespace-aware parser rejects the document. The "ooow:" in a sequence
// formula is part of an attribute's value and needs no declaration.
constexpr const char* kNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\"";

// A flat document on letter paper with inch margins in 12-point Liberation Serif.
std::string Office(const std::string& automatic, const std::string& body,
                   const std::string& master = "") {
    // The three arguments are inserted as raw XML, so callers escape their own text. Automatic
    // styles follow the page layout, the master part lands inside the page style, where a header
    // belongs, and the body becomes the document's text. The Standard style's zero margins matter
    // twice: they keep spacing out of the small documents, and the 200-page letter searches for
    // the bottom margin's exact spelling in order to replace it.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ") +
           kNamespaces +
           ">\n<office:font-face-decls>"
           "<style:font-face style:name=\"Liberation Serif\" svg:font-family=\"'Liberation "
           "Serif'\"/></office:font-face-decls>\n"
           "<office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\">"
           "<style:paragraph-properties fo:margin-top=\"0in\" fo:margin-bottom=\"0in\"/>"
           "<style:text-properties style:font-name=\"Liberation Serif\" fo:font-size=\"12pt\"/>"
           "</style:style></office:styles>\n<office:automatic-styles>"
           "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
           "fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"1in\" "
           "fo:margin-bottom=\"1in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\"/>"
           "</style:page-layout>" +
           automatic +
           "</office:automatic-styles>\n<office:master-styles><style:master-page "
           "style:name=\"Standard\" style:page-layout-name=\"pm1\">" +
           master + "</style:master-page></office:master-styles>\n<office:body><office:text>" +
           body + "</office:text></office:body></office:document>\n";
}

// The inner string is markup, not plain text, so it may hold spans, notes, frames or further
// paragraphs. The style must be Standard or one passed to Office among the automatic styles.
std::string P(const std::string& inner, const std::string& style = "Standard") {
    return "<text:p text:style-name=\"" + style + "\">" + inner + "</text:p>\n";
}

// Anchored as a character, so the picture sits in the line between the words around it. 0.5 by
// 0.375 inch is 4:3, the same shape as the 16 x 12 images, so nothing is distorted.
std::string Frame(const std::string& name, const char* base64) {
    return "<draw:frame draw:name=\"" + name +
           "\" text:anchor-type=\"as-char\" svg:width=\"0.5in\" svg:height=\"0.375in\">"
           "<draw:image><office:binary-data>" +
           base64 + "</office:binary-data></draw:image></draw:frame>";
}

// The number makes each paragraph's text unique, so a line that moved to another page can be
// traced to its paragraph.
std::string Sentence(int i) {
    return "Paragraph " + std::to_string(i) +
           " of the long letter tells the members about the spring meeting, the new "
           "address list, the labels for the envelopes and the fax numbers of the branch "
           "offices, so that every reader knows where to send the replies.";
}

}  // namespace

// For callers that bring their own body. No automatic styles are passed, so the body can name only
// the Standard style.
std::string OfficeText(const std::string& body) {
    return Office("", body);
}

// Gives other files access to the paragraph helper with the Standard style; the results can be
// strung together and passed to OfficeText.
std::string OfficeParagraph(const std::string& inner) {
    return P(inner);
}

// Each document concentrates on one feature, usually between plain paragraphs such as "Before."
// and "After.", so that a shift caused by the feature shows in the text behind it. The third
// string of a source, where it has words, says how the layout is known to differ.
std::vector<CorpusSource> OfficeCorpus() {
    std::vector<CorpusSource> docs;
    // Character styles for the letter, one for each kind of run: weight, slant with a colour, text
    // on a background, raised and lowered. The names are referred to by the spans in the body, so
    // both must change together.
    const std::string runs =
        "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties "
        "fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"I\" style:family=\"text\"><style:text-properties "
        "fo:font-style=\"italic\" fo:color=\"#c00000\"/></style:style>"
        "<style:style style:name=\"G\" style:family=\"text\"><style:text-properties "
        "fo:color=\"#1f7a3a\" fo:background-color=\"#ffe4b5\"/></style:style>"
        "<style:style style:name=\"Up\" style:family=\"text\"><style:text-properties "
        "style:text-position=\"super 58%\"/></style:style>"
        "<style:style style:name=\"Down\" style:family=\"text\"><style:text-properties "
        "style:text-position=\"sub 58%\"/></style:style>";
    // The empty paragraph is deliberate: a blank line must still take up its height. The header
    // goes in as the master part, so it belongs to the page and not to the body text.
    docs.push_back(
        {"letter.fodt",
         Office(runs,
                P("Larkspur Mailings Ltd") + P("Main Street 1, Springfield") + P("") +
                    P("Dear members,") +
                    P("This is our <text:span text:style-name=\"B\">annual</text:span> letter "
                      "with <text:span text:style-name=\"I\">red words</text:span>, "
                      "<text:span text:style-name=\"G\">green on wheat</text:span>, "
                      "E=mc<text:span text:style-name=\"Up\">2</text:span> and "
                      "H<text:span text:style-name=\"Down\">2</text:span>O.") +
                    P("Yours sincerely,") + P("The board"),
                "<style:header><text:p>Larkspur header</text:p></style:header>"),
         ""});
    // The first row colours its cells, the second leaves them unstyled and makes one tall by
    // wrapping, and the third spans columns. A spanned cell is followed by a covered cell for the
    // place it takes, so that row still accounts for three columns: 2 for "Two columns" and 1 for
    // "last".
    docs.push_back(
        {"tables.fodt",
         Office("<style:style style:name=\"C1\" style:family=\"table-cell\"><style:table-cell-"
                "properties fo:background-color=\"#c0c0c0\" fo:border=\"0.5pt solid "
                "#000000\"/></style:style>"
                "<style:style style:name=\"C2\" style:family=\"table-cell\"><style:table-cell-"
                "properties fo:background-color=\"#3366cc\" fo:border=\"0.5pt solid "
                "#000000\"/></style:style>",
                P("Prices:") +
                    "<table:table table:name=\"T1\"><table:table-column "
                    "table:number-columns-repeated=\"3\"/>"
                    "<table:table-row><table:table-cell table:style-name=\"C1\">" +
                    P("Item") + "</table:table-cell><table:table-cell table:style-name=\"C2\">" +
                    P("Price") + "</table:table-cell><table:table-cell table:style-name=\"C1\">" +
                    P("Notes") +
                    "</table:table-cell></table:table-row>"
                    "<table:table-row><table:table-cell>" +
                    P("Envelopes") + "</table:table-cell><table:table-cell>" + P("12.50") +
                    "</table:table-cell><table:table-cell>" +
                    P("A longer note in a narrow cell that the layout has to break into "
                      "several lines at the width of its cell.") +
                    "</table:table-cell></table:table-row>"
                    "<table:table-row><table:table-cell table:number-columns-spanned=\"2\">" +
                    P("Two columns") +
                    "</table:table-cell><table:covered-table-cell/><table:table-cell>" + P("last") +
                    "</table:table-cell></table:table-row></table:table>" + P("After the table.")),
         ""});
    // The inner table is the only content of the outer table's second cell, with no paragraph
    // around it. The texts left, n1 and n2 must all survive, even though the inner grid is not
    // kept.
    docs.push_back(
        {"nested.fodt",
         Office("", P("Outer:") +
                        "<table:table table:name=\"O\"><table:table-column "
                        "table:number-columns-repeated=\"2\"/><table:table-row><table:table-cell>" +
                        P("left") +
                        "</table:table-cell><table:table-cell><table:table table:name=\"N\">"
                        "<table:table-column table:number-columns-repeated=\"2\"/>"
                        "<table:table-row><table:table-cell>" +
                        P("n1") + "</table:table-cell><table:table-cell>" + P("n2") +
                        "</table:table-cell></table:table-row></table:table></table:table-cell>"
                        "</table:table-row></table:table>" +
                        P("After.")),
         "a table inside a cell is kept as its cells' text"});
    // A numbered list style L1 and a bulleted one L2.
    const std::string kNumberAndBulletLists =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "style:num-suffix=\".\" style:num-format=\"1\"/></text:list-style><text:list-style "
        "style:name=\"L2\"><text:list-level-style-bullet text:level=\"1\" "
        "text:bullet-char=\"•\"/></text:list-style>";
    // Two lists follow each other without a paragraph between them, so the change from numbers to
    // bullets has to come from the list style alone. The labels run 1., 2., 3. and then two
    // bullets.
    docs.push_back({"lists.fodt",
                    Office(kNumberAndBulletLists,
                           P("Before.") + "<text:list text:style-name=\"L1\"><text:list-item>" +
                               P("One") + "</text:list-item><text:list-item>" + P("Two") +
                               "</text:list-item><text:list-item>" + P("Three") +
                               "</text:list-item></text:list><text:list text:style-name=\"L2\">"
                               "<text:list-item>" +
                               P("Bullet") + "</text:list-item><text:list-item>" + P("Another") +
                               "</text:list-item></text:list>" + P("After.")),
                    ""});
    // Items with nothing in them still are items: each shows its label and counts.
    docs.push_back({"empty_items.fodt",
                    Office(kNumberAndBulletLists,
                           P("Before.") + "<text:list text:style-name=\"L1\"><text:list-item>" +
                               P("One") + "</text:list-item><text:list-item>" + P("") +
                               "</text:list-item><text:list-item>" + P("Three") +
                               "</text:list-item></text:list><text:list text:style-name=\"L2\">"
                               "<text:list-item>" +
                               P("Bullet") + "</text:list-item><text:list-item>" + P("") +
                               "</text:list-item><text:list-item>" + P("") +
                               "</text:list-item></text:list>" + P("After.")),
                    ""});
    // A list that ends its section: the section's break after the last item is no item.
    docs.push_back({"list_section.fodt",
                    Office("<text:list-style style:name=\"L2\"><text:list-level-style-bullet "
                           "text:level=\"1\" text:bullet-char=\"•\"/></text:list-style>"
                           "<style:style style:name=\"S1\" style:family=\"section\"><style:section-"
                           "properties style:editable=\"false\"/></style:style>",
                           P("Before.") +
                               "<text:section text:name=\"S1\" text:style-name=\"S1\">"
                               "<text:list text:style-name=\"L2\"><text:list-item>" +
                               P("Bullet") + "</text:list-item><text:list-item>" + P("Another") +
                               "</text:list-item></text:list></text:section>" + P("After.")),
                    ""});
    // Sections that hold nothing but a table each, as form templates are made.
    const auto table = [](const std::string& name, const std::string& a, const std::string& b) {
        // One row of two cells. The table name is passed in because both tables end up in the same
        // document and need different names.
        return "<table:table table:name=\"" + name +
               "\"><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
               "<table:table-cell>" +
               P(a) + "</table:table-cell><table:table-cell>" + P(b) +
               "</table:table-cell></table:table-row></table:table>";
    };
    // The two sections touch, with no paragraph before, between or after their tables. Both use
    // the section style S1; S2 is only the second section's name, not a style.
    docs.push_back(
        {"table_sections.fodt",
         Office("<style:style style:name=\"S1\" style:family=\"section\"><style:section-"
                "properties style:editable=\"false\"/></style:style>",
                "<text:section text:name=\"S1\" text:style-name=\"S1\">" +
                    table("T1", "Name", "Ann") +
                    "</text:section><text:section text:name=\"S2\" text:style-name=\"S1\">" +
                    table("T2", "Town", "Springfield") + "</text:section>" + P("After.")),
         ""});
    // Lists inside lists, in numbers, letters, roman numbers and bullets of each level.
    const std::string levels =
        "<text:list-style style:name=\"L3\"><text:list-level-style-number text:level=\"1\" "
        "style:num-suffix=\".\" style:num-format=\"1\"/><text:list-level-style-number "
        "text:level=\"2\" style:num-suffix=\")\" style:num-format=\"a\"/>"
        "<text:list-level-style-number text:level=\"3\" style:num-suffix=\".\" "
        "style:num-format=\"i\"/></text:list-style><text:list-style style:name=\"L4\">"
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\"/>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"◦\"/>"
        "</text:list-style>";
    // The inner markup goes inside the item, after its paragraph, which is what makes a list
    // passed here a sublist of that item instead of a sibling.
    const auto item = [](const std::string& text, const std::string& inner = "") {
        return "<text:list-item>" + P(text) + inner + "</text:list-item>";
    };
    // Sublists pass the same style name again. The level, and with it the label's format, comes
    // from how deep the list is nested, not from the name.
    const auto list = [](const std::string& style, const std::string& items) {
        return "<text:list text:style-name=\"" + style + "\">" + items + "</text:list>";
    };
    // Traced through L3, the agenda reads 1. Welcome, 2. Reports, a) Treasurer, b) Secretary, i.
    // Minutes, ii. Letters, 3. Elections: the outer count goes on after the sublists. In L4 "The
    // list" gets the hollow bullet of level 2.
    docs.push_back(
        {"nested_lists.fodt",
         Office(levels,
                P("Agenda:") +
                    list("L3", item("Welcome") +
                                   item("Reports",
                                        list("L3", item("Treasurer") +
                                                       item("Secretary",
                                                            list("L3", item("Minutes") +
                                                                           item("Letters"))))) +
                                   item("Elections")) +
                    P("Bring:") +
                    list("L4", item("Your card") + item("Papers", list("L4", item("The list")))) +
                    P("Thanks.")),
         ""});
    // The reference finds its text through the bookmark's name, so amount_due must be spelled
    // alike in all three places. The amount is also stored inside the reference, as the text to
    // show before the field is updated.
    docs.push_back(
        {"references.fodt",
         Office("", P("Total due: <text:bookmark-start text:name=\"amount_due\"/>$120.00"
                      "<text:bookmark-end text:name=\"amount_due\"/>.") +
                        P("We repeat: <text:bookmark-ref text:reference-format=\"text\" "
                          "text:ref-name=\"amount_due\">$120.00</text:bookmark-ref> by May.")),
         ""});
    // Date, time and author are marked fixed, so they keep their stored values whatever the day or
    // user of the test run. N1 writes day and month without leading zeros and the year in full, so
    // 2024-05-01 shows as 1.5.2024. The angle brackets of the placeholders are escaped because the
    // string is parsed as XML.
    docs.push_back(
        {"fields.fodt",
         Office("<number:date-style style:name=\"N1\"><number:day/><number:text>."
                "</number:text><number:month/><number:text>.</number:text><number:year "
                "number:style=\"long\"/></number:date-style>",
                P("Page <text:page-number text:select-page=\"current\">1</text:page-number> "
                  "of <text:page-count>1</text:page-count>.") +
                    P("Date <text:date text:fixed=\"true\" style:data-style-name=\"N1\" "
                      "text:date-value=\"2024-05-01\">1.5.2024</text:date> time <text:time "
                      "text:fixed=\"true\" text:time-value=\"10:30:00\">10:30:00</text:time>.") +
                    P("From <text:placeholder text:placeholder-type=\"text\">&lt;Sender's "
                      "name&gt;</text:placeholder> to <text:placeholder "
                      "text:placeholder-type=\"text\">&lt;Recipient&gt;</text:placeholder>.") +
                    P("Author <text:author-name text:fixed=\"true\">Ann Smith</text:author-name>"
                      ", figure <text:sequence text:name=\"Figure\" "
                      "text:formula=\"ooow:Figure+1\" style:num-format=\"1\">1</text:sequence>.")),
         ""});
    // The document's statistics, counted on a document of two pages.
    docs.push_back(
        {"statistics.fodt",
         Office("<style:style style:name=\"PB\" style:family=\"paragraph\" "
                "style:parent-style-name=\"Standard\"><style:paragraph-properties "
                "fo:break-before=\"page\"/></style:style>",
                P("Pages <text:page-count>1</text:page-count>, words <text:word-count>0"
                  "</text:word-count>, characters <text:character-count>0"
                  "</text:character-count>.") +
                    P("A well-known tab\there, e-mail (a) x.y, 1,5 and a line<text:line-break/>"
                      "break.") +
                    P("The second page.", "PB")),
         ""});
    // Each note's body sits inside the paragraph at the place of its mark, so a reader that took
    // it for ordinary text would put the sources in the middle of the sentence. The end note
    // counts on its own, in roman numerals, beside the footnotes 1 and 2.
    docs.push_back(
        {"notes.fodt",
         Office("", P("A claim<text:note text:id=\"n1\" text:note-class=\"footnote\">"
                      "<text:note-citation>1</text:note-citation><text:note-body>" +
                      P("The first source.") +
                      "</text:note-body></text:note>, another<text:note text:id=\"n2\" "
                      "text:note-class=\"footnote\"><text:note-citation>2</text:note-citation>"
                      "<text:note-body>" +
                      P("The second source.") +
                      "</text:note-body></text:note> and an end note<text:note text:id=\"n3\" "
                      "text:note-class=\"endnote\"><text:note-citation>i</text:note-citation>"
                      "<text:note-body>" +
                      P("At the end.") + "</text:note-body></text:note>.")),
         "foot and end notes are kept, not laid out"});
    // A footnote of two paragraphs and one of one.
    docs.push_back(
        {"note_paragraphs.fodt",
         Office("", P("A claim<text:note text:id=\"n1\" text:note-class=\"footnote\">"
                      "<text:note-citation>1</text:note-citation><text:note-body>" +
                      P("The first paragraph of the note.") + P("Its second paragraph says more.") +
                      "</text:note-body></text:note> and another<text:note text:id=\"n2\" "
                      "text:note-class=\"footnote\"><text:note-citation>2</text:note-citation>"
                      "<text:note-body>" +
                      P("A note of one paragraph.") + "</text:note-body></text:note>.") +
                        P("After.")),
         ""});
    // A note with a label of its own shows that label and uses up no number, so the second note is
    // still 1. The star and the dagger stand on either side of it to show this from both
    // directions.
    docs.push_back(
        {"marks.fodt",
         Office("",
                P("Starred<text:note text:id=\"n1\" text:note-class=\"footnote\">"
                  "<text:note-citation text:label=\"*\">*</text:note-citation><text:note-body>" +
                  P("A starred note.") +
                  "</text:note-body></text:note>, numbered<text:note text:id=\"n2\" "
                  "text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                  "<text:note-body>" +
                  P("A numbered note.") +
                  "</text:note-body></text:note> and daggered<text:note text:id=\"n3\" "
                  "text:note-class=\"footnote\"><text:note-citation "
                  "text:label=\"†\">†</text:note-citation>"
                  "<text:note-body>" +
                  P("A dagger.") + "</text:note-body></text:note>.")),
         ""});
    // The three image formats share a single line, so a picture that gets the wrong width moves
    // the words after it.
    docs.push_back({"pictures.fodt",
                    Office("", P("PNG " + Frame("png", kPng) + " JPEG " + Frame("jpeg", kJpeg) +
                                 " WMF " + Frame("wmf", kWmf) + " end.")),
                    ""});
    // The section must not start a new page, while the PB paragraph must. PB inherits from
    // Standard and adds only the break, so the two effects can be told apart by the page each text
    // is on.
    docs.push_back({"sections.fodt",
                    Office("<style:style style:name=\"S1\" style:family=\"section\"><style:section-"
                           "properties style:editable=\"false\"/></style:style>"
                           "<style:style style:name=\"PB\" style:family=\"paragraph\" "
                           "style:parent-style-name=\"Standard\"><style:paragraph-properties "
                           "fo:break-before=\"page\"/></style:style>",
                           P("First.") + "<text:section text:name=\"S1\" text:style-name=\"S1\">" +
                               P("In a section on the same page.") + "</text:section>" +
                               P("After.") + P("On a new page.", "PB")),
                    ""});
    // A text box beside a paragraph, with a field and a bookmark in its text: the box's text
    // is the box's own, none of the paragraph's.
    docs.push_back(
        {"text_box.fodt",
         Office("", P("Before the box.") +
                        P("<draw:frame draw:name=\"Box\" text:anchor-type=\"paragraph\" "
                          "svg:x=\"2in\" svg:y=\"0in\" svg:width=\"2in\" "
                          "svg:height=\"0.5in\"><draw:text-box>" +
                          P("Boxed <text:author-name text:fixed=\"true\">Ann Smith"
                            "</text:author-name> <text:bookmark text:name=\"inbox\"/>note") +
                          "</draw:text-box></draw:frame>Dated <text:date text:fixed=\"true\" "
                          "text:date-value=\"2024-05-01\">05/01/24</text:date>") +
                        P("After the box.")),
         "a text box's text is not laid out"});
    docs.push_back({"unicode.fodt",
                    Office("", P("Ελληνικά γράμματα, русский текст, עברית, 日本語の文章, "
                                 "Ünïcödé Æsir, € and £.") +
                                   P("Non-breaking\u00A0space and soft\u00ADhyphen.")),
                    ""});
    std::string long_;
    // 80 numbered paragraphs of one sentence each, for the flow over several pages in the plain
    // Standard style.
    for (int i = 1; i <= 80; ++i) long_ += P(Sentence(i));
    docs.push_back({"long.fodt", Office("", long_), ""});
    // A letter of 200 pages in a text style with widow and orphan control, space below its
    // paragraphs and a larger line height, as office programs' default styles have.
    std::string letter;
    // The paragraphs vary in length so that page breaks fall at different places in them.
    // Paragraph i repeats its sentence i % 4 more times, so four in a row hold 2, 3, 4 and 1
    // sentences; 1120 / 4 = 280 such groups of 10 make 2800 sentences.
    for (int i = 1; i <= 1120; ++i) {
        std::string text = Sentence(i);
        // The repeats carry the same number i, so the text of a whole paragraph can still be found
        // by it.
        for (int k = 0; k < i % 4; ++k) text += " " + Sentence(i);
        letter += P(text);
    }
    std::string office =
        Office("", letter, "<style:header><text:p>Larkspur header</text:p></style:header>");
    // Must match the Standard style in Office character for character. The closing "/>" is
    // included because the new attributes go in before it. The page layout's bottom margin reads
    // 1in, so the first match is the paragraph style's.
    const std::string plainStyle = "fo:margin-bottom=\"0in\"/>";
    // The 0.0972 inch below each paragraph is about 140 twips, or 7 points. If the text is not
    // found, the position is npos and replace throws std::out_of_range, so a changed Office shows
    // up at once instead of producing a letter without these settings.
    office.replace(office.find(plainStyle), plainStyle.size(),
                   "fo:margin-bottom=\"0.0972in\" fo:line-height=\"115%\" fo:widows=\"2\" "
                   "fo:orphans=\"2\"/>");
    // Its lines are laid out with each character's width rounded to a whole twip: a line of
    // a hundred characters comes out some ten twips wider than LibreOffice measures it, and
    // over 200 pages a word goes to the next line now and then.
    docs.push_back(
        {"letter_200_pages.fodt", office,
         "character widths in whole twips: over 200 pages a page more than LibreOffice"});
    return docs;
}

// HTML as a web page would give it, in contrast to the styled office files: headings, inline tags,
// lists and tables get their look from the reader's defaults and not from a style sheet.
std::vector<CorpusSource> WebCorpus() {
    // Leaves the body open, so each page that uses it has to end with the closing body and html
    // tags. The charset is declared because the letter holds Greek, Russian, Japanese and Hebrew
    // text as UTF-8 bytes.
    const std::string head =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Letter</title></head>"
        "<body>\n";
    // The letter mixes inline styles with a bulleted and a numbered list; the other page has a
    // bordered table of three rows and two columns between two paragraphs.
    return {
        {"web_letter.html",
         head + "<h1>Annual letter</h1>\n<p>Dear <b>friends</b>, this is <i>our</i> letter. "
                "H<sub>2</sub>O and E=mc<sup>2</sup> here.</p>\n"
                "<ul><li>First point</li><li>Second point</li></ul>\n"
                "<ol><li>One</li><li>Two</li></ol>\n"
                "<p>Ελληνικά, Русский, 日本語, עברית.</p>\n<p>Yours, the team.</p>\n"
                "</body></html>\n",
         ""},
        {"web_table.html",
         head + "<p>Addresses:</p>\n<table border=\"1\"><tr><td>Name</td><td>Town</td></tr>"
                "<tr><td>Ann</td><td>Springfield</td></tr><tr><td>Bob</td><td>Shelbyville"
                "</td></tr></table>\n<p>End of the list.</p>\n</body></html>\n",
         ""},
    };
}

// RTF with measures in twips, 1440 to the inch: the paper of 12240 by 15840 is 8.5 by 11 inches,
// and fs24, in half points, is 12 points. Page and font size thus agree with the office documents.
// No paragraph names a list itself, so a reader that looks only at paragraph properties would show
// no labels. The numbered part should read 1., 2., a), b), 3., with ilvl1 on the two middle
// paragraphs choosing the second level.
std::vector<CorpusSource> WrittenCorpus() {
    // Word processors that number through the style sheet give the list table, the styles
    // that name its lists and paragraphs of those styles alone.
    const std::string lists =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1\\fnil"
        "\\fcharset2 Symbol;}}\n{\\*\\listtable\n"
        "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
        "{\\leveltext\\leveltemplateid7\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
        "\\listid100}\n{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel"
        "\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360"
        "\\li1440}\\listid200}}\n{\\*\\listoverridetable{\\listoverride\\listid100"
        "\\listoverridecount0\\ls1}{\\listoverride\\listid200\\listoverridecount0\\ls2}}\n"
        "{\\stylesheet{\\s0\\fs24 Normal;}{\\s20\\fi-360\\li720\\ls1\\ilvl0\\sbasedon0\\fs24 "
        "List Bullet;}{\\s21\\fi-360\\li720\\ls2\\sbasedon0\\fs24 List Number;}}\n"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n"
        "\\pard\\plain\\fs24 Please bring:\\par\n"
        "\\pard\\plain\\s20\\fi-360\\li720\\fs24 Your member card\\par\n"
        "\\pard\\plain\\s20\\fi-360\\li720\\fs24 Stamps and envelopes\\par\n"
        "\\pard\\plain\\fs24 The evening:\\par\n"
        "\\pard\\plain\\s21\\fi-360\\li720\\fs24 Welcome\\par\n"
        "\\pard\\plain\\s21\\fi-360\\li720\\fs24 Reports\\par\n"
        "\\pard\\plain\\s21\\fi-360\\li1440\\ilvl1\\fs24 Treasurer\\par\n"
        "\\pard\\plain\\s21\\fi-360\\li1440\\ilvl1\\fs24 Secretary\\par\n"
        "\\pard\\plain\\s21\\fi-360\\li720\\fs24 Elections\\par\n"
        "\\pard\\plain\\fs24 Thanks.\\par\n}\n";
    // A list of one source, so that it can be written and compared in the same way as the other
    // corpora.
    return {{"style_lists.rtf", lists, ""}};
}

// Returns the paths in the order of the sources, so that a caller can pair the two by index. A
// file already there is overwritten, and of two sources with the same name the later one's
// contents remain, while the path is returned twice.
std::vector<fs::path> WriteCorpus(const std::vector<CorpusSource>& sources,
                                  const fs::path& folder) {
    // Creates missing parent folders as well and accepts a folder that exists. It comes first
    // because opening a stream does not create folders.
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    for (const CorpusSource& s : sources) {
        paths.push_back(folder / s.Name);
        // Binary mode keeps each "\n" a single byte on Windows too, so the files are the same on
        // every platform. The stream is a temporary, so it is flushed and closed at the end of
        // this statement and the file can be read as soon as the function returns.
        std::ofstream(paths.back(), std::ios::binary) << s.Contents;
    }
    return paths;
}

// Programs write list labels with different indents and gaps, so "\t1.\tOne" and "1. One" should
// compare as equal. Works on its own copy of the lines and keeps their number: a blank line
// becomes empty but is not removed, so indexes still match the input. Lines without a label keep
// their indentation.
std::vector<std::string> ComparableLines(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        const std::size_t start = line.find_first_not_of(" \t");
        // A line of nothing but blanks and tabs has no first word. Clearing it makes it equal to a
        // line that was empty from the start.
        if (start == std::string::npos) {
            line.clear();
            continue;
        }
        // A list label: a short word ending in "." or ")" or a bullet, then a blank or tab.
        const std::size_t gap = line.find_first_of(" \t", start);
        // Only an indented line or one with a tab after its first word can change. A line such as
        // "1. One" already has the form produced below and is passed over, as is ordinary text
        // that starts at the margin with a blank after its first word.
        if (start > 0 || (gap != std::string::npos && line[gap] == '\t')) {
            // With no blank after the first word the length is 0 and the label stays empty, so the
            // line is left as it is.
            const std::string label =
                line.substr(start, gap == std::string::npos ? 0 : gap - start);
            // The length is in bytes, so "xviii." with its 6 still counts while longer words do
            // not, and a bullet takes 3 bytes in UTF-8. The test for empty has to come first
            // because back() needs at least one character. A short word with a final dot counts as
            // a label wherever it came from.
            const bool isLabel = !label.empty() && label.size() <= 6 &&
                                 (label.back() == '.' || label.back() == ')' || label == "\u2022" ||
                                  label == "\u25E6" || label == "-");
            // Computed before the label test is used, so gap may still be npos here. The result is
            // also npos when only blanks follow the label.
            const std::size_t rest =
                gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", gap);
            // Rebuilds the line without its indent and with one blank after the label. For
            // "\t1.\tOne" start is 1, gap is 3 and rest is 4, which gives "1. One". An item
            // without text becomes the label alone, with no blank behind it.
            if (isLabel) line = label + (rest == std::string::npos ? "" : " " + line.substr(rest));
        }
    }
    return lines;
}

}  // namespace lks::richtext::testing
