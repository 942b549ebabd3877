#pragma once

// A label layout: where one kind of label puts its text, fonts, logo and bar code, saved under a
// name the user gives, so a kind can be set up one way and switched back later.
//
// The file (*.lbt in the layouts folder), named layout name + "~" + units digit ("0" US,
// "1" metric) + "~" + kind (0 to 13) + ".lbt", holds exactly one label-kind record, 716 bytes
// (the record's own table is in label_kind.h). A layout carries only part of it:
//
// OFFSET | SIZE | MEANING
// -------|------|----------------------------------------------------------------
//      0 |    4 | columns: not carried, written as 0
//      4 |    4 | rows: not carried, written as 0
//      8 |    4 | left margin (carried)
//     12 |    4 | top margin (carried)
//     16 |    4 | label width (carried)
//     20 |    4 | label height (carried)
//     24 |    4 | horizontal gap: not carried, written as 0
//     28 |    4 | vertical gap: not carried, written as 0
//     32 |   51 | return-address block: x, y, font name, size, style and colour carried; its
//        |      | right inset (at 40) not carried, written as 0
//     83 |   51 | address block, carried as the return-address block (right inset at 91)
//    134 |   51 | bar-code block, carried as the return-address block (right inset at 142)
//    185 |   16 | logo x, y, width and height (carried)
//    201 |  256 | logo picture file (carried)
//    457 |    1 | print the logo (carried)
//    458 |  256 | return-address key (carried)
//    714 |    1 | print the return address (carried)
//    715 |    1 | print the bar code (carried)

#include <string>
#include <string_view>
#include <vector>

#include "labels/label_kind.h"
#include "labels/layout_names.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::labels {

inline constexpr const char* kLabelLayoutExtension = ".lbt";

// The layout file of a name: folder (ending in "/") + name + "~" + units digit + "~" + kind +
// ".lbt".
std::string LabelLayoutFileName(std::string_view folder, std::string_view name, bool metric,
                                int kind);
// The full names of the folder's layout files of the unit system and kind, sorted by name.
std::vector<std::string> ListLabelLayouts(std::string_view folder, bool metric, int kind);

// The fields a layout carries, copied from one record into another; the others stay.
void CopyLayoutFields(const LabelKindRecord& from, LabelKindRecord& to);

// The label-sheet window's layout object: the record it edits and the image of the file last
// read or written.
class TLabelLayoutObj {
  public:
    explicit TLabelLayoutObj(platform::Dialogs& dialogs) : dialogs_(dialogs) {}

    LabelKindRecord& Working() { return working_; }
    const LabelKindRecord& FileImage() const { return image_; }
    const std::string& FileName() const { return fileName_; }

    // Writes the working record's carried fields as the file (the others as zeros). False
    // ("can't make " + file name) when the file could not be written.
    bool SaveLayout(const std::string& fileName);
    // Reads the file and copies its carried fields into the working record. False ("Can't
    // open " + file name) when it cannot be opened; a file of the wrong size says "Error
    // reading label layout File" and leaves the working record as it was.
    bool LoadLayout(const std::string& fileName);

  private:
    void Say(const std::string& text);

    platform::Dialogs& dialogs_;
    LabelKindRecord image_;
    LabelKindRecord working_;
    std::string fileName_;
};

}  // namespace lks::labels
