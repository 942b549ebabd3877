#pragma once

// Picture files turned into a bitmap for insertion into a letter. Placeable Windows
// metafiles (".WMF") start with this header, little-endian:
// OFFSET  SIZE  MEANING
// 0       4     key 0x9AC6CDD7
// 4       2     handle, 0
// 6       8     bounding box: left, top, right, bottom (signed 16-bit, metafile units)
// 14      2     metafile units per inch
// 16      4     reserved, 0
// 20      2     checksum: exclusive or of the ten 16-bit words before it
// 22      ...   the metafile itself

#include <QImage>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// A picture file that could not be decoded; the text says why.
class EPictureLoad : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Loads picture files into a bitmap by their extension, compared without regard to case.
class TConvBMP {
  public:
    // The largest picture file read; larger files are refused before decoding.
    static constexpr std::uintmax_t kMaxFileBytes = 64u * 1024 * 1024;

    // ".BMP", ".JPG", ".JPEG", ".GIF" and ".ICO" are decoded by their own format (JPEG onto a
    // 24-bit bitmap, an icon onto a white bitmap of its size); a placeable ".WMF" is drawn at
    // its own size. Any other extension leaves bitmap as it was. Throws EPictureLoad with the
    // decoder's message when the file cannot be read; bitmap is then unchanged.
    static void LoadImageFile(const std::string& file, QImage& bitmap);
};

// The size a picture is inserted at, in twips.
struct PictureSize {
    int32_t widthTW = 0;
    int32_t heightTW = 0;
};

// The document window's rule: a picture wider or higher than six inches of the screen is
// inserted 8640 twips wide, its proportions kept; a smaller one at its own size.
PictureSize DocumentPictureSize(int widthPx, int heightPx, int screenPpi);
// The letterhead editor's rule: every picture 720 twips wide, its proportions kept.
PictureSize LetterheadPictureSize(int widthPx, int heightPx);

// Reads a picture file to insert it: the bitmap, or an empty one with the message to show in
// `error` when the file cannot be read or is not a picture the program reads.
QImage ReadPictureToInsert(const std::string& file, std::string& error);

// Puts the bitmap in line at the editor's caret at that size; false when the editor refused.
bool InsertPicture(richtext::TRtCustomRtfEdit& editor, const QImage& bitmap, PictureSize size);

// The filter of the picture dialogs.
inline constexpr const char* kPictureFilter =
    "All (*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.ico;*.wmf)|*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.ico;*.wmf|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|PNG Image (*.png)|*.png|GIF "
    "Image (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Metafiles (*.wmf)|*.wmf";

}  // namespace lks::letters
