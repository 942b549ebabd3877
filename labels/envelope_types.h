#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "labels/envelope_type.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::labels {

// How the envelope enters the printer, 0 to 11.
inline constexpr int kFeedMethods = 12;

// The envelope-type file of a unit system: the configuration folder (ending in "/") followed
// by "ENVUS.CFG" or, in metric mode, "ENVMET.CFG".
std::string EnvelopeTypeFileName(std::string_view configDir, bool metricMode);

// The name the feed-method form shows for a feed.
std::string_view FeedMethodName(int feed);
// Where the feed puts the envelope on the printed sheet, in words.
std::string_view FeedMethodPlacement(int feed);

// The paper an envelope is printed on: a letter sheet that the feed lays the envelope on, the
// paper of the printer's stored envelope settings (feed 11), or a sheet of the envelope's own
// size (no feed chosen, and the printer's envelope modes).
enum class EnvelopePaper { LetterSheet, PrinterSettings, EnvelopeSize };
EnvelopePaper EnvelopePaperForFeed(int feed);

// The parts of the defaults, also used alone by the envelope editors.
// Sizes of all four envelopes by unit system.
void ResetEnvelopeSizes(std::array<EnvelopeTypeRecord, 4>& slots, bool metricMode);
// Orientation, block positions and logo box from the record's own width and height.
void ResetEnvelopeGeometry(EnvelopeTypeRecord& record);
// Bold black "ARIAL" for the return, address and note blocks at these point sizes.
void ResetEnvelopeFonts(EnvelopeTypeRecord& record, int returnSize, int addressSize, int noteSize);
// Logo, return address and bar code on; the reserved texts empty.
void ResetEnvelopeFlags(EnvelopeTypeRecord& record);

// A copy of the record with orientation and page origin set from the feed method.
EnvelopeTypeRecord SelectEnvelopeForPrinting(const EnvelopeTypeRecord& record, int feedMethod);

// The four stored envelope types of the current unit system (envelopes 1 to 4) and their
// file, ENVUS.CFG or ENVMET.CFG: four records, no header.
class EnvelopeTypes {
  public:
    explicit EnvelopeTypes(platform::Dialogs& dialogs) : dialogs_(dialogs) {}

    // Envelope 1 to 4.
    EnvelopeTypeRecord& Slot(int number) { return slots_.at(number - 1); }
    const EnvelopeTypeRecord& Slot(int number) const { return slots_.at(number - 1); }

    // Fills the slots from the file. A file that cannot be opened is reported ("Can't open ")
    // and leaves the slots alone; a damaged file ("Error reading envelope data File") or one
    // whose records are not usable gives the defaults, in memory only: the file is kept.
    void LoadEnvelopeTypes(const std::string& fileName, bool metricMode);
    // Rewrites the file with the four slots, in one step. A file whose load gave the defaults is
    // first moved aside to its name + ".bad" (".bad1"...), not written over. A slot left as
    // this object last read or wrote it takes what the file holds now, so that an envelope
    // another program (a second session) changed in the meantime is kept.
    void SaveEnvelopeTypes(const std::string& fileName);
    // The defaults for all four slots, in memory.
    void ResetEnvelopeTypes(bool metricMode);

  private:
    void TakeSlotsChangedOnDisk(const std::string& fileName);

    platform::Dialogs& dialogs_;
    std::array<EnvelopeTypeRecord, 4> slots_{};
    std::string unloadedFile_;  // the file the last load found but replaced by the defaults
    // The slots as this object last read or wrote them, and the file.
    struct KnownFile {
        std::string name;
        std::array<EnvelopeTypeRecord, 4> records;
    };
    std::optional<KnownFile> known_;
};

}  // namespace lks::labels
