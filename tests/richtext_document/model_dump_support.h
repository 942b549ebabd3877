#pragma once

#include <string>

#include "richtext/document/rtf_text.h"

namespace lks::richtext::testing {

// Every paragraph of a chain: properties, cell data, characters with their attributes and
// the paragraph end's attribute. Lines are joined: line breaking belongs to the layout, and
// so do the reformat mark and ParIndex, which are left out.
std::string DumpChain(const TParagraph* first);

// The whole model: the edited chain, the header and footer texts, the font table and the
// table and merge-field lists.
std::string DumpModel(const TRtRTFText& text);

// Writes every part DumpModel shows, lines as they stand, and reads it back: a snapshot
// format for tests until the RTF reader and writer stand behind the text's streams.
class ModelSnapshotSerializer final : public SnapshotSerializer {
  public:
    void Save(TRtRTFText& text, std::ostream& out) override;
    void Load(TRtRTFText& text, std::istream& in) override;
};

}  // namespace lks::richtext::testing
