// The editor's clipboard RTF against LibreOffice: what we copy opens there with its text and
// bold run, and what LibreOffice writes pastes into the editor whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Converts file into format in dir with a private LibreOffice profile; the converted path.
QString Convert(const QTemporaryDir& dir, const QString& file, const QString& format,
                const QString& inFilter = {}) {
    // The profile lives in the test's own directory, because a soffice already running on the
    // user's profile could take over the command and this process would end early.
    QStringList args = {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless"};
    if (!inFilter.isEmpty()) args << "--infilter=" + inFilter;
    args << "--convert-to" << format << "--outdir" << dir.path() << file;
    QProcess office;
    office.start("soffice", args);
    // Also false when soffice cannot be started or runs longer than two minutes. The empty path
    // then fails the caller's assertion.
    if (!office.waitForFinished(120000) || office.exitCode() != 0) return {};
    const QString base = QFileInfo(file).completeBaseName();
    // The format may name a filter after a colon, which is not part of the file's suffix. For
    // "copied.rtf" and "html" the target is "copied.html".
    const QString target = dir.filePath(base + "." + format.section(':', 0, 0));
    // An exit code of 0 does not prove that a file was written, so its presence decides.
    return QFile::exists(target) ? target : QString();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ClipboardPeerTest : public ::testing::Test {
  protected:
    ClipboardPeerTest() {
        // Qt reads this variable when the application object is created, so it has to be set
        // first. A platform chosen by the caller stays in force.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        testing::TestApplication();
        edit = std::make_unique<TRtCustomRtfEdit>();
        edit->resize(600, 400);
    }
    QTemporaryDir dir;
    std::unique_ptr<TRtCustomRtfEdit> edit;
};

TEST_F(ClipboardPeerTest, OurCopiedRtfOpensInLibreOffice) {
    ASSERT_TRUE(dir.isValid());
    edit->SetText(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Gr\\u252?\\u223?e and \\b bold\\b0  "
        "words\\par second paragraph}");
    edit->SelectText(0, 16777215);
    edit->CopyToClipboard();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QFile rtf(dir.filePath("copied.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(data->data("text/rtf"));
    // Closing flushes the data to disk before the other process opens the file.
    rtf.close();
    const QString html = Convert(dir, rtf.fileName(), "html");
    ASSERT_FALSE(html.isEmpty());
    // The export wraps its lines.
    const QString page = QString::fromUtf8(ReadAll(html)).simplified();
    EXPECT_TRUE(page.contains(QString::fromUtf8("Grüße and"))) << page.toStdString();
    EXPECT_TRUE(page.contains("<b>bold</b>")) << page.toStdString();
    EXPECT_TRUE(page.contains("second paragraph"));
}

TEST_F(ClipboardPeerTest, LibreOfficeRtfPastesWhole) {
    ASSERT_TRUE(dir.isValid());
    QFile source(dir.filePath("theirs.html"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // The literal is split after \x9f because a hex escape takes every hex digit that follows, and
    // the "e" of "Straße" is one.
    source.write(
        "<html><head><meta charset=\"utf-8\"></head><body>"
        "<p>Stra\xc3\x9f"
        "e and <b>bold</b> text</p><p>\xe6\x97\xa5\xe6\x9c\xac end</p>"
        "</body></html>");
    source.close();
    const QString rtfPath = Convert(dir, source.fileName(), "rtf", "HTML (StarWriter)");
    ASSERT_FALSE(rtfPath.isEmpty());
    // No delete is needed, since the clipboard takes ownership in setMimeData.
    auto data = new QMimeData;
    data->setData("text/rtf", ReadAll(rtfPath));
    QApplication::clipboard()->setMimeData(data);
    edit->PasteFromClipboard();
    const std::u16string text = edit->GetPlainText();
    EXPECT_NE(text.find(u"Straße and bold text"), std::u16string::npos);
    EXPECT_NE(text.find(u"日本 end"), std::u16string::npos);
    // The bold run keeps its look.
    bool bold = false;
    // Attrs runs parallel to Chars, so one index serves both. The source has its only "b" in
    // "bold", so one bold "b" is proof enough.
    for (const TParagraph* par = edit->RtfText().FirstPar(); par != nullptr;
         par = par->Next().get())
        for (const TLine* line = par->FirstLine().get(); line != nullptr; line = line->Next().get())
            for (int32_t i = 0; i < line->Length(); ++i)
                if (line->Chars()[i] == u'b' && line->Attrs()[i].Style.Contains(S::afsBold))
                    bold = true;
    EXPECT_TRUE(bold);
}

}  // namespace
}  // namespace lks::richtext
