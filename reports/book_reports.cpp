/*
 * Builds the address-book reports by reading entries by index and appending rows or paragraphs to
 * the output, while the progress object is pumped and told the count. The phone list is a table of
 * rows; the address list sets two entries side by side by means of a tab. The single-record and
 * all-data reports both go through one block builder and differ in margins, in which entries they
 * take and in what follows a block.
 */
#include "reports/book_reports.h"

#include <algorithm>
#include <array>
#include <vector>

#include "addresses/address_book.h"
#include "richtext/document/paragraph.h"

namespace lks::reports {

namespace {

using richtext::TParAlign;

constexpr int32_t kListTab = 4320;
constexpr int32_t kFieldTab = 1800;
// The two-column list leaves out lines past the sixth, whereas a record block asks for eight.
constexpr std::size_t kAddressLines = 6;
constexpr int kBlockLines = 8;
constexpr uint8_t kRuleWidth = 40;
constexpr uint16_t kTopAndBottom =
    richtext::kBorderPresent | richtext::kBorderTop | richtext::kBorderBottom | kBorderGroupEnd;
constexpr uint16_t kBottomRule =
    richtext::kBorderPresent | richtext::kBorderBottom | kBorderGroupEnd;

// Extra fields of a book entry.
constexpr int kPhone = 0;
constexpr int kFax = 1;
constexpr int kEmail = 2;
constexpr int kPhone2 = 3;
constexpr int kComments = 4;

ParagraphLook Centred() {
    return {.Alignment = TParAlign::paralCenter,
            .IndentFirst = 100,
            .IndentLeft = 100,
            .IndentRight = 100};
}

ParagraphLook BlockLine() {
    ParagraphLook look = Centred();
    look.Alignment = TParAlign::paralLeft;
    look.TabStop = kFieldTab;
    return look;
}

}  // namespace

int RecordsPerPage(int fontPoints) {
    if (fontPoints < 9) return 4;
    if (fontPoints < 12) return 3;
    return 2;
}

BookReports::BookReports(const addresses::TBookList& book, ReportText& out, ReportProgress progress)
    : book_(book), out_(out), progress_(std::move(progress)) {}

int BookReports::PhoneList(bool phoneNumbersOnly) {
    std::array<ReportCell, 5> cells{
        {{"DESCRIPTION", 56}, {"PHONE #1", 40}, {"PHONE# 2", 41}, {"FAX", 40}, {"EMAIL", 44}}};
    out_.AddRow(cells, true, BoldRule::AlwaysBold);
    const int count = book_.Count();
    int rows = 0;
    for (int i = 0; i < count; ++i) {
        progress_.Pump();
        // Only the texts change; the column widths set with the heading carry over to each row.
        // The extra-field numbers do not follow the column order: PHONE# 2 is field 3 and FAX is
        // field 1.
        cells[0].Text = book_.GetDescription(i);
        cells[1].Text = book_.GetExtraField(i, kPhone);
        cells[2].Text = book_.GetExtraField(i, kPhone2);
        cells[3].Text = book_.GetExtraField(i, kFax);
        cells[4].Text = book_.GetExtraField(i, kEmail);
        const bool any = !cells[1].Text.empty() || !cells[2].Text.empty() ||
                         !cells[3].Text.empty() || !cells[4].Text.empty();
        if (!phoneNumbersOnly || any) {
            out_.AddRow(cells, false, BoldRule::KeepAndFont);
            ++rows;
        }
        progress_.Count(i + 1, count);
    }
    progress_.Say("Please Wait...");
    return rows;
}

int BookReports::AddressList() {
    ParagraphLook title = Centred();
    title.TabStop = kListTab;
    title.Shading = 2 * 16;
    out_.AddParagraph("Address List", title);
    out_.AddParagraph("", Centred());
    const int count = book_.Count();
    for (int left = 0; left < count; left += 2) {
        progress_.Pump();
        const std::vector<std::string> a = book_.GetLines(left);
        // With an odd count the last entry has no partner, and the empty list avoids asking for an
        // index past the end. With 5 entries the passes start at 0, 2 and 4.
        const std::vector<std::string> b =
            left + 1 < count ? book_.GetLines(left + 1) : std::vector<std::string>{};
        ParagraphLook line{.SpaceBefore = 50, .SpaceAfter = 50, .TabStop = kListTab};
        for (std::size_t k = 0; k < kAddressLines; ++k) {
            std::string text = k < a.size() ? a[k] : std::string();
            if (k < b.size()) text += "\t" + b[k];
            // The first line is written even when empty because it carries the borders that open
            // the pair; later lines are skipped when the joined text is empty.
            if (k == 0) {
                ParagraphLook first = line;
                first.BorderFlags = kTopAndBottom;
                first.BorderWidth = kRuleWidth;
                out_.AddParagraph(text, first);
            } else if (!text.empty()) {
                out_.AddParagraph(text, line);
            }
        }
        ParagraphLook rule = line;
        rule.BorderFlags = kBottomRule;
        rule.BorderWidth = kRuleWidth;
        out_.AddParagraph("", rule);
        out_.AddParagraph("", line);
        // Capped at the count, so a book of 5 ends on 5 of 5 rather than 6 of 5.
        progress_.Count(std::min(left + 2, count), count);
    }
    progress_.Say("Processing...");
    return count;
}

void BookReports::RecordBlock(int index, bool printBlankLines) {
    if (index < 0 || index >= book_.Count()) return;
    out_.AddParagraph("Record for:  " + book_.GetDescription(index), Centred());
    out_.AddParagraph("", Centred());
    // Drops a field only when it is empty and blank lines are not wanted. The tab that ends each
    // label moves the value to the tab stop of the block.
    const auto add = [&](const std::string& label, const std::string& value) {
        if (value.empty() && !printBlankLines) return;
        out_.AddParagraph(label + value, BlockLine());
    };
    for (int line = 1; line <= kBlockLines; ++line)
        add("Line# " + std::to_string(line) + ":\t", book_.GetLine(index, line - 1));
    add("Phone:\t", book_.GetExtraField(index, kPhone));
    add("Phone# 2:\t", book_.GetExtraField(index, kPhone2));
    add("Fax:\t", book_.GetExtraField(index, kFax));
    add("Email:\t", book_.GetExtraField(index, kEmail));
    add("Comments:\t", book_.GetExtraField(index, kComments));
    ParagraphLook rule = BlockLine();
    rule.BorderFlags = kBottomRule;
    rule.BorderWidth = kRuleWidth;
    out_.AddParagraph("", rule);
}

void BookReports::CurrentRecord(int index, bool printBlankLines) {
    // Tested here as well as in RecordBlock, so that an index outside the book leaves the margins
    // alone too.
    if (index < 0 || index >= book_.Count()) return;
    out_.SetMargins(720, 720, 720, 720);
    RecordBlock(index, printBlankLines);
}

int BookReports::AllData(bool taggedOnly, BookPageBreaks breaks, int fontPoints,
                         bool printBlankLines) {
    out_.SetMargins(1440, 1440, 720, 720);
    const int perPage = RecordsPerPage(fontPoints);
    const int count = book_.Count();
    int reported = 0;
    for (int i = 0; i < count; ++i) {
        progress_.Pump();
        if (taggedOnly && book_.GetTag(i) == 0) continue;
        RecordBlock(i, printBlankLines);
        ++reported;
        // Only Continuous turns the break by position off; None and AvoidSplitting act alike here.
        // With 3 entries to a page and no tag filter, breaks follow entries 3, 6 and 9.
        const bool pageBreak = breaks == BookPageBreaks::SeparatePages ||
                               (breaks != BookPageBreaks::Continuous && (i + 1) % perPage == 0);
        // A page break takes the place of the blank line that otherwise separates two blocks.
        if (pageBreak)
            out_.BreakPageBeforeNext();
        else
            out_.AddParagraph("", BlockLine());
        progress_.Say(std::to_string(i + 1) + " of " + std::to_string(count) + " Records...");
    }
    return reported;
}

}  // namespace lks::reports
