/*
 * Holds two constant tables for the built-in tool commands: one ties an icon name to a command
 * group and number, the other gives the default hint texts. Callers receive views of the tables or
 * a pointer into them, and nothing is copied or changed at run time. The tables are not linked by
 * index, only by the name after "RTI_".
 */
#include "richtext/editor/tool_icons.h"

#include <array>

#include "richtext/editor/tool_control.h"

namespace lks::richtext {

namespace {

// Each pair of group and number occurs once, which is what lets FindToolIcon stop at its first
// match. Rows within a group do not follow their numbers, so a number cannot serve as an index.
// The array size must be kept in step with the rows: too many fail to compile, while too few leave
// empty entries with group 0 and number 0 at the end.
constexpr std::array<ToolIcon, 69> kIcons = {{
    {"RTI_NORMAL", kToolStyle, 1},       {"RTI_BOLD", kToolStyle, 2},
    {"RTI_ITALIC", kToolStyle, 3},       {"RTI_UNDER", kToolStyle, 4},
    {"RTI_SUPER", kToolStyle, 7},        {"RTI_SUB", kToolStyle, 8},
    {"RTI_STRIKEOUT", kToolStyle, 6},    {"RTI_HYPERLINK", kToolStyle, 5},
    {"RTI_HIDDEN", kToolStyle, 9},       {"RTI_PROTECTED", kToolStyle, 11},
    {"RTI_RTFCODE", kToolStyle, 10},     {"RTI_LEFT", kToolAlign, 1},
    {"RTI_CENTER", kToolAlign, 4},       {"RTI_JUSTIFIED", kToolAlign, 3},
    {"RTI_RIGHT", kToolAlign, 2},        {"RTI_New", kToolFile, 2},
    {"RTI_OPEN", kToolFile, 3},          {"RTI_SAVE", kToolFile, 4},
    {"RTI_CLOSE", kToolFile, 5},         {"RTI_EXIT", kToolFile, 1},
    {"RTI_FITWIDTH", kToolView, 3},      {"RTI_FITHEIGHT", kToolView, 4},
    {"RTI_ZOOMOUT", kToolView, 6},       {"RTI_ZOOMIN", kToolView, 5},
    {"RTI_PRIORPAGE", kToolView, 8},     {"RTI_NEXTPAGE", kToolView, 7},
    {"RTI_PRINT", kToolView, 1},         {"RTI_PRINTSETUP", kToolView, 2},
    {"RTI_TOSTART", kToolDatabase, 7},   {"RTI_PREV", kToolDatabase, 2},
    {"RTI_NEXT", kToolDatabase, 1},      {"RTI_TOEND", kToolDatabase, 8},
    {"RTI_ADD", kToolDatabase, 3},       {"RTI_DEL", kToolDatabase, 4},
    {"RTI_EDIT", kToolDatabase, 5},      {"RTI_CANCEL", kToolDatabase, 6},
    {"RTI_POST", kToolDatabase, 9},      {"RTI_UNDO", kToolEdit, 9},
    {"RTI_SelAll", kToolEdit, 4},        {"RTI_HideSel", kToolEdit, 5},
    {"RTI_CUT", kToolEdit, 2},           {"RTI_COPY", kToolEdit, 1},
    {"RTI_PASTE", kToolEdit, 3},         {"RTI_FIND", kToolEdit, 6},
    {"RTI_REPLACE", kToolEdit, 7},       {"RTI_SPELL", kToolEdit, 8},
    {"RTI_CREATETABLE", kToolTable, 1},  {"RTI_SELROW", kToolTable, 7},
    {"RTI_INSROW", kToolTable, 8},       {"RTI_DELROW", kToolTable, 9},
    {"RTI_INSCOL", kToolTable, 11},      {"RTI_DELCOL", kToolTable, 10},
    {"RTI_SELCOL", kToolTable, 12},      {"RTI_SPLITCELL", kToolTable, 13},
    {"RTI_COMBINECELL", kToolTable, 14}, {"RTI_BOFF", kToolTable, 2},
    {"RTI_BON", kToolTable, 15},         {"RTI_BINNER", kToolTable, 16},
    {"RTI_BOUTER", kToolTable, 17},      {"RTI_BLEFT", kToolTable, 3},
    {"RTI_BRIGHT", kToolTable, 6},       {"RTI_BTOP", kToolTable, 4},
    {"RTI_BBOTTOM", kToolTable, 5},      {"RTI_BULLETS", kToolOutline, 1},
    {"RTI_NUMBERS", kToolOutline, 2},    {"RTI_INCINDENT", kToolOutline, 3},
    {"RTI_DECINDENT", kToolOutline, 4},  {"RTI_PARPROTECT", kToolParagraph, 1},
    {"RTI_PARKEEP", kToolParagraph, 2},
}};

// The key runs up to the "=", which occurs once in each line, and the rest is the text shown. Keys
// differ in case from the icon names, as in "RTI_Bold" and "RTI_BOLD", so an exact comparison
// would not match that pair. The first six lines belong to selections that have no icon, and the
// icon RTI_PROTECTED has no line here. A line added or removed needs the array size changed as
// well.
constexpr std::array<std::string_view, 74> kHints = {
    "RTI_FontSelection=Character font",
    "RTI_FontSizeSelection=Character size",
    "RTI_FontColorSelection=Character color",
    "RTI_FontBKColorSelection=Character background color",
    "RTI_ParColorSelection=Paragraph color",
    "RTI_ParStyleSelection=Paragraph style",
    "RTI_Normal=Normal",
    "RTI_Bold=Bold",
    "RTI_Italic=Italic",
    "RTI_Under=Underline",
    "RTI_Hyperlink=Hyperlink",
    "RTI_StrikeOut=Strike out",
    "RTI_Sub=Subscript",
    "RTI_Super=Superscript",
    "RTI_Hidden=Hidden Text",
    "RTI_RTFCode=Embedded RTF Code",
    "RTI_Left=Left aligned",
    "RTI_Right=Right aligned",
    "RTI_Justified=Justified Text",
    "RTI_Center=Centered Text",
    "RTI_Copy=Copy to clipboard",
    "RTI_Cut=Cut to clipboard",
    "RTI_Paste=Paste from clipboard",
    "RTI_SelAll=Select all",
    "RTI_HideSel=Hide selection",
    "RTI_Undo=Undo",
    "RTI_Find=Find",
    "RTI_Replace=Replace",
    "RTI_Spell=Spellcheck",
    "RTI_Exit=Exit",
    "RTI_New=New",
    "RTI_Open=Open",
    "RTI_Save=Save",
    "RTI_Close=Close",
    "RTI_Print=Print",
    "RTI_PrintSetup=Printer setup",
    "RTI_Next=Next",
    "RTI_Prev=Prev",
    "RTI_Add=Add",
    "RTI_Del=Delete",
    "RTI_Edit=Edit",
    "RTI_Cancel=Cancel",
    "RTI_ToStart=First",
    "RTI_ToEnd=Last",
    "RTI_Post=Post",
    "RTI_PriorPage=Prior page",
    "RTI_NextPage=Next page",
    "RTI_ZoomIn=Zoom in",
    "RTI_ZoomOut=Zoom out",
    "RTI_FitWidth=Full width",
    "RTI_FitHeight=Full height",
    "RTI_Bullets=Bullets",
    "RTI_Numbers=Numbers",
    "RTI_IncIndent=Increment indent / outline",
    "RTI_DecIndent=Decrement indent / outline",
    "RTI_CreateTable=Create a table",
    "RTI_SelRow=Select Row",
    "RTI_SelCol=Select Column",
    "RTI_DelRow=Delete Row",
    "RTI_InsRow=Insert Row",
    "RTI_DelCol=Delete Column",
    "RTI_InsCol=Insert Column",
    "RTI_CombineCell=Merge cells",
    "RTI_SplitCell=Split cells",
    "RTI_BOff=All borders off",
    "RTI_BOn=All borders on",
    "RTI_BInner=Inner borders on",
    "RTI_BOuter=Outer borders on",
    "RTI_BLeft=Left borders",
    "RTI_BRight=Right borders",
    "RTI_BTop=Top borders",
    "RTI_BBottom=Bottom borders",
    "RTI_ParProtect=Protect this paragraph",
    "RTI_ParKeep=Keep this paragraph together",
};

}  // namespace

// The span refers to static storage and stays valid for the whole run of the program.
std::span<const ToolIcon> ToolIconTable() {
    return kIcons;
}

// Searches from the front: group kToolTable with number 2 gives RTI_BOFF. Numbers start at 1 in
// every group, so 0 finds nothing.
const ToolIcon* FindToolIcon(int group, int number) {
    // Must stay a reference, since the address returned has to be that of the table entry and not
    // of a local copy.
    for (const ToolIcon& icon : kIcons)
        if (icon.Group == group && icon.Number == number) return &icon;
    return nullptr;
}

// The views point at string literals, so callers may keep them without copying the text.
std::span<const std::string_view> DefaultToolHints() {
    return kHints;
}

}  // namespace lks::richtext
