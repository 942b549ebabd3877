#pragma once

// An address table of numbered people in the data module fixture, and a rich-text engine
// with fixed metrics whose paragraphs a test reads back.

#include <cstdio>
#include <string>
#include <vector>

#include "address_module_support.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/text_input.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::reports::testing {

using addresses::testing::Row;

// "Name0000", "Name0001"...: sorts as it counts.
inline std::string NameOf(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "Name%04d", i);
    return text;
}

// Record i: FIRST "Pat<i>", LAST NameOf(i), a street, city, state and ZIP; every third has no
// phone number at all, every tenth is tagged.
inline Row PersonRow(int i) {
    Row row{{"FIRST", "Pat" + std::to_string(i)},
            {"LAST", NameOf(i)},
            {"ADDRESS1", std::to_string(100 + i) + " Main St"},
            {"CITY", "Springfield"},
            {"STATE", "IL"},
            {"ZIP", "62701"},
            {"ORG", "Org" + std::to_string(i % 7)}};
    if (i % 3 != 0) row["PHONE1"] = "555-" + std::to_string(1000 + i);
    if (i % 10 == 0) row["TAG"] = "T";
    return row;
}

inline std::vector<Row> People(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) rows.push_back(PersonRow(i));
    return rows;
}

// A text engine laid out in twips with fixed metrics.
class ReportEngine {
  public:
    ReportEngine() {
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(richtext::TRtScreenResMode::rm1440);
        text.Clear();
    }
    // Paragraph texts in order, cells included.
    std::vector<std::string> Paragraphs() const {
        std::vector<std::string> out;
        for (const richtext::TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
            std::u16string chars;
            for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                chars += l->Text();
            std::string narrow;
            for (char16_t c : chars) narrow += static_cast<char>(c);
            out.push_back(narrow);
        }
        return out;
    }
    std::vector<const richtext::TParagraph*> ParagraphRecords() const {
        std::vector<const richtext::TParagraph*> out;
        for (const richtext::TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
            out.push_back(p);
        return out;
    }

    platform::FixedFontMetrics metrics;
    richtext::TRtRTFTextInput text;
};

}  // namespace lks::reports::testing
