/*
 * Saves and loads the part of a label-kind record that makes up a named layout. Both directions
 * pass through CopyLayoutFields, so the same set of fields is written and read back. Saving copies
 * the working record into a blank image and writes its bytes; loading checks the bytes and the
 * resulting label before it touches the working record or the image. Problems are reported to the
 * user through Say.
 */
#include "labels/label_layout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/dialogs.h"

namespace lks::labels {

namespace {

// Leaves out the block's right inset, so the target keeps its own.
void CopyBlock(const LabelTextBlock& from, LabelTextBlock& to) {
    to.x = from.x;
    to.y = from.y;
    to.fontName = from.fontName;
    to.fontSize = from.fontSize;
    to.fontStyle = from.fontStyle;
    to.fontColor = from.fontColor;
}

}  // namespace

std::string LabelLayoutFileName(std::string_view folder, std::string_view name, bool metric,
                                int kind) {
    return LayoutFileName(folder, name, metric, kind, kLabelLayoutExtension);
}

std::vector<std::string> ListLabelLayouts(std::string_view folder, bool metric, int kind) {
    return ListLayoutFiles(folder, kLabelLayoutExtension, metric, kind);
}

void CopyLayoutFields(const LabelKindRecord& from, LabelKindRecord& to) {
    to.left = from.left;
    to.top = from.top;
    to.width = from.width;
    to.height = from.height;
    CopyBlock(from.returnBlock, to.returnBlock);
    CopyBlock(from.addressBlock, to.addressBlock);
    CopyBlock(from.barcodeBlock, to.barcodeBlock);
    to.logoX = from.logoX;
    to.logoY = from.logoY;
    to.logoWidth = from.logoWidth;
    to.logoHeight = from.logoHeight;
    to.logoFile = from.logoFile;
    to.printLogo = from.printLogo;
    to.returnAddressKey = from.returnAddressKey;
    to.printReturnAddress = from.printReturnAddress;
    to.printBarcode = from.printBarcode;
}

bool TLabelLayoutObj::SaveLayout(const std::string& fileName) {
    // The fields a layout does not carry are written as zeros, never as what was read before.
    image_ = LabelKindRecord{};
    CopyLayoutFields(working_, image_);
    const LabelKindRecord::Bytes bytes = image_.ToBytes();
    try {
        platform::WriteFileAtomicallyOwnerOnly(
            fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const platform::FileWriteError&) {
        Say("can't make " + fileName);
        return false;
    }
    // Taken over only once the write has succeeded; a failed save keeps the earlier name.
    fileName_ = fileName;
    return true;
}

bool TLabelLayoutObj::LoadLayout(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        Say("Can't open " + fileName);
        return false;
    }
    LabelKindRecord::Bytes bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Exactly one record must be there: a short file fails the count, a longer one the end-of-file
    // test.
    const bool whole = file.gcount() == static_cast<std::streamsize>(bytes.size()) &&
                       file.peek() == std::char_traits<char>::eof();
    fileName_ = fileName;
    // The file did open, so the result is true although no field was taken from it; false is kept
    // for a file that cannot be opened.
    if (!whole) {
        Say("Error reading label layout File");
        return true;
    }
    const LabelKindRecord read = LabelKindRecord::FromBytes(bytes);
    // A layout whose label would have no size is refused like a damaged file.
    LabelKindRecord loaded = working_;
    CopyLayoutFields(read, loaded);
    // Columns and rows come from the working record, not the file, so the check runs on a copy
    // with one of each and judges the label apart from the sheet's counts.
    LabelKindRecord check = loaded;
    check.columns = 1;
    check.rows = 1;
    if (!check.HasUsableGeometry()) {
        Say("Error reading label layout File");
        return true;
    }
    image_ = read;
    working_ = loaded;
    return true;
}

void TLabelLayoutObj::Say(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

}  // namespace lks::labels
