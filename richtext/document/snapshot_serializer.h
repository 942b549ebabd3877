#pragma once

#include <istream>
#include <ostream>

namespace lks::richtext {

class TRtRTFText;

// Writes a whole text into a snapshot stream and reads it back, for undo snapshots and
// redo states. Load receives a text that has just been cleared with its page setup kept.
class SnapshotSerializer {
  public:
    virtual ~SnapshotSerializer() = default;
    virtual void Save(TRtRTFText& text, std::ostream& out) = 0;
    virtual void Load(TRtRTFText& text, std::istream& in) = 0;
};

// Snapshots through the text's own stream operations: the RTF writer and reader of the
// input/output layer.
class RtfSnapshotSerializer final : public SnapshotSerializer {
  public:
    void Save(TRtRTFText& text, std::ostream& out) override;
    void Load(TRtRTFText& text, std::istream& in) override;
};

}  // namespace lks::richtext
