/*
 * Checks how a TRtRTFText keeps its object records: the ids it gives them, when a shared object is
 * released, and how records are found, anchored, placed, sized and cleaned up. A record holds its
 * object through a shared pointer, so several tests drop their own reference first and then watch
 * whether the text lets the object go. Destruction shows in an outside counter and the destroying
 * event in a second one, which lets a test tell the end of an object from the announcement of it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddLine;
using testing::AddParagraph;
using testing::PlaceObject;

// An object that reports on itself. Its end is counted outside, since a destroyed probe cannot be
// asked, while veto and box are read at the moment of the call, so a test may change them after
// construction.
class Probe : public TRtObjectBase {
  public:
    explicit Probe(std::string name = {}, int* destroyed = nullptr) : destroyed_(destroyed) {
        SetObjName(std::move(name));
    }
    ~Probe() override {
        if (destroyed_ != nullptr) ++*destroyed_;
    }
    std::string ClassName() const override { return "Probe"; }
    void HideControl() override { ++hidden; }
    // A set veto makes the probe refuse destruction.
    bool CanDestroy() override { return !veto; }
    std::optional<uint8_t> TagFieldBoxOptions() const override { return box; }

    int hidden = 0;
    bool veto = false;
    // Left empty, the probe reports no box options at all, which differs from reporting 0.
    std::optional<uint8_t> box;

  private:
    // Not owned; null when a test does not count destructions.
    int* destroyed_;
};

TEST(TextObjects, IdsAreOneMoreThanTheLargest) {
    TRtRTFText text;
    EXPECT_EQ(text.AddTextObject(nullptr)->Id, 1);
    EXPECT_EQ(text.AddTextObject(nullptr)->Id, 2);
    // Removing 1 leaves 2 as the largest id, so the next record gets 3 and the gap at 1 is not
    // filled.
    EXPECT_TRUE(text.DeleteTextObject(1));
    EXPECT_EQ(text.AddTextObject(nullptr)->Id, 3);
    // A second deletion of the same id finds no record and reports false.
    EXPECT_FALSE(text.DeleteTextObject(1));
    EXPECT_EQ(text.FindTextObject(0), nullptr);
    EXPECT_EQ(text.FindTextObject(3)->Id, 3);
}

TEST(TextObjects, IdsDoNotWrapPastSixteenBits) {
    TRtRTFText text;
    text.AddTextObject(nullptr);
    // One more than 0xFFFF would wrap to 0 in a 16-bit id, and no record is found under 0. With 1
    // and 0xFFFF taken, the expected 2 is the lowest free id.
    text.AddTextObject(nullptr)->Id = 0xFFFF;
    EXPECT_EQ(text.AddTextObject(nullptr)->Id, 2);
}

TEST(TextObjects, SharedObjectSurvivesDeletionOfOneRecord) {
    TRtRTFText text;
    int destroyed = 0;
    std::vector<std::string> events;
    text.Events().OnTextObjectDestroying = [&](TRtObjectBase& o) { events.push_back(o.ObjName()); };
    auto logo = std::make_shared<Probe>("logo", &destroyed);
    // This pointer is read again after the next add, so a record has to keep its address when
    // another is added.
    TTextObj* a = text.AddTextObject(logo);
    TTextObj* b = text.AddTextObject(logo);
    // The ids are copied now because the records behind a and b are deleted below.
    const uint16_t aId = a->Id, bId = b->Id;
    // From here the two records are the sole owners, so the second deletion must end the object.
    logo.reset();
    EXPECT_TRUE(text.DeleteTextObject(aId));
    EXPECT_EQ(destroyed, 0);
    // The event belongs to the object's end and not to the record's, so deleting one of two
    // records stays silent.
    EXPECT_TRUE(events.empty());
    EXPECT_NE(text.FindTextObject(bId)->Object, nullptr);
    EXPECT_TRUE(text.DeleteTextObject(bId));
    EXPECT_EQ(destroyed, 1);
    // The handler could still read the name, so the event comes before the object is destroyed.
    EXPECT_EQ(events, std::vector<std::string>{"logo"});
}

TEST(TextObjects, FreeTextObject) {
    TRtRTFText text;
    int destroyed = 0;
    int events = 0;
    text.Events().OnTextObjectDestroying = [&](TRtObjectBase&) { ++events; };
    auto shared = std::make_shared<Probe>("s", &destroyed);
    text.AddTextObject(shared);
    TTextObj* second = text.AddTextObject(shared);
    text.FreeTextObject(shared.get());  // two records: nothing happens
    EXPECT_EQ(second->Object, shared);

    auto single = std::make_shared<Probe>("one", &destroyed);
    TTextObj* record = text.AddTextObject(single);
    // The raw pointer names the object in the call below; holding the shared pointer instead would
    // keep the object alive.
    Probe* raw = single.get();
    single.reset();
    text.FreeTextObject(raw);
    EXPECT_EQ(record->Object, nullptr);  // the record forgets it
    EXPECT_EQ(destroyed, 1);
    // The object with two records has caused no event, so the count comes from the single one
    // alone.
    EXPECT_EQ(events, 1);

    // While the owning editor is being destroyed the event is not fired.
    text.SetOwnerDestroying(true);
    auto quiet = std::make_shared<Probe>("q", &destroyed);
    text.AddTextObject(quiet);
    Probe* q = quiet.get();
    quiet.reset();
    text.FreeTextObject(q);
    // The owner flag silences the event but does not keep the object: the count goes from 1 to 2
    // while events stays at 1.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(events, 1);
}

TEST(TextObjects, VetoSuppressesTheEventAndTheRecordStillLetsGo) {
    TRtRTFText text;
    int events = 0;
    text.Events().OnTextObjectDestroying = [&](TRtObjectBase&) { ++events; };
    auto kept = std::make_shared<Probe>("kept");  // its other owner keeps it
    kept->veto = true;
    TTextObj* record = text.AddTextObject(kept);
    text.FreeTextObject(kept.get());
    EXPECT_EQ(events, 0);
    EXPECT_EQ(record->Object, nullptr);
    // Before the call the test and the record each held a share. One is left, so the record
    // released its own although the object refused to be destroyed.
    EXPECT_EQ(kept.use_count(), 1);
}

TEST(TextObjects, HandlerErrorsWhileFreeingAreSwallowed) {
    TRtRTFText text;
    text.Events().OnTextObjectDestroying = [](TRtObjectBase&) {
        throw std::runtime_error("handler");
    };
    // The first record of a new text has id 1, which the deletion below relies on.
    text.AddTextObject(std::make_shared<Probe>());
    EXPECT_NO_THROW(text.DeleteTextObject(1));
}

TEST(TextObjects, FreeAllTextObjects) {
    TRtRTFText text;
    int destroyed = 0;
    int events = 0;
    text.Events().OnTextObjectDestroying = [&](TRtObjectBase&) { ++events; };
    text.SetOwnerDestroying(true);  // not checked here
    auto a = std::make_shared<Probe>("a", &destroyed);
    text.AddTextObject(a);
    text.AddTextObject(a);
    text.AddTextObject(std::make_shared<Probe>("b", &destroyed));
    // Four records now hold two distinct objects, and one record holds none. The expected counts
    // of 2 are therefore per object, not per record.
    text.AddTextObject(nullptr);
    a.reset();
    text.FreeAllTextObjects();
    // The records go too, whereas FreeTextObject leaves the record in place with an empty Object.
    EXPECT_TRUE(text.TextObjects().empty());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(events, 2);
}

TEST(TextObjects, FindByNameIgnoresCase) {
    TRtRTFText text;
    // A record without an object comes first, so the search by name has to step over it.
    text.AddTextObject(nullptr);
    auto sig = std::make_shared<Probe>("Signature");
    TTextObj* record = text.AddTextObject(sig);
    EXPECT_EQ(text.FindTextObjectByName("SIGNATURE"), record);
    // This search gives the object itself, the one above gives its record.
    EXPECT_EQ(FindObjectByName(text, "signature"), sig.get());
    EXPECT_EQ(FindObjectByName(text, "logo"), nullptr);
}

TEST(TextObjects, TagFieldBoxFlags) {
    TRtRTFText text;
    auto field = std::make_shared<Probe>();
    field->box = 0b110;
    TTextObj* r = text.AddTextObject(field);
    EXPECT_EQ(r->BoxFlagA, 1);
    EXPECT_EQ(r->BoxFlagB, 1);
    // Clearing bit 2 while bit 1 stays turns off BoxFlagA alone: A follows bit 2 and B follows bit
    // 1. The second add reads the options afresh for its new record.
    field->box = 0b010;
    r = text.AddTextObject(field);
    EXPECT_EQ(r->BoxFlagA, 0);
    EXPECT_EQ(r->BoxFlagB, 1);
}

TEST(TextObjects, UnusedInLineObjectsGoAfterALayoutPass) {
    TRtRTFText text;
    int destroyed = 0;
    AddParagraph(text, u"one");
    AddParagraph(text, u"two");
    TTextObj* met = text.AddTextObject(std::make_shared<Probe>("met", &destroyed));
    TTextObj* missed = text.AddTextObject(std::make_shared<Probe>("missed", &destroyed));
    TTextObj* header = text.AddTextObject(std::make_shared<Probe>("header", &destroyed));
    // A header record is never marked in this test, yet it must stay: the clean-up spares it
    // because of its owner.
    header->ObjOwner = ooHeader;
    TTextObj* anchored = text.AddTextObject(std::make_shared<Probe>("anchored", &destroyed));
    anchored->ObjMode = omParagraph;
    // Records anchored to a paragraph are judged by the anchor, not by the mark. The text has two
    // paragraphs, so 2, equal to the count, is still kept, while 3 below lies past it and goes.
    anchored->ObjAnchor = 2;
    TTextObj* lost = text.AddTextObject(std::make_shared<Probe>("lost", &destroyed));
    lost->ObjMode = omParagraph;
    lost->ObjAnchor = 3;
    const uint16_t metId = met->Id, headerId = header->Id, anchoredId = anchored->Id;
    // A stale mark, as if left by an earlier pass. Without the reset it would save this record
    // from the clean-up.
    missed->ObjMarked = true;

    text.ResetTextObjectMarks();
    EXPECT_FALSE(missed->ObjMarked);
    met->ObjMarked = true;  // what the layout does for the characters it meets
    text.DeleteUnusedTextObjects();

    std::vector<uint16_t> left;
    for (const auto& r : text.TextObjects()) left.push_back(r.Id);
    EXPECT_EQ(left, (std::vector<uint16_t>{metId, headerId, anchoredId}));
    EXPECT_EQ(destroyed, 2);
}

TEST(TextObjects, ParagraphAnchors) {
    TRtRTFText text;
    // Returns the id and not the pointer, because some of these records are deleted before the
    // last checks.
    auto add = [&](int32_t anchor, uint8_t owner = ooBody) {
        TTextObj* r = text.AddTextObject(nullptr);
        r->ObjMode = omParagraph;
        r->ObjAnchor = anchor;
        r->ObjOwner = owner;
        return r->Id;
    };
    const uint16_t a = add(0), b = add(2), c = add(5), d = add(2, ooFooter);
    TTextObj* inLine = text.AddTextObject(nullptr);
    inLine->ObjAnchor = 4;
    // Body anchors at or above 2 move up by one: 2 becomes 3 and 5 becomes 6, while 0 stays. The
    // footer record and the in-line one are left alone.
    text.ShiftObjectAnchors(2, true);
    EXPECT_EQ(text.FindTextObject(a)->ObjAnchor, 0);
    EXPECT_EQ(text.FindTextObject(b)->ObjAnchor, 3);
    EXPECT_EQ(text.FindTextObject(c)->ObjAnchor, 6);
    EXPECT_EQ(inLine->ObjAnchor, 4);
    // The way back: anchors from 3 on move down by one, so b returns from 3 to 2.
    text.ShiftObjectAnchors(3, false);
    EXPECT_EQ(text.FindTextObject(b)->ObjAnchor, 2);
    EXPECT_EQ(text.FindTextObject(d)->ObjAnchor, 2);
    text.DeleteParagraphObjects(2);
    EXPECT_EQ(text.FindTextObject(b), nullptr);
    EXPECT_NE(text.FindTextObject(d), nullptr);  // another text's record
    EXPECT_NE(text.FindTextObject(a), nullptr);
}

TEST(TextObjects, PositionOnSecondPageLeavesABlank) {
    TRtRTFText text;
    AddParagraph(text, u"first page");
    TParagraph* second = AddParagraph(text, u"xx xx");
    // The break puts this paragraph on the second page, which is page 1 when counting from 0.
    second->SetParFlags(second->ParFlags() | kParPageBreak);
    auto probe = std::make_shared<Probe>();
    TTextObj* record = text.AddTextObject(probe);
    TLine& line = *second->FirstLine();
    PlaceObject(line, 2, *record);
    // Cleared so that finding the flag set at the end proves that the positioning asked for a new
    // layout.
    second->SetParFlags(second->ParFlags() & ~kParNeedsFormat);

    // An anchor of -1 has the page worked out from where the object's character stands.
    text.PositionTextObject(record, omPage, -1, 100, 200, kWrapNone);
    EXPECT_EQ(record->ObjMode, omPage);
    EXPECT_EQ(record->ObjAnchor, 1);
    EXPECT_EQ(record->XOffset, 100);
    EXPECT_EQ(record->YOffset, 200);
    EXPECT_EQ(record->WrapMode, kWrapNone);
    EXPECT_FALSE(record->ObjShown);
    EXPECT_TRUE(record->ObjMarked);
    EXPECT_EQ(probe->hidden, 1);
    // The object's character is replaced by a blank and not removed, so the line keeps its length
    // and later offsets stay valid.
    EXPECT_EQ(line.Text(), u"xx xx");
    EXPECT_EQ(line.Chars()[2], u' ');
    // Tag and style must be cleared with the character, or the blank would still point to the
    // record.
    EXPECT_EQ(line.Attrs()[2].Tag, 0);
    EXPECT_FALSE(line.Attrs()[2].Style.Contains(TOneWrtStyle::afsIsObject));
    EXPECT_TRUE(second->HasFlag(kParNeedsFormat));
}

TEST(TextObjects, PositionAnchors) {
    struct Case {
        uint8_t mode;
        int32_t anchor;
        int32_t expected;
    };
    const Case cases[] = {
        {omParagraph, -1, 2},  // the paragraph index
        {omPage, -1, 1},       // a line that starts a page counts too
        {omParagraph, 7, 7},   // an explicit anchor wins
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        AddParagraph(text, u"a");
        TParagraph* b = AddParagraph(text, u"b");
        TLine* newPageLine = AddLine(text, *b, u"new page");
        // No paragraph here has a page break; the flag on a line inside the second paragraph is
        // enough to put the object on page 1.
        newPageLine->SetLineFlags(newPageLine->LineFlags() | kLineStartsPage);
        TParagraph* target = AddParagraph(text, u"obj");
        TTextObj* record = text.AddTextObject(nullptr);
        PlaceObject(*target->FirstLine(), 0, *record);
        text.PositionTextObject(record, c.mode, c.anchor, 0, 0, 0);
        EXPECT_EQ(record->ObjAnchor, c.expected);
    }
}

TEST(TextObjects, PositionDoesNothingInLineOrWithoutRecord) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"x");
    TTextObj* record = text.AddTextObject(nullptr);
    PlaceObject(*p->FirstLine(), 0, *record);
    text.PositionTextObject(record, omInLine, -1, 0, 0, 0);
    text.PositionTextObject(nullptr, omPage, -1, 0, 0, 0);
    // The object character is still there, so neither call has blanked it.
    EXPECT_EQ(p->FirstLine()->Chars()[0], kObjectChar);
    EXPECT_EQ(record->ObjMode, omInLine);
}

TEST(TextObjects, UpdateSize) {
    TRtRTFText text;
    text.Header().SetResolutionX(96);
    text.Header().SetResolutionY(144);
    TTextObj* bare = text.AddTextObject(nullptr);
    text.UpdateTextObjectSize(*bare);
    EXPECT_EQ(bare->Width, 32);
    EXPECT_EQ(bare->Height, 32);
    EXPECT_EQ(bare->LayoutWidth, 2);  // 32 * 96 / 1440
    // 32 * 144 / 1440 is 3.2, and the fraction is dropped.
    EXPECT_EQ(bare->LayoutHeight, 3);

    auto probe = std::make_shared<Probe>();
    probe->SetWidthTW(1440);
    probe->SetHeightTW(720);
    TTextObj* sized = text.AddTextObject(probe);
    // Width is left unset and is taken from the object, while this height wins over the object's
    // 720. In layout units that gives 1440 * 96 / 1440 = 96 and 2880 * 144 / 1440 = 288.
    sized->Height = 2880;  // a set size is kept
    text.UpdateTextObjectSize(*sized);
    EXPECT_EQ(sized->Width, 1440);
    EXPECT_EQ(sized->Height, 2880);
    EXPECT_EQ(sized->LayoutWidth, 96);
    EXPECT_EQ(sized->LayoutHeight, 288);
}

TEST(TextObjects, CheckPropertiesOnceUnlessAskedAgain) {
    TRtRTFText text;
    auto a = std::make_shared<Probe>("a");
    auto b = std::make_shared<Probe>("b");
    TTextObj* ra = text.AddTextObject(a);
    text.AddTextObject(b);
    std::vector<std::string> seen;
    text.Events().OnTextObjectCheckProperties = [&](TRtObjectBase& o, bool& callAgain) {
        seen.push_back(o.ObjName());
        if (o.ObjName() == "a") {
            EXPECT_EQ(o.TextObj(), ra);
        }
        // Asking to be called again leaves b unchecked, so the second pass visits b but skips a.
        callAgain = o.ObjName() == "b";
    };
    text.CheckTextObjects();
    text.CheckTextObjects();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_TRUE(a->PropertiesChecked());
    EXPECT_FALSE(b->PropertiesChecked());
    EXPECT_EQ(a->TextObj(), nullptr);  // the temporary link is undone
}

TEST(TextObjects, ObjectDefaults) {
    Probe p;
    EXPECT_EQ(p.GetNaturalWidth(), 1001);
    EXPECT_EQ(p.GetNaturalHeight(), 721);
    EXPECT_FALSE(p.SizeSet());
    // The width alone is enough for the size to count as set.
    p.SetWidthTW(10);
    EXPECT_TRUE(p.SizeSet());
}

}  // namespace
}  // namespace lks::richtext
