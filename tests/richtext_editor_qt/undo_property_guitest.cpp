// Undo and redo take every change back exactly: random sequences of edits on generated
// letters, each undone and redone at once (every other one) and at the end all undone and all
// redone, with the document's RTF compared byte for byte. By default seeds 1 to kSeedCount
// run; LKS_UNDO_SEED (the first seed) and LKS_UNDO_SEQUENCES (how many, default 1) run a range
// instead. A failure names the seed and the edit and shows where the two texts part. To study
// a seed: LKS_UNDO_EDITS runs only its first edits, LKS_UNDO_EVERY undoes and redoes every edit
// at once, LKS_UNDO_TRACE lists the edits (and the tool buttons) and LKS_UNDO_DUMP (a folder)
// writes the states and the undone texts there, the texts before and undone of an undo that
// was not exact, and the texts before, after and redone of a redo that was not exact. The
// trace names the state each edit gave.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/object_env.h"
#include "richtext/editor/qt/frame_object.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/tool_control.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

constexpr int kEditsPerSequence = 30;
constexpr uint8_t kButtonDown = 6;
constexpr uint8_t kButtonUp = 7;

int EnvNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    return std::atoi(value);
}

// Where two RTF texts part: the text around the first difference on each side.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const std::size_t from = at > 80 ? at - 80 : 0;
    return "\n  expected ..." + expected.substr(from, 200) + "\n  actual   ..." +
           actual.substr(from, 200) + "\n";
}

const char* const kWords[] = {"Dear",   "Ann",    "thank", "you",   "for",  "the",   "order",
                              "of",     "twelve", "boxes", "we",    "ship", "them",  "on",
                              "Monday", "Yours",  "truly", "table", "cell", "offer", "price"};

class Random {
  public:
    explicit Random(unsigned seed) : engine_(seed) {}
    // 0 .. n-1 (0 for n < 1).
    int Below(int n) {
        if (n <= 1) return 0;
        return std::uniform_int_distribution<int>(0, n - 1)(engine_);
    }
    bool Chance(int percent) { return Below(100) < percent; }
    std::string Word() { return kWords[Below(static_cast<int>(std::size(kWords)))]; }

  private:
    std::mt19937 engine_;
};

// A letter of a few paragraphs with some bold and italic words, centred or indented
// paragraphs, a table and a picture.
std::string LetterRtf(Random& rng) {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
        "Roman;}}\\f0\\fs20 ";
    const auto sentence = [&] {
        std::string s;
        const int words = 2 + rng.Below(8);
        for (int w = 0; w < words; ++w) {
            const int look = rng.Below(10);
            const std::string word = rng.Word();
            if (look == 0)
                s += "{\\b " + word + "}";
            else if (look == 1)
                s += "{\\i\\f1 " + word + "}";
            else
                s += word;
            s += w + 1 < words ? " " : ".";
        }
        return s;
    };
    const int paragraphs = 2 + rng.Below(4);
    const int tableAt = rng.Below(paragraphs);
    const int pictureAt = rng.Below(paragraphs);
    for (int p = 0; p < paragraphs; ++p) {
        if (p == tableAt) {
            const int columns = 2 + rng.Below(2);
            const int rows = 1 + rng.Below(3);
            for (int r = 0; r < rows; ++r) {
                rtf += "\\trowd";
                for (int c = 1; c <= columns; ++c) rtf += "\\cellx" + std::to_string(c * 2400);
                for (int c = 0; c < columns; ++c) rtf += "\\pard\\intbl " + rng.Word() + "\\cell ";
                rtf += "\\row ";
            }
        }
        rtf += "\\pard";
        if (rng.Chance(20)) rtf += "\\qc";
        if (rng.Chance(20)) rtf += "\\li720";
        rtf += " " + sentence();
        if (p == pictureAt) rtf += " " + testing::PictureRtf() + " ";
        rtf += "\\par ";
    }
    return rtf + "}";
}

// A fragment such as another letter puts on the clipboard: text, a table row and a picture.
std::string ClipboardRtf(Random& rng) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 ";
    rtf += rng.Word() + " {\\b " + rng.Word() + "}\\par ";
    if (rng.Chance(60)) {
        rtf += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + rng.Word() + "\\cell " + rng.Word() +
               "\\cell\\row ";
    }
    if (rng.Chance(50)) rtf += "\\pard " + testing::PictureRtf() + "\\par ";
    return rtf + "\\pard " + rng.Word() + "}";
}

std::shared_ptr<TRtOImage> SmallPicture(Random& rng) {
    const int width = 8 + rng.Below(24);
    const int height = 8 + rng.Below(24);
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    auto picture = std::make_shared<TRtOImage>();
    picture->SetBitmapFile(BitmapFileFromDdb(
        std::string(static_cast<std::size_t>(rowBytes * height), static_cast<char>(rng.Below(256))),
        width, height, 24, rowBytes));
    return picture;
}

// One editor with a generated letter and the edits that run on it.
class Session {
  public:
    Session(unsigned seed, platform::Dialogs& dialogs) : rng_(seed) {
        edit_ = std::make_unique<TRtRichText>();
        edit_->SetDialogs(dialogs);
        edit_->resize(700, 500);
        edit_->show();
        edit_->SetText(LetterRtf(rng_));
        edit_->RtfText().Options().TextSaveFormat = "RTF";
        edit_->RtfText().Options().EditOptions.Include(TRtEditOption::rtActivateRedo);
        edit_->RtfText().FreeUndoSteps();
        QApplication::clipboard()->clear();
    }

    TRtRichText& Edit() { return *edit_; }

    std::string Rtf() {
        std::ostringstream out;
        edit_->SaveToStream(out);
        return out.str();
    }

    // Runs a random edit; answers its name.
    std::string RunOne() {
        using Edit = std::pair<const char*, std::function<void()>>;
        const std::vector<Edit> edits = {
            {"type",
             [this] {
                 Caret();
                 QTest::keyClicks(edit_.get(), QString::fromStdString(rng_.Word()));
             }},
            {"Enter", [this] { Key(Qt::Key_Return); }},
            {"Backspace", [this] { Key(Qt::Key_Backspace); }},
            {"Delete", [this] { Key(Qt::Key_Delete); }},
            {"delete range",
             [this] {
                 Select();
                 QTest::keyClick(edit_.get(), Qt::Key_Delete);
             }},
            {"type over range",
             [this] {
                 Select();
                 QTest::keyClicks(edit_.get(), "xy");
             }},
            {"copy",
             [this] {
                 Select();
                 edit_->CopyToClipboard();
             }},
            {"cut",
             [this] {
                 Select();
                 edit_->CutToClipboard();
             }},
            {"paste",
             [this] {
                 Caret();
                 edit_->PasteFromClipboard();
             }},
            {"paste RTF", [this] { PasteRtf(); }},
            {"drag move", [this] { Drag(false); }},
            {"drag copy", [this] { Drag(true); }},
            {"insert picture",
             [this] {
                 Caret();
                 edit_->ObjectEnv().InsertObject(SmallPicture(rng_));
             }},
            {"delete picture", [this] { DeletePicture(); }},
            {"size picture", [this] { SizePicture(); }},
            {"move picture", [this] { MovePicture(); }},
            {"position picture", [this] { PositionPicture(); }},
            {"paragraph", [this] { ParagraphAttributes(); }},
            {"tool", [this] { ToolCommand(); }},
            {"table", [this] { TableCommand(); }},
            {"replace all", [this] { ReplaceAll(); }},
            {"replace", [this] { Replace(); }},
            {"page break", [this] { Key(Qt::Key_Return, Qt::ControlModifier); }},
            {"change word",  // as the spelling window changes a word
             [this] {
                 Select();
                 edit_->SetSelText(QString::fromStdString(rng_.Word()).toStdU16String());
             }},
            {"insert text",  // as the Insert menu puts in a date
             [this] {
                 Caret();
                 edit_->InputString(
                     QString::fromStdString(rng_.Word() + " " + rng_.Word()).toStdU16String());
             }},
        };
        const Edit& chosen =
            edits[static_cast<std::size_t>(rng_.Below(static_cast<int>(edits.size())))];
        chosen.second();
        edit_->HideObjectFrame();
        return chosen.first;
    }

  private:
    int32_t Positions() { return std::max(1, edit_->CharacterCount()); }
    void Caret() {
        edit_->HideSelection();
        edit_->SetCaretPos(rng_.Below(Positions()));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Caret();
        QTest::keyClick(edit_.get(), key, modifiers);
    }
    void Select() {
        const int32_t start = rng_.Below(Positions());
        edit_->SelectText(start, 1 + rng_.Below(40));
    }
    void PasteRtf() {
        Caret();
        auto data = std::make_unique<QMimeData>();
        data->setData(TRtCustomRtfEdit::kRtfMime, QByteArray::fromStdString(ClipboardRtf(rng_)));
        QApplication::clipboard()->setMimeData(data.release());
        edit_->PasteFromClipboard();
    }
    void Drag(bool copy) {
        Select();
        edit_->MoveSelectionTo(rng_.Below(Positions()), copy);
    }
    // A picture of the text, framed as a click would frame it; null without one.
    TTextObj* FramePicture() {
        std::vector<uint16_t> ids;
        for (const TTextObj& record : edit_->RtfText().TextObjects()) ids.push_back(record.Id);
        if (ids.empty()) return nullptr;
        TTextObj* record = edit_->RtfText().FindTextObject(
            ids[static_cast<std::size_t>(rng_.Below(static_cast<int>(ids.size())))]);
        edit_->ObjectEnv().SelectTextObj(record);
        edit_->ShowObjectFrame();
        return record;
    }
    void DeletePicture() {
        if (FramePicture() == nullptr) return;
        if (rng_.Chance(50))
            QTest::keyClick(edit_.get(), Qt::Key_Delete);
        else
            edit_->CutToClipboard();
    }
    void SizePicture() {
        if (FramePicture() == nullptr || !edit_->ObjectFrame().isVisible()) return;
        TRtFrameObjectIcon& corner = edit_->ObjectFrame().Handle(4);
        const QPoint to(3 + rng_.Below(40) - 10, 3 + rng_.Below(30) - 10);
        QTest::mousePress(&corner, Qt::LeftButton, {}, {3, 3});
        QTest::mouseMove(&corner, to);
        QTest::mouseRelease(&corner, Qt::LeftButton, {}, to);
    }
    void MovePicture() {
        TTextObj* record = FramePicture();
        if (record == nullptr) return;
        if (record->ObjMode == omInLine) {
            const int pars = edit_->RtfText().GetParagraphCount();
            edit_->ObjectEnv().MoveInlineObject(*record, rng_.Below(pars), rng_.Below(20));
        } else {
            edit_->ObjectEnv().MovePositionedObject(*record, rng_.Below(400), rng_.Below(300));
        }
    }
    void PositionPicture() {
        TTextObj* record = FramePicture();
        if (record == nullptr) return;
        edit_->HideObjectFrame();
        Caret();
        edit_->ObjectEnv().SetObjectPosition(record, static_cast<uint8_t>(rng_.Below(3)),
                                             static_cast<uint8_t>(rng_.Below(3)));
    }
    void ParagraphAttributes() {
        if (rng_.Chance(50))
            Select();
        else
            Caret();
        switch (rng_.Below(4)) {
            case 0:
                edit_->SetAlignment(static_cast<TParAlign>(rng_.Below(4)));
                break;
            case 1:
                edit_->SetIndents(rng_.Below(3) * 360, rng_.Below(3) * 360, rng_.Below(2) * 360);
                break;
            case 2:
                edit_->SetSpacing(rng_.Below(3) * 120, rng_.Below(2) * 120, rng_.Below(3) * 120);
                break;
            default:
                edit_->SetBorders(static_cast<uint16_t>(rng_.Below(32)), 1 + rng_.Below(3), 0, 0);
                break;
        }
    }
    void ToolCommand() {
        struct Button {
            int group, number;
            bool up;
        };
        static const Button buttons[] = {
            {kToolStyle, 1, false},    {kToolStyle, 2, false},     {kToolStyle, 3, false},
            {kToolStyle, 4, false},    {kToolStyle, 5, false},     {kToolStyle, 6, false},
            {kToolStyle, 7, false},    {kToolStyle, 8, false},     {kToolStyle, 9, false},
            {kToolStyle, 2, true},     {kToolStyle, 3, true},      {kToolStyle, 9, true},
            {kToolAlign, 1, false},    {kToolAlign, 2, false},     {kToolAlign, 3, false},
            {kToolAlign, 4, false},    {kToolParagraph, 1, false}, {kToolParagraph, 2, false},
            {kToolParagraph, 1, true}, {kToolParagraph, 2, true},  {kToolOutline, 1, false},
            {kToolOutline, 2, false},  {kToolOutline, 3, false},   {kToolOutline, 4, false},
            {kToolOutline, 1, true},   {kToolEdit, 2, false},      {kToolEdit, 3, false},
            {kToolTable, 2, false},    {kToolTable, 3, false},     {kToolTable, 4, false},
            {kToolTable, 5, false},    {kToolTable, 6, false},     {kToolTable, 15, false},
            {kToolTable, 16, false},   {kToolTable, 17, false},    {kToolTable, 8, false},
            {kToolTable, 9, false},    {kToolTable, 10, false},    {kToolTable, 11, false},
            {kToolTable, 13, false},   {kToolTable, 14, false},
        };
        const Button& b = buttons[rng_.Below(static_cast<int>(std::size(buttons)))];
        if (rng_.Chance(50))
            Select();
        else
            Caret();
        uint8_t kind = b.up ? kButtonUp : kButtonDown;
        if (std::getenv("LKS_UNDO_TRACE"))
            std::cerr << "  button " << b.group << "/" << b.number << (b.up ? " up" : "") << "\n";
        edit_->ExecuteToolCommand(nullptr, kind, "", b.group, b.number, 0);
    }
    void TableCommand() {
        Caret();
        switch (rng_.Below(5)) {
            case 0:
                edit_->InsertRow();
                break;
            case 1:
                edit_->DeleteRow();
                break;
            case 2:
                edit_->InsertColumn();
                break;
            case 3:
                edit_->DeleteColumn();
                break;
            default:
                edit_->InsertTable(1 + rng_.Below(3), 1 + rng_.Below(2), rng_.Chance(50));
                break;
        }
    }
    // The Replace button: the next match from the caret, or the selection when it is one.
    void Replace() {
        TRtFindRequest request;
        request.FindText = QString::fromStdString(rng_.Word()).toStdU16String();
        request.ReplaceText =
            QString::fromStdString(rng_.Chance(30) ? "" : rng_.Word()).toStdU16String();
        Caret();
        edit_->ReplaceText(request);
    }
    void ReplaceAll() {
        TRtFindRequest request;
        request.FindText = QString::fromStdString(rng_.Word()).toStdU16String();
        request.ReplaceText =
            QString::fromStdString(rng_.Chance(30) ? "" : rng_.Word()).toStdU16String();
        request.ReplaceAll = true;
        Caret();
        edit_->ReplaceText(request);
    }

    Random rng_;
    std::unique_ptr<TRtRichText> edit_;
};

// Messages ("Text not found") are answered OK; no other dialog opens.
class OkDialogs final : public platform::Dialogs {
  public:
    platform::DialogResult ShowMessage(const platform::MessageRequest&) override {
        return platform::DialogResult::Ok;
    }
    std::optional<std::string> ChooseFolder(const platform::FolderRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFile(const platform::FileRequest&) override {
        return std::nullopt;
    }
};

class UndoPropertyTest : public ::testing::Test {
  protected:
    enum class Redo { On, Off };
    enum class UndoSteps { Freed, Kept };

    UndoPropertyTest() { lks::testing::TestApplication(); }

    // The editor shown with the letter, saving RTF, with redo on and nothing to undo yet
    // (unless a test sets up more before it frees the steps itself).
    void Open(TRtRichText& edit, const std::string& letter, Redo redo = Redo::On,
              UndoSteps steps = UndoSteps::Freed) {
        edit.SetDialogs(dialogs);
        edit.resize(700, 500);
        edit.show();
        edit.SetText(letter);
        edit.RtfText().Options().TextSaveFormat = "RTF";
        if (redo == Redo::On)
            edit.RtfText().Options().EditOptions.Include(TRtEditOption::rtActivateRedo);
        if (steps == UndoSteps::Freed) edit.RtfText().FreeUndoSteps();
    }
    // Types at the letter's start, undoes that and redoes it (which reloads the letter) and
    // undoes it again: the letter is changed again, and one more undo gives before.
    static void ExpectUndoneThroughAReload(TRtRichText& edit, const std::string& changed,
                                           const std::string& before) {
        edit.SetCaretPos(2);
        QTest::keyClicks(&edit, "xy");
        edit.Undo();
        ASSERT_EQ(Rtf(edit), changed);
        edit.Redo();  // reloads the letter
        edit.Undo();
        ASSERT_EQ(Rtf(edit), changed);
        edit.Undo();
        EXPECT_TRUE(Rtf(edit) == before) << FirstDifference(before, Rtf(edit));
    }

    static std::string Rtf(TRtRichText& edit) {
        std::ostringstream out;
        edit.SaveToStream(out);
        return out.str();
    }

    OkDialogs dialogs;
};

// A picture anchored to a paragraph that a selected range deletes comes back with it on
// undo, where it stood, and the letter is as before byte for byte.
TEST_F(UndoPropertyTest, DeletedParagraphsBringBackTheirPicturesOnUndo) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
         "First line.\\par Second line.\\par Third line.\\par Fourth line.\\par}",
         Redo::Off);
    Random rng(7);
    edit.SetCaretPos(30);  // in "Third line.": anchored to the paragraph above
    const uint16_t id = edit.ObjectEnv().InsertObject(SmallPicture(rng));
    ASSERT_NE(id, 0);
    edit.ObjectEnv().SetObjectPosition(edit.RtfText().FindTextObject(id), omParagraph, 1);
    ASSERT_EQ(edit.RtfText().FindTextObject(id)->ObjAnchor, 1);
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();

    edit.SelectText(5, 35);  // from "First" into "Fourth"
    QTest::keyClick(&edit, Qt::Key_Delete);
    ASSERT_EQ(edit.RtfText().GetParagraphCount(), 1);  // the file's last "par" opens none
    EXPECT_TRUE(edit.RtfText().TextObjects().empty());
    edit.Undo();
    EXPECT_EQ(rtf(), before);
    ASSERT_EQ(edit.RtfText().TextObjects().size(), 1u);
    EXPECT_EQ(edit.RtfText().TextObjects().front().ObjAnchor, 1);
}

// Enter or a page break at the very start of the letter puts a paragraph before the first one
// and gives the first one the attribute being typed with (here the editor's default font, not
// the letter's 10 pt); undo takes back both, so the first paragraph ends as it did.
TEST_F(UndoPropertyTest, EnterAtTheStartOfTheLetterIsUndoneWithTheFirstParagraphsEnd) {
    struct Case {
        const char* name;
        const char* body;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Enter before a table",
         "\\trowd\\cellx2400\\cellx4800\\pard\\intbl Ann\\cell table\\cell"
         "\\row \\pard Yours truly.\\par ",
         Qt::NoModifier},
        {"Enter before a paragraph", "\\pard Dear Ann,\\par Yours truly.\\par ", Qt::NoModifier},
        {"page break before a paragraph", "\\pard Dear Ann,\\par Yours truly.\\par ",
         Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRichText edit;
        Open(edit, std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ") +
                       c.body + "}");
        const auto rtf = [&] { return Rtf(edit); };
        const std::string before = rtf();
        const int paragraphs = edit.RtfText().GetParagraphCount();

        edit.SetCaretPos(0);
        QTest::keyClick(&edit, Qt::Key_Return, c.modifiers);
        ASSERT_GT(edit.RtfText().GetParagraphCount(), paragraphs);
        const std::string after = rtf();
        edit.Undo();
        EXPECT_TRUE(rtf() == before) << "undo" << FirstDifference(before, rtf());
        edit.Redo();
        EXPECT_TRUE(rtf() == after) << "redo" << FirstDifference(after, rtf());
    }
}

// A picture cut with its text comes back on undo even after a redo reloaded the letter
// meanwhile (which keeps only the objects the text shows).
TEST_F(UndoPropertyTest, ACutPictureComesBackAfterARedoReloadedTheLetter) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First "
         "line.\\par Second " +
             testing::PictureRtf() + " line.\\par Third line.\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    ASSERT_EQ(edit.RtfText().TextObjects().size(), 1u);

    edit.SelectText(12, 10);  // "Second", the picture and " li"
    edit.CutToClipboard();
    const std::string cut = rtf();
    ASSERT_NE(cut, before);
    ExpectUndoneThroughAReload(edit, cut, before);
    EXPECT_EQ(edit.RtfText().TextObjects().size(), 1u);
}

// A table deleted with the text around it comes back with its own widths on undo even
// after a redo reloaded the letter (which builds the list of tables anew).
TEST_F(UndoPropertyTest, ADeletedTableComesBackWithItsWidthsAfterARedoReloadedTheLetter) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First "
         "line.\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
         "\\pard Last line.\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    ASSERT_NE(before.find("\\cellx4000"), std::string::npos) << before;

    edit.SelectText(5, 14);  // from "First" over the table into "Last"
    QTest::keyClick(&edit, Qt::Key_Delete);
    const std::string deleted = rtf();
    ASSERT_EQ(deleted.find("\\cellx"), std::string::npos) << deleted;
    ExpectUndoneThroughAReload(edit, deleted, before);
}

// Two tables alike side by side, deleted together, come back as two tables, not one, even
// after a redo reloaded the letter (which builds the list of tables anew).
TEST_F(UndoPropertyTest, TwoDeletedTablesAlikeComeBackAsTwoAfterARedoReloadedTheLetter) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First "
         "line.\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
         "{\\*\\rttable }\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row"
         "\\pard Last line.\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    const auto rows = [](const std::string& text) {
        int n = 0;
        for (std::size_t at = text.find("\\trowd"); at != std::string::npos;
             at = text.find("\\trowd", at + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(rows(before), 2) << before;

    edit.SelectText(5, 20);  // from "First" over both tables into "Last"
    QTest::keyClick(&edit, Qt::Key_Delete);
    const std::string deleted = rtf();
    ASSERT_EQ(rows(deleted), 0) << deleted;
    ExpectUndoneThroughAReload(edit, deleted, before);
}

// Enter at the start of a table's first cell puts a paragraph before the table; undone after
// a redo reloaded the letter, the cell is the table's again, not a table of its own.
TEST_F(UndoPropertyTest, EnterBeforeATableIsUndoneIntoTheTableAfterARedoReloadedTheLetter) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
         "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
         "\\pard\\intbl c\\cell d\\cell\\row\\pard Last line.\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    edit.SetCaretPos(0);  // at "a", the letter's start
    QTest::keyClick(&edit, Qt::Key_Return);
    const std::string entered = rtf();
    ASSERT_NE(entered, before);
    ExpectUndoneThroughAReload(edit, entered, before);
}

// Delete in an empty paragraph before a table takes the paragraph away; undone after a redo
// reloaded the letter, the table's cells are one table again.
TEST_F(UndoPropertyTest, DeleteBeforeATableIsUndoneWithTheTableWholeAfterARedoReloadedTheLetter) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First\\par"
         "\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
         "\\pard\\intbl c\\cell d\\cell\\row\\pard Last line.\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    edit.SetCaretPos(6);  // in the empty paragraph
    QTest::keyClick(&edit, Qt::Key_Delete);
    const std::string deleted = rtf();
    ASSERT_NE(deleted, before);
    ExpectUndoneThroughAReload(edit, deleted, before);
}

// A paste into a letter of one empty paragraph is undone to that paragraph as it was.
TEST_F(UndoPropertyTest, APasteIntoAnEmptyLetterIsUndoneWhole) {
    TRtRichText edit;
    Open(edit, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\\pard\\qc\\li720 }");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    auto data = std::make_unique<QMimeData>();
    data->setData(
        TRtCustomRtfEdit::kRtfMime,
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 of {\\b "
        "twelve}\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\\pard "
        "them}");
    QApplication::clipboard()->setMimeData(data.release());
    edit.SetCaretPos(0);
    edit.PasteFromClipboard();
    const std::string pasted = rtf();
    ASSERT_NE(pasted, before);
    edit.Undo();
    EXPECT_TRUE(rtf() == before) << FirstDifference(before, rtf());
    edit.Redo();
    EXPECT_TRUE(rtf() == pasted) << FirstDifference(pasted, rtf());
}

// A positioned picture of the last paragraph a deletion takes in part goes with its rest to
// the first one; undo anchors it to its own paragraph again, also after a reload numbered the
// pictures anew (an in-line picture deleted with the range takes its number meanwhile, and a
// picture alike in a later paragraph the number it had).
TEST_F(UndoPropertyTest, APositionedPictureOfAJoinedParagraphGoesBackToItAfterAReload) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First "
         "line.\\par Second\\par Last line.\\par More.\\par}",
         Redo::On, UndoSteps::Kept);
    Random rng(5);
    edit.SetCaretPos(7);  // in "line", inside the range deleted below
    ASSERT_NE(edit.ObjectEnv().InsertObject(SmallPicture(rng)), 0);
    // Two pictures alike, positioned alike: in "Last line." and in "More.".
    for (const int32_t paragraph : {2, 3}) {
        Random same(9);
        edit.SetCaretPos(paragraph == 2 ? 22 : 32);
        const uint16_t id = edit.ObjectEnv().InsertObject(SmallPicture(same));
        ASSERT_NE(id, 0);
        TTextObj* record = edit.RtfText().FindTextObject(id);
        edit.ObjectEnv().SetObjectPosition(record, 1, 0);
        record->ObjAnchor = paragraph;
        record->XOffset = 300;
        record->YOffset = 60;
    }
    edit.RtfText().FormatAll();
    edit.RtfText().FreeUndoSteps();
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();

    edit.SelectText(5, 18);  // from "First" over the in-line picture and "Second" into "Last"
    QTest::keyClick(&edit, Qt::Key_Delete);
    const std::string deleted = rtf();
    ASSERT_NE(deleted, before);
    // The redo reloads the letter: the pictures are numbered anew.
    ExpectUndoneThroughAReload(edit, deleted, before);
}

// Split cells on a paragraph kept together makes it a row of two cells, which do not keep
// together (as a letter read from RTF never has it in a table); undo and redo give each state.
TEST_F(UndoPropertyTest, SplittingAParagraphKeptTogetherMakesCellsThatDoNotKeepTogether) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First\\par"
         "\\pard\\keep Kept line.\\par\\pard Last\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    edit.SetCaretPos(8);  // in "Kept line."
    edit.SplitCells();
    const std::string split = rtf();
    ASSERT_NE(split.find("\\cell"), std::string::npos) << split;
    EXPECT_EQ(split.find("\\intbl\\keep"), std::string::npos) << split;
    edit.Undo();
    EXPECT_TRUE(rtf() == before) << FirstDifference(before, rtf());
    edit.Redo();  // reloads the letter
    EXPECT_TRUE(rtf() == split) << FirstDifference(split, rtf());
}

// Replace all that finds nothing changes nothing and is no undo step: the step before it is
// the one undone next.
TEST_F(UndoPropertyTest, ReplaceAllThatFindsNothingIsNoUndoStep) {
    TRtRichText edit;
    Open(edit, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Dear Ann,\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    edit.SetCaretPos(4);
    QTest::keyClicks(&edit, "est");
    const std::string typed = rtf();
    const std::size_t steps = edit.RtfText().UndoSteps().size();
    TRtFindRequest request;
    request.FindText = u"zebra";
    request.ReplaceText = u"horse";
    request.ReplaceAll = true;
    edit.SetCaretPos(0);
    edit.ReplaceText(request);
    EXPECT_EQ(rtf(), typed);
    EXPECT_EQ(edit.RtfText().UndoSteps().size(), steps);
    EXPECT_EQ(edit.RtfText().GetUndoKind(), ukInput);
    edit.Undo();
    EXPECT_TRUE(rtf() == before) << FirstDifference(before, rtf());
}

// A numbered paragraph deleted with others comes back numbered as it was even after a redo
// reloaded the letter (which builds the list of number styles anew).
TEST_F(UndoPropertyTest, ADeletedNumberedParagraphKeepsItsNumberingAfterARedoReloadedTheLetter) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First "
         "line.\\par\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent360{\\pntxta{.}}}"
         " Numbered line.\\par\\pard Last line.\\par}");
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();
    ASSERT_NE(before.find("\\pntext"), std::string::npos) << before;

    edit.SelectText(5, 25);  // from "First" over the numbered line into "Last"
    QTest::keyClick(&edit, Qt::Key_Delete);
    const std::string deleted = rtf();
    ASSERT_EQ(deleted.find("\\pntext"), std::string::npos) << deleted;
    ExpectUndoneThroughAReload(edit, deleted, before);
}

// Two pictures of a deleted paragraph come back each as itself on undo, also when a reload
// meanwhile gave the ids they had to other pictures.
TEST_F(UndoPropertyTest, TwoPicturesOfADeletedParagraphComeBackEachAsItself) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First "
         "line.\\par\\pard Two\\par Last line.\\par}",
         Redo::On, UndoSteps::Kept);
    Random rng(11);
    edit.SetCaretPos(15);  // after "Two"
    ASSERT_NE(edit.ObjectEnv().InsertObject(SmallPicture(rng)), 0);
    ASSERT_NE(edit.ObjectEnv().InsertObject(SmallPicture(rng)), 0);
    edit.SetCaretPos(edit.CharacterCount() - 2);  // in "Last line."
    ASSERT_NE(edit.ObjectEnv().InsertObject(SmallPicture(rng)), 0);
    edit.RtfText().FreeUndoSteps();
    const auto rtf = [&] { return Rtf(edit); };
    const std::string before = rtf();

    edit.SelectText(5, 16);  // from "First" over "Two" and its pictures into "Last"
    QTest::keyClick(&edit, Qt::Key_Delete);
    const std::string deleted = rtf();
    ASSERT_NE(deleted, before);
    // The redo reloads the letter: the picture left takes the first id.
    ExpectUndoneThroughAReload(edit, deleted, before);
}

// A character style given at the caret in an empty paragraph becomes the paragraph's end
// look, which the letter keeps: it is an undo step of its own.
TEST_F(UndoPropertyTest, AStyleGivenInAnEmptyParagraphIsUndoneByItself) {
    TRtRichText edit;
    Open(edit,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 First\\par\\par "
         "Last\\par}",
         Redo::On, UndoSteps::Kept);
    const auto rtf = [&] { return Rtf(edit); };
    edit.SetCaretPos(edit.CharacterCount() - 1);
    QTest::keyClicks(&edit, "x");
    const std::string typed = rtf();
    edit.SetCaretPos(6);  // in the empty paragraph
    ASSERT_EQ(edit.RtfText().Cursor().Par->FirstLine()->Length(), 0);
    uint8_t kind = kButtonDown;
    edit.ExecuteToolCommand(nullptr, kind, "", kToolStyle, 7, 0);
    const std::string raised = rtf();
    ASSERT_NE(raised, typed);
    edit.Undo();
    EXPECT_TRUE(rtf() == typed) << FirstDifference(typed, rtf());
    edit.Redo();
    EXPECT_TRUE(rtf() == raised) << FirstDifference(raised, rtf());
}

// A border given without a line to draw (only "double", say) is no border: the text in a
// cell is laid out as in the letter saved and opened again, which keeps no trace of it, so
// the space that evens out the row's cells stays the same through the edits that follow.
TEST_F(UndoPropertyTest, ABorderWithoutALineLeavesTheCellsTextWhereItWas) {
    for (const uint16_t flags : {kBorderDouble, kBorderDotted, kBorderCell}) {
        SCOPED_TRACE(flags);
        TRtRichText edit;
        Open(edit,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
             "\\trowd\\cellx2400\\cellx4800\\pard\\intbl one\\cell two\\cell\\row "
             "\\pard After.\\par}");
        edit.SetCaretPos(1);
        edit.SetBorders(flags, 1, 0, 0);
        // The cell's lines fill up, a letter at a time, and break where they break in the
        // letter opened again.
        for (int i = 0; i < 300; ++i) {
            QTest::keyClicks(&edit, "i");
            const std::string typed = Rtf(edit);
            TRtRichText reopened;
            Open(reopened, typed);
            ASSERT_TRUE(Rtf(reopened) == typed)
                << "after " << i + 1 << " letters" << FirstDifference(typed, Rtf(reopened));
        }
    }
}

TEST_F(UndoPropertyTest, EveryEditIsUndoneAndRedoneExactly) {
    constexpr int kSeedCount = 300;
    std::vector<int> seeds;
    for (int seed = 1; seed <= kSeedCount; ++seed) seeds.push_back(seed);
    if (const int first = EnvNumber("LKS_UNDO_SEED", 0); first > 0) {
        seeds.clear();
        for (int i = 0; i < EnvNumber("LKS_UNDO_SEQUENCES", 1); ++i) seeds.push_back(first + i);
    }
    for (const int seed : seeds) {
        Session session(static_cast<unsigned>(seed), dialogs);
        // The states the edits went through, the original first.
        std::vector<std::string> states{session.Rtf()};
        const int edits = EnvNumber("LKS_UNDO_EDITS", kEditsPerSequence);
        for (int i = 0; i < edits; ++i) {
            const std::string before = session.Rtf();
            const std::string edit = session.RunOne();
            if (std::getenv("LKS_UNDO_TRACE"))
                std::cerr << i << " " << edit << " kind "
                          << int(session.Edit().RtfText().GetUndoKind()) << " steps "
                          << session.Edit().RtfText().UndoSteps().size() << " state "
                          << (session.Rtf() == before ? -1 : int(states.size())) << "\n";
            const std::string after = session.Rtf();
            if (after == before) continue;
            states.push_back(after);
            // Every other edit is undone and redone at once; the others stay on the undo
            // stack as the edit recorded them, for the undo of all below.
            if (i % 2 != 0 && !std::getenv("LKS_UNDO_EVERY")) continue;
            const std::string where =
                "seed " + std::to_string(seed) + ", edit " + std::to_string(i) + " (" + edit + ")";
            session.Edit().Undo();
            const std::string undone = session.Rtf();
            if (const char* dir = std::getenv("LKS_UNDO_DUMP");
                dir != nullptr && undone != before) {
                std::ofstream(std::string(dir) + "/before.rtf") << before;
                std::ofstream(std::string(dir) + "/undone.rtf") << undone;
            }
            ASSERT_TRUE(undone == before)
                << "undo after " << where << FirstDifference(before, undone);
            session.Edit().Redo();
            const std::string redone = session.Rtf();
            if (const char* dir = std::getenv("LKS_UNDO_DUMP"); dir != nullptr && redone != after) {
                std::ofstream(std::string(dir) + "/before.rtf") << before;
                std::ofstream(std::string(dir) + "/after.rtf") << after;
                std::ofstream(std::string(dir) + "/redone.rtf") << redone;
            }
            ASSERT_TRUE(redone == after)
                << "redo after " << where << FirstDifference(after, redone);
        }
        // All undone, then all redone. Typing and deleting in one paragraph make one step, so
        // an undo may take back several edits, but each gives a state the edits went through,
        // in turn.
        const std::string where = "seed " + std::to_string(seed);
        int undone = 0;
        std::size_t reached = states.size() - 1;
        // The texts the undos gave, the final first: where a redo of all comes to.
        std::vector<std::string> undoneStates{session.Rtf()};
        for (; session.Edit().RtfText().GetUndoKind() != ukNone && undone < 10 * kEditsPerSequence;
             ++undone) {
            session.Edit().Undo();
            const std::string now = session.Rtf();
            undoneStates.push_back(now);
            if (const char* dir = std::getenv("LKS_UNDO_DUMP")) {
                for (std::size_t k = 0; k < states.size(); ++k)
                    std::ofstream(std::string(dir) + "/state" + std::to_string(k) + ".rtf")
                        << states[k];
                std::ofstream(std::string(dir) + "/undo" + std::to_string(undone + 1) + ".rtf")
                    << now;
            }
            std::size_t at = reached + 1;
            while (at > 0 && states[at - 1] != now) --at;
            ASSERT_GT(at, 0u) << where << ", undo " << undone + 1 << " gave a state never seen"
                              << FirstDifference(states[reached], now);
            reached = at - 1;
        }
        ASSERT_EQ(reached, 0u) << where << ": undoing all did not give the original";
        // The redo chain keeps the texts nearest to the original within the undo memory
        // limit; where the editor holds fewer than the undos, it dropped the rest to keep
        // within the limit, and redoing all comes as far as the texts it kept reach.
        const TRtRTFText& text = session.Edit().RtfText();
        const auto kept = static_cast<int>(text.RedoStates().size());
        ASSERT_LE(kept, undone) << where;
        if (kept < undone) {
            std::size_t bytes = 0;
            for (const RedoState& state : text.RedoStates()) bytes += state.Snapshot.size();
            const std::string& dropped = undoneStates[static_cast<std::size_t>(undone - kept - 1)];
            ASSERT_GT(bytes + dropped.size(), static_cast<std::size_t>(text.Options().UndoLimit))
                << where << ": the redo chain holds " << kept << " of " << undone
                << " texts, within the undo memory limit";
        }
        const std::string& expected =
            kept < undone ? undoneStates[static_cast<std::size_t>(undone - kept)] : states.back();
        for (int i = 0; i < undone; ++i) session.Edit().Redo();
        const std::string final = session.Rtf();
        ASSERT_TRUE(final == expected) << where << ": redoing all did not give the "
                                       << (kept < undone ? "text the redo chain kept" : "final")
                                       << FirstDifference(expected, final);
    }
}

}  // namespace
}  // namespace lks::richtext
