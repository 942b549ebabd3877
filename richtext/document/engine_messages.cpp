/*
 * Finds the engine's texts by number in a table built into the program, after adding an offset for
 * the language. EngineString asks the engine's loader when one is set and otherwise reads the
 * table. A number without an entry gives an empty string and raises no error, so a caller who
 * needs the text has to check for that.
 */
#include "richtext/document/engine_messages.h"

#include <map>

#include "richtext/document/engine_state.h"

namespace lks::richtext {
namespace {

// Built on first use and kept until the program ends. The views point at string literals, so a
// view handed out by ProgramString stays valid.
const std::map<int, std::string_view>& Table() {
    static const std::map<int, std::string_view> table = {
        {56501,
         "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
         "(*.txt)|*.TXT|All files (*.*)|*.*"},
        {56502, "Do you want to abort operation?"},
        {56503, "Ready"},
        {56504, "reading ..."},
        {56505, "writing ..."},
        {56506, "formatting ..."},
        {56507, "formatting ..."},
        {56508, "initialize memory"},
        {56509, "no text selected"},
        {56510, "RICH"},
        {56511, "PLAIN"},
        {56512, "Internal Error"},
        {56513, "Delete all tab stops?"},
        {56518, "Graphic Files (*.BMP,*.WMF)|*.BMP;*.WMF"},
        {56519, "Graphic Files (*.BMP,*.WMF,*.JPG,*.GIF)|*.BMP;*.WMF;*.JPG;*.GIF"},
        {56520, "Textfiles (*.TXT)|*.TXT"},
        {56521, "Cannot use other objects than of type TRtObject."},
        {56522, "Graphic support was not linked. Please include unit RtEmOBJ to project."},
        {56523, "Delete the object"},
        {56524, "Insert new object"},
        {56525, "Save changed text?"},
        {56526, "Discard changes?"},
        {56527, "property NextToolBar was used recursively"},
        {56528, "Wrong ScreenResMode in object "},
        {56529, "Text not found"},
        {56530, "Insertpoint not defined. Provide tag or fieldname"},
        {56531, "This property is not yet supported"},
        {56532, "Please use only bitmaps"},
        {56533, "cannot append text to <self>"},
        {56534, "All colors in palette in use"},
        {56535, "Text-Writer class not found "},
        {56536, "Text-Reader class not found "},
        {56537, "Incorrect IO Class :"},
        {56538, "Mode not supported"},
        {56541, "Changes"},
        {56542, "Input"},
        {56543, "Delete"},
        {56544, "Attribute Modification"},
        {56545, "Indent Modification"},
        {56546, "Spacing Modification"},
        {56547, "Alignment Modification"},
        {56548, "Tabs Modification"},
        {56549, "Border Modification"},
        {56550, "Deletion"},
        {56551, "Drag and Drop"},
        {56552, "Paste"},
        {56560, "Left"},
        {56561, "Right"},
        {56562, "Centered"},
        {56563, "Justified"},
        {56564, "Yes"},
        {56565, "No"},
    };
    return table;
}

}  // namespace

std::string_view ProgramString(int id) {
    const auto& table = Table();
    const auto it = table.find(id);
    return it == table.end() ? std::string_view() : it->second;
}

std::string LoadEngineString(int id) {
    // A nonzero offset needs entries at the shifted numbers. With an offset of 100, msgReady
    // (56503) is looked up as 56603, which has no entry, and the result is empty.
    return std::string(ProgramString(id + Engine().LanguageOffset()));
}

std::string EngineString(int id) {
    const auto& loader = Engine().EngineStringLoader();
    // A custom loader receives the plain id without the language offset, so choosing the language
    // is its own task.
    return loader ? loader(id) : LoadEngineString(id);
}

std::string LoadUndoKindName(int kind) {
    // With offset 0, kind 1 gives 56541, "Changes", and kind 12 gives 56552, "Paste"; kind 0 has
    // no entry and gives an empty name. Unlike EngineString, this does not ask the replaceable
    // loader.
    return std::string(ProgramString(msgUndoKindBase + kind + Engine().LanguageOffset()));
}

}  // namespace lks::richtext
