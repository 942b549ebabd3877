#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "richtext/document/number_styles.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/tab_set.h"
#include "richtext/document/text_object.h"

namespace lks::richtext {

// What an undo step reports to the editor (OnUNDOKindChanged, LoadUndoKindName).
enum TRtUndoKind : uint8_t {
    ukNone = 0,
    ukChanges = 1,
    ukInput = 2,
    ukDelete = 3,
    ukAttributeModification = 4,
    ukIndentModification = 5,
    ukSpacingModification = 6,
    ukAlignmentModification = 7,
    ukTabsModification = 8,
    ukBorderModification = 9,
    ukDeletion = 10,
    ukDragAndDrop = 11,
    ukPaste = 12,
    // Object and table commands; the engine's messages give them no name.
    ukObjectInsert = 13,
    ukObjectMove = 14,
    ukObjectDelete = 15,
    ukTable = 16,
    // A redo's own undo step: recording it keeps the redo stack.
    ukRedo = 17,
};

// What an undo step saves, and so how it is undone.
enum TUndoStepKind : uint8_t {
    usParagraph = 1,      // copy of the paragraph; undone with its properties
    usParagraphText = 2,  // copy of the paragraph; only its text is put back
    usIndents = 3,
    usSpacing = 4,
    usAlignment = 5,
    usBorders = 6,
    usTabSet = 7,
    usParInserted = 8,  // undone by deleting the paragraph
    usParDeleted = 9,   // copy of a deleted paragraph and its predecessor's index
    usParLayout = 10,   // kinds 3 to 7 together
    usSnapshot = 11,    // the whole text
};

// Steps newer than this after a snapshot step are covered by it.
inline constexpr std::chrono::milliseconds kSnapshotCoverTime{500};

// The cell data of a table cell whose paragraph an undo step copied.
struct SavedCell {
    uint8_t CellWidth = 0;
    uint8_t CellLeft = 0;
    uint8_t CellLock = 0;
    int32_t TableId = 0;
    int32_t CellFormat = 0;
    std::string CellName;
    std::string CellCommand;
    TBorder OwnBorder;
    // The entry of the table list the cell's table id named, for a text whose list was
    // built anew (by a reload) since.
    bool HasTableEntry = false;
    // Which list that was: the text counts each list it builds anew.
    uint32_t TableListGeneration = 0;
    std::string TableName;
    int32_t TableLeft = 0, TableRight = 0, TableGap = 0;
};

// One recorded change. ParIndex is the paragraph's position in the text (for
// usParDeleted that of its predecessor, -1 when it had none).
struct UndoStep {
    uint8_t Kind = 0;
    uint8_t ReportedKind = ukNone;
    int32_t Group = 0;
    int32_t ParIndex = 0;
    std::unique_ptr<TParagraph> Copy;  // all text and attributes in one line
    std::optional<SavedCell> Cell;
    // The number style the copy's key named, for a text whose list was built anew since.
    std::optional<NumberStyleRec> NumberStyle;
    int16_t IndentFirst = 0;
    int16_t IndentLeft = 0;
    int16_t IndentRight = 0;
    int16_t SpaceBefore = 0;
    int16_t SpaceAfter = 0;
    int16_t LineSpacing = 0;
    TParAlign Alignment = TParAlign::paralLeft;
    TTabSet TabSet;
    uint32_t BorderFlags = 0;
    uint32_t BorderData = 0;
    std::string Snapshot;  // the whole text, for usSnapshot
    // usParDeleted: the objects anchored to the deleted paragraph (record ids), which undo
    // anchors to it again; those deleted with it are kept in Anchored until then.
    std::vector<uint16_t> AnchoredIds;
    std::vector<TTextObj> Anchored;
    // How each object of AnchoredIds is placed and named: a reload of the text numbers the
    // objects anew, and undo then finds those that stayed in the text by it.
    struct ObjectLook {
        int32_t Width = 0;
        int32_t Height = 0;
        int32_t XOffset = 0;
        int32_t YOffset = 0;
        uint8_t WrapMode = 0;
        std::string Name;
        bool operator==(const ObjectLook&) const = default;
    };
    std::vector<ObjectLook> AnchoredLooks;
    // The records of the in-line objects whose characters Copy holds: a paragraph put back
    // after the text was reloaded or the object deleted brings its objects with it.
    std::vector<TTextObj> Objects;
    // The positioned objects that the RTF of the snapshot does not carry (those anchored to
    // a page).
    std::vector<TTextObj> Positioned;
    // A snapshot of the stream-undo mode stands for the steps of the next moments too; one
    // taken for a command or a redo stands for that alone.
    bool CoversLater = false;
    platform::Clock::Ticks Time{};
    int32_t CursorParIndex = 0;
    int32_t CursorOffset = 0;  // within the paragraph
    int32_t ScrollY = 0;
};

// The whole text as it was before an undo, for redo.
struct RedoState {
    std::string Snapshot;
    std::vector<TTextObj> Positioned;
    int32_t CursorParIndex = 0;
    int32_t CursorOffset = 0;
    int32_t ScrollY = 0;
};

}  // namespace lks::richtext
