#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "labels/label_kind.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::labels {

// Label kinds 0 to 7 are the stored sheets, 8 to 13 the built-in mini sheets.
inline constexpr int kLabelKinds = 14;
inline constexpr int kStoredLabelKinds = 8;
inline constexpr int kFirstMiniKind = 8;
// The kind printed on the sheet turned to landscape.
inline constexpr int kTurnedSheetKind = 7;

// The slot of the kind table that holds a kind: kinds 6 and 7 trade places, every other kind
// lives in the slot of its own number.
int GetKindSlot(int kind);
bool IsMiniKind(int kind);

// The label-kind file of a unit system: the configuration folder (ending in "/") followed by
// "LABUSA.CFG" or, in metric mode, "LABMETR.CFG".
std::string LabelKindFileName(std::string_view configDir, bool metricMode);

// The table of the 14 label kinds of a run and their file (LABUSA.CFG or LABMETR.CFG): eight
// records of 716 bytes, no header, file record i holding slot i except that records 4 and 5
// hold slots 5 and 4. The mini-sheet slots 8 to 13 are built in and never stored.
class LabelKindTable {
  public:
    explicit LabelKindTable(platform::Dialogs& dialogs);

    // The file and unit system the next load reads; clears the loaded flag (the main window's
    // unit setting).
    void SetLabelKindFile(std::string fileName, bool metricMode);
    // The file and unit system in force, asked again before every load and save, so that every
    // window that loads the kinds reads and writes the file of the current unit setting.
    struct KindFile {
        std::string fileName;
        bool metricMode = false;
    };
    void FollowLabelKindFile(std::function<KindFile()> current);
    const std::string& LabelKindFileName() const { return fileName_; }
    bool MetricMode() const { return metric_; }
    bool LabelKindsLoaded() const { return loaded_; }
    void ClearLoaded() { loaded_ = false; }

    // Fills the table once: the defaults of the unit system, then the file's records when the
    // file exists, then the mini sheets.
    void EnsureLabelKindsLoaded();
    // Reads the file over the stored slots. A file that cannot be opened leaves the table as it
    // is. A short or damaged file keeps every whole record whose sheet can be laid out, leaves
    // the other slots as they were, says so, and is not written.
    void LoadLabelKinds();
    // Rewrites the file with the eight stored slots in one step. A slot left as this table
    // last read or wrote it takes what the file holds now, so that a sheet another program (a
    // second session) changed in the meantime is kept. False (after the message
    // "can't make " or "Can't write to " with the file name) when that failed. A table that
    // was never loaded, or was loaded for another unit system, writes nothing and says so:
    // its slots would overwrite the user's sheets with defaults.
    bool SaveLabelKinds();

    // The defaults of the unit system for the stored slots, and the built-in mini sheets.
    void ResetLabelKinds();
    void ResetMiniLabelKinds();
    // A slot's columns, rows, margins, label size and gaps from its defaults.
    void ResetKindGeometry(int slot);
    // A slot's text blocks, logo box and file, switches and return-address key from its
    // defaults; the bar code's y is measured from the slot's current label height.
    void ResetKindTextBlocks(int slot);

    LabelKindRecord& Slot(int slot) { return slots_.at(static_cast<std::size_t>(slot)); }
    const LabelKindRecord& Slot(int slot) const {
        return slots_.at(static_cast<std::size_t>(slot));
    }
    LabelKindRecord& Kind(int kind) { return Slot(GetKindSlot(kind)); }
    const LabelKindRecord& Kind(int kind) const { return Slot(GetKindSlot(kind)); }

  private:
    // Takes the followed file when it differs from the one in force.
    void FollowFile();
    // The eight stored slots in file order, as the file holds them.
    std::array<LabelKindRecord::Bytes, kStoredLabelKinds> StoredRecords() const;
    void TakeKindsChangedOnDisk();

    platform::Dialogs& dialogs_;
    std::function<KindFile()> follow_;
    std::array<LabelKindRecord, kLabelKinds> slots_{};
    std::string fileName_;
    bool metric_ = false;
    bool loaded_ = false;
    // The stored slots as this table last read or wrote them, and the file.
    struct KnownFile {
        std::string name;
        std::array<LabelKindRecord::Bytes, kStoredLabelKinds> records;
    };
    std::optional<KnownFile> known_;
};

}  // namespace lks::labels
