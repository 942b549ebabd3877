/*
 * Passes both directions of a snapshot straight to the text's own stream methods, adding nothing
 * around them.
 */
#include "richtext/document/snapshot_serializer.h"

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

void RtfSnapshotSerializer::Save(TRtRTFText& text, std::ostream& out) {
    text.SaveToStream(out);
}

void RtfSnapshotSerializer::Load(TRtRTFText& text, std::istream& in) {
    text.LoadFromStream(in);
}

}  // namespace lks::richtext
