// The HTML elements of the form controls: written escaped, read back through the hooks an
// HTML reader calls, and bounded against hostile values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf16.h"
#include "richtext/document/form_controls.h"
#include "richtext/document/html_text.h"
#include "richtext/document/picture_object.h"

namespace lks::richtext {
namespace {

// Feeds HTML to an object as an HTML reader does: the first element to ReadHTMLTag, then
// the tags that follow to ReadHTMLSubTag until one ends the element, and the characters
// between them (decoded) to AddHTMLChar while the object takes content.
void Feed(TRtObject& object, std::string_view html) {
    bool started = false;
    bool content = false;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t end = std::min(html.find('<', i), html.size());
            if (started && content)
                for (char16_t c : platform::Utf8ToUtf16(DecodeHTML(html.substr(i, end - i))))
                    object.AddHTMLChar(c);
            i = end;
            continue;
        }
        const std::size_t close = html.find('>', i);
        ASSERT_NE(close, std::string_view::npos) << html;
        std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const std::size_t nameEnd = std::min(tag.find(' '), tag.size());
        const std::string_view name = tag.substr(0, nameEnd);
        std::vector<HTMLAttribute> attributes;
        std::size_t a = nameEnd;
        while (a < tag.size()) {
            while (a < tag.size() && tag[a] == ' ') ++a;
            const std::size_t eq = tag.find('=', a);
            if (eq == std::string_view::npos) break;
            std::size_t valueEnd = eq + 1;
            if (valueEnd < tag.size() && tag[valueEnd] == '"')
                valueEnd = tag.find('"', valueEnd + 1) + 1;
            else
                valueEnd = std::min(tag.find(' ', valueEnd), tag.size());
            attributes.push_back({std::string(tag.substr(a, eq - a)),
                                  std::string(tag.substr(eq + 1, valueEnd - eq - 1))});
            a = valueEnd;
        }
        if (!started) {
            content = object.ReadHTMLTag(name, attributes);
            started = true;
        } else if (!object.ReadHTMLSubTag(name)) {
            return;
        }
    }
}

std::string Html(TRtObject& object) {
    std::string html;
    object.WriteHTML(html, "/tmp/");
    return html;
}

// A name and a value that try to leave their attribute and open elements of their own.
const std::string kHostileName = "n\"a'm<e>&x";
const std::string kHostileValue = "v\" onclick=\"alert(1)\"><script>x</script>&amp;\r\nend";

TEST(FormControlsHtml, AnEditIsAnInputOfTypeText) {
    TRtOEdit edit;
    edit.SetObjName("Name");
    edit.SetText("Smith & Sons");
    EXPECT_EQ(Html(edit), "<INPUT NAME=\"Name\" TYPE=text TEXT=\"Smith &amp; Sons\"></INPUT>");

    TRtOEdit read;
    read.SetText("old");
    Feed(read, "<input name=\"Other\" value=\"From value\"></input>");
    EXPECT_EQ(read.ObjName(), "Other");
    EXPECT_EQ(read.GetText(), "From value");
    EXPECT_EQ(read.HeightTW(), 300);
    // NAME clears the text; an element without content is not fed characters.
    Feed(read, "<INPUT NAME=\"Third\">");
    EXPECT_EQ(read.GetText(), "");
}

TEST(FormControlsHtml, EachControlReadsBackWhatItWrote) {
    struct Case {
        const char* label;
        std::function<std::unique_ptr<TRtObject>()> make;
        std::function<std::string(TRtObject&)> describe;
    };
    auto describeEdit = [](TRtObject& o) { return o.ObjName() + "|" + o.GetText(); };
    auto describeCheck = [](TRtObject& o) { return o.ObjName() + "|" + o.GetText(); };
    auto describeCombo = [](TRtObject& o) {
        std::string out = o.ObjName();
        for (const std::string& item : dynamic_cast<TRtOComboBox&>(o).Items()) out += "|" + item;
        return out;
    };
    auto describeMemo = [](TRtObject& o) {
        std::string out =
            o.ObjName() + " " + std::to_string(o.WidthTW()) + "x" + std::to_string(o.HeightTW());
        for (const std::string& line : dynamic_cast<TRtOMemo&>(o).Lines()) out += "|" + line;
        return out;
    };
    const Case cases[] = {
        {"edit",
         [] {
             auto edit = std::make_unique<TRtOEdit>();
             edit->SetText(kHostileValue);
             return edit;
         },
         describeEdit},
        {"check box",
         [] {
             auto check = std::make_unique<TRtOCheckBox>();
             check->SetText(kHostileValue);
             return check;
         },
         describeCheck},
        {"combo box",
         [] {
             auto combo = std::make_unique<TRtOComboBox>();
             combo->SetItems({"one", "<two> & \"three\"", "\xC3\xBC\xE2\x82\xAC", ""});
             return combo;
         },
         describeCombo},
        {"memo",
         [] {
             auto memo = std::make_unique<TRtOMemo>();
             memo->SetLines({"", "first <b>", "&lt;kept&gt;", "", "last"});
             memo->SetWidthTW(20 * 70);  // 20 columns of a 10-point font
             memo->SetHeightTW(6 * 280);
             return memo;
         },
         describeMemo},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TRtObject> written = c.make();
        written->SetObjName(kHostileName);
        const std::string html = Html(*written);
        // Nothing the values hold opens an element or ends the attribute.
        EXPECT_EQ(html.find("<script"), std::string::npos) << c.label << ": " << html;
        EXPECT_EQ(html.find("<b>"), std::string::npos) << c.label << ": " << html;
        EXPECT_EQ(html.find("\" onclick"), std::string::npos) << c.label << ": " << html;
        const std::unique_ptr<TRtObject> read = c.make();
        read->SetObjName("before");
        read->SetText("before");
        if (auto* combo = dynamic_cast<TRtOComboBox*>(read.get())) combo->SetItems({"x"});
        if (auto* memo = dynamic_cast<TRtOMemo*>(read.get())) {
            memo->SetLines({"x"});
            memo->SetWidthTW(1);
            memo->SetHeightTW(1);
        }
        Feed(*read, html);
        EXPECT_EQ(c.describe(*read), c.describe(*written)) << c.label << ": " << html;
    }
}

TEST(FormControlsHtml, AComboBoxWritesOneOptionPerItem) {
    TRtOComboBox combo;
    combo.SetObjName("Pick");
    combo.SetItems({"a", "b"});
    EXPECT_EQ(Html(combo), "<SELECT NAME=\"Pick\" TYPE=text><OPTION>a\n\r<OPTION>b\n\r</SELECT>");
    // Characters before the first OPTION belong to no item; the element ends at its end tag.
    TRtOComboBox read;
    Feed(read, "<select name=x text=\"shown\">stray<option>one<Option>two</select><option>no");
    EXPECT_EQ(read.Items(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(read.GetText(), "shown");
    EXPECT_EQ(read.HeightTW(), 300);
}

TEST(FormControlsHtml, AMemoIsATextAreaSizedInRowsAndColumnsOfItsFont) {
    TRtOMemo memo;
    memo.SetObjName("Notes");
    memo.Font().PointSize = 12;
    memo.SetHeightTW(4 * 12 * 28 + 100);  // rows are whole
    memo.SetWidthTW(30 * 12 * 7);
    memo.SetLines({"a", "b"});
    EXPECT_EQ(Html(memo),
              "<TEXTAREA NAME=\"Notes\" ROWS=\"4\" COLS=\"30\">a&#13;&#10;b</TEXTAREA>");
    // A font without a size counts as 10 points instead of dividing by zero.
    memo.Font().PointSize = 0;
    EXPECT_NE(Html(memo).find("ROWS=\"5\" COLS=\"36\""), std::string::npos) << Html(memo);

    // Line breaks of every kind start lines.
    TRtOMemo read;
    Feed(read, "<TEXTAREA ROWS=2 COLS=3>one\rtwo\nthree\r\nfour</TEXTAREA>");
    EXPECT_EQ(read.Lines(), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(read.HeightTW(), 2 * 280);
    EXPECT_EQ(read.WidthTW(), 3 * 70);
}

TEST(FormControlsHtml, HostileValuesAreBoundedWhenRead) {
    // Huge rows and columns give at most 22 inches; no number or an overflow keeps the size.
    TRtOMemo memo;
    memo.SetWidthTW(1000);
    memo.SetHeightTW(2000);
    Feed(memo, "<TEXTAREA ROWS=\"2000000000\" COLS=\"99999999999\"></TEXTAREA>");
    EXPECT_EQ(memo.HeightTW(), kMaxHTMLObjectTwips);
    EXPECT_EQ(memo.WidthTW(), 1000);
    Feed(memo, "<TEXTAREA ROWS=\"-3\" COLS=\"abc\"></TEXTAREA>");
    EXPECT_EQ(memo.HeightTW(), kMaxHTMLObjectTwips);
    EXPECT_EQ(memo.WidthTW(), 1000);

    // Long values and names are cut, never in the middle of a character.
    TRtOEdit edit;
    std::string longValue;
    for (int i = 0; i < 20000; ++i) longValue += "\xE2\x82\xAC";
    Feed(edit, "<INPUT NAME=\"" + std::string(5000, 'n') + "\" TEXT=\"" + longValue + "\">");
    EXPECT_EQ(edit.ObjName().size(), kMaxHTMLName);
    EXPECT_LE(edit.GetText().size(), kMaxHTMLValue);
    EXPECT_GT(edit.GetText().size(), kMaxHTMLValue - 3);
    EXPECT_TRUE(platform::IsValidUtf8(edit.GetText()));

    // Items are counted and cut; the memo's content is cut.
    TRtOComboBox combo;
    std::string options = "<SELECT>";
    for (std::size_t i = 0; i < kMaxHTMLItems + 50; ++i) options += "<OPTION>i";
    options += "<OPTION>" + std::string(kMaxHTMLValue + 10, 'y') + "</SELECT>";
    Feed(combo, options);
    EXPECT_EQ(combo.Items().size(), kMaxHTMLItems);
    TRtOComboBox longItem;
    Feed(longItem, "<SELECT><OPTION>" + std::string(kMaxHTMLValue + 10, 'y') + "</SELECT>");
    ASSERT_EQ(longItem.Items().size(), 1u);
    EXPECT_EQ(longItem.Items()[0].size(), kMaxHTMLValue);
    TRtOMemo big;
    Feed(big, "<TEXTAREA>" + std::string(kMaxHTMLContent + 100, 'z') + "</TEXTAREA>");
    ASSERT_EQ(big.Lines().size(), 1u);
    EXPECT_EQ(big.Lines()[0].size(), kMaxHTMLContent);
}

TEST(FormControlsHtml, CharacterReferencesAreDecodedSafely) {
    const std::pair<const char*, const char*> cases[] = {
        {"a&amp;b&lt;c&gt;d&quot;e&apos;f&nbsp;g", "a&b<c>d\"e'f\xC2\xA0g"},
        {"&#65;&#x42;&#X43;&AMP;", "ABC&"},
        {"&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#999999999999;&unknown;&amp &;", "&#999999999999;&unknown;&amp &;"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeHTML(in), out) << in;
    EXPECT_EQ(EscapeHTML("<a href='x'>\"&\"</a>\t"),
              "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;&#9;");
    EXPECT_EQ(DecodeHTML(EscapeHTML(kHostileValue)), kHostileValue);
}

TEST(FormControlsHtml, TheRuleAndTheTagFieldWriteThroughTheSameHook) {
    TRtOHorzLine rule;
    std::string html;
    static_cast<TRtObject&>(rule).WriteHTML(html, {});
    EXPECT_EQ(html, "<hr SIZE=2>\r\n");
    // Objects without an HTML form write nothing and take no element.
    TRtObject plain;
    plain.WriteHTML(html, {});
    EXPECT_EQ(html, "<hr SIZE=2>\r\n");
    EXPECT_FALSE(plain.ReadHTMLTag("INPUT", {}));
}

}  // namespace
}  // namespace lks::richtext
