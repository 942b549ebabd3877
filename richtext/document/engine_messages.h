#pragma once

#include <string>
#include <string_view>

namespace lks::richtext {

// Numbers of the engine's messages. Engine code loads them through EngineString, which
// adds the language offset.
enum EngineMessageId : int {
    msgFileFilterRtfHtmlText = 56501,
    msgAbortOperation = 56502,
    msgReady = 56503,
    msgReading = 56504,
    msgWriting = 56505,
    msgFormatting = 56506,
    msgFormatting2 = 56507,
    msgInitializeMemory = 56508,
    msgNoTextSelected = 56509,
    msgRich = 56510,
    msgPlain = 56511,
    msgInternalError = 56512,
    msgDeleteAllTabStops = 56513,
    msgFileFilterBmpWmf = 56518,
    msgFileFilterGraphics = 56519,
    msgFileFilterText = 56520,
    msgOnlyRtObjects = 56521,
    msgGraphicSupportMissing = 56522,
    msgDeleteObject = 56523,
    msgInsertObject = 56524,
    msgSaveChangedText = 56525,
    msgDiscardChanges = 56526,
    msgNextToolBarRecursive = 56527,
    msgWrongScreenResMode = 56528,
    msgTextNotFound = 56529,
    msgInsertpointNotDefined = 56530,
    msgPropertyNotSupported = 56531,
    msgOnlyBitmaps = 56532,
    msgCannotAppendToSelf = 56533,
    msgPaletteFull = 56534,
    msgWriterClassNotFound = 56535,
    msgReaderClassNotFound = 56536,
    msgIncorrectIoClass = 56537,
    msgModeNotSupported = 56538,
    msgUndoKindBase = 56540,  // + undo kind 1..12
    msgLeft = 56560,
    msgRight = 56561,
    msgCentered = 56562,
    msgJustified = 56563,
    msgYes = 56564,
    msgNo = 56565,
};

// The program's string table entry with this number; empty when there is none.
std::string_view ProgramString(int id);

// The message id + LanguageOffset from the program's string table.
std::string LoadEngineString(int id);
// Loads a message through the engine's replaceable loader (EngineStringLoader).
std::string EngineString(int id);
// The display name of an undo kind (1..12): message 56540 + kind + LanguageOffset.
std::string LoadUndoKindName(int kind);

}  // namespace lks::richtext
