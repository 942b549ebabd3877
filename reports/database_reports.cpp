/*
 * Builds reports from the address table by moving its current record and reading fields from
 * wherever it stands. The phone list, the address list and the all-records report go to the first
 * address and step until Eof, with a walk scope held for the length of the loop. RecordSection
 * does not move the table: it prints the current record, so AllRecords positions the table before
 * each call and CurrentRecord takes the record as it finds it. Output is appended to the report
 * text passed to the constructor.
 */
#include "reports/database_reports.h"

#include <algorithm>
#include <array>

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "addresses/table_walk_scope.h"
#include "richtext/document/paragraph.h"
#include "tabledb/table.h"

namespace lks::reports {

namespace {

using richtext::TParAlign;

constexpr int32_t kListTab = 4320;
constexpr int32_t kFieldTab = 1800;
constexpr int kAddressLines = 6;
constexpr std::size_t kNoteChars = 420;
constexpr uint16_t kTopAndBottom =
    richtext::kBorderPresent | richtext::kBorderTop | richtext::kBorderBottom;        // 13
constexpr uint16_t kBottomRule = richtext::kBorderPresent | richtext::kBorderBottom;  // 9
constexpr uint8_t kRuleWidth = 40;
constexpr uint8_t kTitleShading = 2 * 16;

ParagraphLook Centred() {
    return {.Alignment = TParAlign::paralCenter,
            .IndentFirst = 100,
            .IndentLeft = 100,
            .IndentRight = 100};
}

ParagraphLook FieldLine() {
    ParagraphLook look = Centred();
    look.Alignment = TParAlign::paralLeft;
    look.TabStop = kFieldTab;
    return look;
}

// Line i of two side-by-side addresses: the left one's, a tab and the right one's.
std::string PairedLine(const std::vector<std::string>& a, const std::vector<std::string>& b,
                       std::size_t i) {
    // When the left address is shorter, the text starts with the tab, so the right one stays in
    // its column: with 2 lines on the left and 3 on the right, i = 2 gives a tab and b[2]. Past
    // the end of both the result is empty.
    std::string line = i < a.size() ? a[i] : std::string();
    if (i < b.size()) line += "\t" + b[i];
    return line;
}

}  // namespace

std::string NoteText(std::string_view note, NoteOption option) {
    switch (option) {
        case NoteOption::DontPrint:
            return {};
        case NoteOption::FirstParagraph:
            // The paragraph ends at the first carriage return; without one, find gives npos and
            // substr returns the whole note. "Call back\r\nMonday" gives "Call back".
            return std::string(note.substr(0, note.find('\r')));
        case NoteOption::First420Characters:
            return addresses::FirstChars(note, kNoteChars);
        case NoteOption::EntireNote:
            break;
    }
    return std::string(note);
}

std::string BuildWholeName(std::string_view first, std::string_view init, std::string_view last) {
    std::string name(first);
    // The initial brings a space on both sides, so a missing one leaves a single space: Ann, B and
    // Lee give "Ann B Lee", and without the B "Ann Lee".
    name += init.empty() ? " " : " " + std::string(init) + " ";
    name += last;
    return name;
}

DatabaseReports::DatabaseReports(addresses::TDBIDM& module, ReportText& out,
                                 ReportProgress progress)
    : module_(module), out_(out), progress_(std::move(progress)) {}

int DatabaseReports::PhoneList(bool phoneNumbersOnly) {
    addresses::tAddDbi& dbi = module_.AddDbi();
    tabledb::TLksTable& table = module_.tblAddress();
    const std::array<ReportCell, 6> header{{{"LAST NAME", 56},
                                            {"", 10},
                                            {"ORG", 40},
                                            {"PHONE# 1", 41},
                                            {"PHONE# 2", 40},
                                            {"FAX", 44}}};
    out_.AddRow(header, true, BoldRule::AlwaysBold);
    // The scope object lives until the method returns, so it is in place before the first move and
    // covers the whole loop.
    const addresses::TableWalkScope walk(module_);
    const int total = table.RecordCount();
    int done = 0, rows = 0;
    // Copying the heading keeps the column widths; each pass replaces the six texts.
    std::array<ReportCell, 6> cells = header;
    for (dbi.FirstAddress(); !table.Eof(); dbi.NextAddress()) {
        progress_.Pump();
        cells[0].Text = dbi.GetFieldText("LAST");
        cells[1].Text = addresses::FirstChars(dbi.GetFieldText("FIRST"), 1);
        cells[2].Text = dbi.GetFieldText("ORG");
        cells[3].Text = dbi.GetFieldText("PHONE1");
        cells[4].Text = dbi.GetFieldText("PHONE2");
        cells[5].Text = dbi.GetFieldText("FAX");
        const bool hasNumber =
            !cells[3].Text.empty() || !cells[4].Text.empty() || !cells[5].Text.empty();
        if (!phoneNumbersOnly || hasNumber) {
            out_.AddRow(cells, false, BoldRule::KeepAndFont);
            ++rows;
        }
        progress_.Count(++done, total);
    }
    progress_.Say("Please Wait...");
    return rows;
}

int DatabaseReports::AddressList() {
    addresses::tAddDbi& dbi = module_.AddDbi();
    tabledb::TLksTable& table = module_.tblAddress();
    ParagraphLook title = Centred();
    title.TabStop = kListTab;
    title.Shading = kTitleShading;
    out_.AddParagraph("Address List", title);
    out_.AddParagraph("", Centred());
    const addresses::TableWalkScope walk(module_);
    const int total = table.RecordCount();
    int done = 0;
    dbi.FirstAddress();
    while (!table.Eof()) {
        progress_.Pump();
        // The left address must be read before the step below, because the lines come from the
        // current record.
        const std::vector<std::string> a = dbi.GetAddressLines();
        std::vector<std::string> b;
        dbi.NextAddress();
        int taken = 1;
        // After an odd last record the step reaches Eof, the right column stays empty and the pass
        // counts one. Three records give passes of 2 and 1.
        if (!table.Eof()) {
            b = dbi.GetAddressLines();
            taken = 2;
        }
        ParagraphLook line{.SpaceBefore = 50, .SpaceAfter = 50, .TabStop = kListTab};
        for (int i = 0; i < kAddressLines; ++i) {
            const std::string text = PairedLine(a, b, static_cast<std::size_t>(i));
            // Written even when blank, since this line carries the borders that open the pair.
            if (i == 0) {
                ParagraphLook first = line;
                first.BorderFlags = kTopAndBottom | kBorderGroupEnd;
                first.BorderWidth = kRuleWidth;
                out_.AddParagraph(text, first);
            } else if (!text.empty()) {
                out_.AddParagraph(text, line);
            }
        }
        ParagraphLook rule = line;
        rule.BorderFlags = kBottomRule | kBorderGroupEnd;
        rule.BorderWidth = kRuleWidth;
        out_.AddParagraph("", rule);
        out_.AddParagraph("", line);
        done += taken;
        progress_.Count(done, total);
        // The table still stands on the right-hand record, so one more step starts the next pair.
        // After a last record without a partner it is already at Eof and no step is needed.
        if (!table.Eof()) dbi.NextAddress();
    }
    progress_.Say("Processing...");
    return done;
}

void DatabaseReports::RecordSection(const RecordReportOptions& options,
                                    std::span<const std::string> chosen) {
    addresses::tAddDbi& dbi = module_.AddDbi();
    std::string title = "Record for ";
    // For a record without address lines the title ends after "Record for ".
    if (!dbi.GetAddressLines().empty())
        title += BuildWholeName(dbi.GetFieldText("FIRST"), dbi.GetFieldText("INIT"),
                                dbi.GetFieldText("LAST"));
    out_.AddParagraph(title, Centred());
    const addresses::TFldObj* names = module_.FieldNames();
    // Fields come out in the order of the field-name list, not in that of `chosen`. A null list
    // skips the loop and leaves just the title and the closing rule.
    for (int i = 0; names != nullptr && i < names->FieldCount(); ++i) {
        const addresses::FieldNameEntry& entry = names->Entry(i);
        if (std::find(chosen.begin(), chosen.end(), entry.DisplayName) == chosen.end()) continue;
        std::string value = dbi.GetFieldText(entry.FieldName);
        // The note option is applied before the empty test, so a note cut to nothing is handled
        // like any other blank field.
        if (entry.FieldName == "NOTE") value = NoteText(value, options.Note);
        if (value.empty() && !options.PrintBlankLines) continue;
        out_.AddParagraph(entry.DisplayName + "\t" + value, FieldLine());
    }
    ParagraphLook rule = FieldLine();
    rule.BorderFlags = kBottomRule | kBorderGroupEnd;
    rule.BorderWidth = kRuleWidth;
    out_.AddParagraph("", rule);
    out_.AddParagraph("", FieldLine());
}

void DatabaseReports::CurrentRecord(const RecordReportOptions& options,
                                    std::span<const std::string> chosen) {
    out_.SetMargins(720, 720, 720, 720);
    RecordSection(options, chosen);
}

int DatabaseReports::AllRecords(const RecordReportOptions& options,
                                std::span<const std::string> chosen) {
    addresses::tAddDbi& dbi = module_.AddDbi();
    tabledb::TLksTable& table = module_.tblAddress();
    const addresses::TableWalkScope walk(module_);
    const int total = table.RecordCount();
    int counted = 0;
    for (dbi.FirstAddress(); !table.Eof(); dbi.NextAddress()) {
        // The loop's NextAddress still runs after continue, so the walk moves on past an untagged
        // record without counting it.
        if (options.TaggedOnly && dbi.GetFieldText("TAG") != addresses::kTagged) continue;
        progress_.Pump();
        ++counted;
        RecordSection(options, chosen);
        // The count covers reported records, not table positions, so skipped records do not
        // disturb the pairing: breaks follow the 2nd, 4th and 6th section.
        if (options.TwoPerPage && counted % 2 == 0)
            out_.BreakPageBeforeNext();
        else
            out_.AddParagraph("", FieldLine());
        progress_.Count(counted, total);
    }
    return counted;
}

}  // namespace lks::reports
