// The picture loader on good, damaged and foreign files, and pictures inserted into an editor.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "letters/conv_bmp.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

namespace fs = std::filesystem;

// A placeable metafile 1000 x 750 units at 1440 units an inch with one filled rectangle.
const QByteArray kWmf = QByteArray::fromBase64(
    "183GmgAAAAAAAOgD7gKgBQAAAAC3UwEACQAAAygAAAABAAcAAAAAAAUAAAALAgAAAAAFAAAADALuAugDBwAAAPwCAAAi"
    "qjMAAAAEAAAALQEAAAcAAAAbBLwCtgMyADIAAwAAAAAA");

class PictureLoaderTest : public ::testing::Test {
  protected:
    // Qt can't build a widget without an application object, and the last test here makes an
    // editor.
    PictureLoaderTest() { lks::testing::TestApplication(); }

    // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed
    // and the file closed before a test opens it. Binary mode keeps line-end bytes from being
    // translated.
    std::string Write(const std::string& name, const QByteArray& bytes) {
        const fs::path file = scratch.path() / name;
        std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
        return file.string();
    }
    // The format is passed explicitly, so the encoding doesn't depend on how the extension is
    // spelled. A failed save is reported, but the path is returned all the same.
    std::string Save(const std::string& name, const char* format, QSize size = {40, 20}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 30));
        std::string file = (scratch.path() / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(file), format)) << name;
        return file;
    }

    lks::testing::ScratchFolder scratch;
};

TEST_F(PictureLoaderTest, EachFormatIsDecodedByItsExtensionInAnyCase) {
    // Qt writes no GIF: a 4 x 2 picture of the same colour.
    const QByteArray gif = QByteArray::fromHex(
        "47494638396104000200f00000c81e1e00000021f90400000000002c0000000004000200000203846f05003b");
    // Where file names ignore case, logo.png and logo.PNG are one file; both saves write the same
    // picture, so the cases hold there too.
    const struct {
        std::string file;
        QImage::Format format;  // Format_Invalid: any
        QSize size;
    } cases[] = {
        {Save("logo.Jpeg", "jpeg"), QImage::Format_RGB888, {40, 20}},
        {Save("logo.JPG", "jpeg"), QImage::Format_RGB888, {40, 20}},
        {Save("logo.bmp", "bmp"), QImage::Format_Invalid, {40, 20}},
        {Save("logo.png", "png"), QImage::Format_Invalid, {40, 20}},
        {Save("logo.PNG", "png"), QImage::Format_Invalid, {40, 20}},
        {Write("logo.GIF", gif), QImage::Format_Invalid, {4, 2}},
        {Save("logo.ICO", "ico"), QImage::Format_RGB888, {40, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QImage bitmap;
        TConvBMP::LoadImageFile(c.file, bitmap);
        EXPECT_EQ(bitmap.size(), c.size);
        // Only the JPEG and icon cases fix the pixel layout of the result; for the rest, size and
        // colour are enough.
        if (c.format != QImage::Format_Invalid) {
            EXPECT_EQ(bitmap.format(), c.format);
        }
        // The middle pixel is taken, (20, 10) in a 40 x 20 picture. JPEG is lossy, hence the
        // tolerance of 12 on each channel.
        const QColor pixel = bitmap.pixelColor(c.size.width() / 2, c.size.height() / 2);
        EXPECT_NEAR(pixel.red(), 200, 12);
        EXPECT_NEAR(pixel.green(), 30, 12);
    }
}

TEST_F(PictureLoaderTest, APlaceableMetafileIsDrawnAtItsOwnSize) {
    QImage bitmap;
    // The size follows from the metafile's own units: 1000 / 1440 * 96 = 66.7, cut to 66, and 750
    // / 1440 * 96 = 50.
    TConvBMP::LoadImageFile(Write("logo.WMF", kWmf), bitmap);
    // At 96 pixels an inch.
    EXPECT_EQ(bitmap.size(), QSize(66, 50));
    EXPECT_EQ(bitmap.pixelColor(33, 25).rgb(), QColor(0x22, 0xAA, 0x33).rgb());  // the brush
}

TEST_F(PictureLoaderTest, OtherExtensionsLeaveTheBitmapAsItWas) {
    QImage bitmap(3, 3, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    // The file is a sound picture that Qt itself wrote, so the extension alone decides that it
    // isn't loaded. Unlike a damaged file, it raises no error.
    TConvBMP::LoadImageFile(Save("logo.ppm", "ppm"), bitmap);
    EXPECT_EQ(bitmap.size(), QSize(3, 3));
}

TEST_F(PictureLoaderTest, DamagedAndForeignFilesAreReportedAndChangeNothing) {
    QByteArray bmpTooLarge("BM");
    bmpTooLarge += QByteArray(12, '\0');
    // An info header claiming 100000 x 100000 pixels of 24 bits.
    const char header[] = {40,         0,          0, 0, char(0xA0), char(0x86), 1,  0,
                           char(0xA0), char(0x86), 1, 0, 1,          0,          24, 0};
    // The length is passed because the header contains zero bytes, at which a plain C string would
    // end. The finished file has 2 + 12 + 16 + 24 = 54 bytes, while the pixels it claims would
    // take about 30 GB at three bytes each; the loader has to report this as an ordinary picture
    // error.
    bmpTooLarge += QByteArray(header, sizeof header);
    bmpTooLarge += QByteArray(24, '\0');
    QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946");
    jpeg += QByteArray(200, char(0x55));
    // The last path is never written, so a missing file must raise the same exception type as a
    // damaged one. The short metafile keeps its 22-byte placeable header and only 8 bytes of what
    // follows.
    const std::string files[] = {
        Write("damaged.jpg", jpeg),
        Write("empty.gif", QByteArray()),
        Write("text.bmp", "This is not a picture."),
        Write("huge.bmp", bmpTooLarge),
        Write("plain.wmf", kWmf.mid(22)),  // a metafile without its placeable header
        Write("short.wmf", kWmf.left(30)),
        (scratch.path() / "missing.ico").string(),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        QImage bitmap(3, 3, QImage::Format_RGB32);
        bitmap.fill(Qt::green);
        try {
            TConvBMP::LoadImageFile(file, bitmap);
            // Reached only when the load returns without throwing. An exception of another type
            // isn't caught below and fails the whole test.
            ADD_FAILURE() << "no error";
        } catch (const EPictureLoad& error) {
            // The message has to name the file, so that a user can tell which picture was refused.
            EXPECT_NE(std::string(error.what()).find(fs::path(file).filename().string()),
                      std::string::npos);
        }
        // The caller's bitmap must be untouched after an error, so the loader may assign to it
        // only once decoding has succeeded.
        EXPECT_EQ(bitmap.size(), QSize(3, 3));
        EXPECT_EQ(bitmap.pixelColor(1, 1), QColor(Qt::green));
    }
}

TEST_F(PictureLoaderTest, AnInsertedPictureTakesTheSizeItWasGiven) {
    richtext::TRtCustomRtfEdit editor;
    editor.resize(600, 400);
    editor.InputString(u"Logo: ");
    QImage bitmap(100, 50, QImage::Format_RGB32);
    bitmap.fill(Qt::blue);
    // Letterhead pictures are half an inch wide, 720 twips; the height keeps the proportions, 720
    // * 50 / 100 = 360.
    ASSERT_TRUE(InsertPicture(editor, bitmap, LetterheadPictureSize(100, 50)));
    const auto& records = editor.RtfText().TextObjects();
    // The typed text isn't counted among the text objects, so the picture is the single record.
    ASSERT_EQ(records.size(), 1u);
    const auto& record = *records.begin();
    EXPECT_EQ(record.Width, 720);
    EXPECT_EQ(record.Height, 360);
    const auto* picture = dynamic_cast<const richtext::TRtOImage*>(record.Object.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Kind(), richtext::PictureKind::Png);
    // Written into the document's RTF as a PNG picture.
    std::ostringstream rtf;
    editor.SaveToStream(rtf);
    EXPECT_NE(rtf.str().find("\\pngblip"), std::string::npos);
    // A null image is refused through the return value, not by an exception.
    EXPECT_FALSE(InsertPicture(editor, QImage(), {720, 360}));
}

}  // namespace
}  // namespace lks::letters
