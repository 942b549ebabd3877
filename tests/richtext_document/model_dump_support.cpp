/*
 * Turns a rich text model into readable text for comparing, and into a binary snapshot that can be
 * loaded again. The dump walks paragraphs, then lines, then characters, and leaves out what layout
 * decides. The snapshot has no field names or tags: Save and Load, PutChain and GetChain, and
 * PutList and GetList must name the same values in the same order with the same types. Chains,
 * lists and strings start with a 32-bit count, which tells the reader where they end. A change on
 * one side needs the matching change on the other.
 */
#include "tests/richtext_document/model_dump_support.h"

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace lks::richtext::testing {
namespace {

// The byte-sized members go through int so that they print as numbers and not as characters; only
// the style bits are in hex.
void DumpAttr(std::ostringstream& out, const TAttr& a) {
    out << '{' << int{a.FontNr} << ',' << int{a.Size} << ',' << int{a.Color} << ','
        << int{a.BackColor} << ',' << std::hex << a.Style.Bits() << std::dec << ',' << a.Width
        << ',' << a.Height << ',' << a.Ascent << ',' << a.Tag << '}';
}

// The stream is switched to hex from the tabs to the explicit mask and back to decimal before the
// paragraph number. Later output counts on finding it decimal again.
void DumpParagraph(std::ostringstream& out, const TParagraph& p) {
    out << "par fi=" << p.IndentFirst() << " li=" << p.IndentLeft() << " ri=" << p.IndentRight()
        << " sb=" << p.SpaceBefore() << " sa=" << p.SpaceAfter() << " sl=" << p.LineSpacing()
        << " ns=" << int{p.NumberStyle()} << " ol=" << int{p.OutlineLevel()}
        << " shc=" << int{p.ShadingColor()} << " shv=" << int{p.ShadingValue()}
        << " al=" << static_cast<int>(p.Alignment()) << " style=" << p.StyleNr()
        << " id=" << p.ParId() << std::hex << " tabs=" << p.TabSet().Bits()
        << " border=" << BorderFlagsWord(p.Border()) << '/' << BorderDataWord(p.Border())
        << " flags=" << (p.ParFlags() & ~kParNeedsFormat) << " explicit=" << p.ExplicitMask()
        << std::dec << " number=" << p.ParNumber() << " end=";
    DumpAttr(out, p.EndAttr());
    // A paragraph may carry objects of other kinds; only table cells are printed, and all of them,
    // whereas PutChain stores just the first cell it meets.
    for (const TParObject* o = p.ParObjects().get(); o != nullptr; o = o->Next().get()) {
        if (const auto* c = dynamic_cast<const TParObjectTable*>(o)) {
            out << " cell=" << int{c->CellWidth()} << '/' << int{c->CellLeft()} << '/'
                << int{c->CellLock()} << '/' << c->TableId() << '/' << c->CellFormat() << '/'
                << c->CellName() << '/' << c->CellCommand();
        }
    }
    out << "\n  text=";
    const TLine* last = nullptr;
    // Nothing is written between two lines, so the same characters broken at different places give
    // the same dump. Characters appear as hex codes, for example 41 for A, which keeps control
    // characters visible.
    for (const TLine* l = p.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        for (int32_t i = 0; i < l->Length(); ++i) {
            out << std::hex << static_cast<unsigned>(l->Chars()[i]) << std::dec;
            if (l->HasAttrs()) DumpAttr(out, l->Attrs()[i]);
            out << ' ';
        }
        last = l;
    }
    out << "\n  lineend=";
    // A line with attributes has one entry more than it has characters; the entry at index Length
    // belongs to the line end. Only the last line's is shown, because the inner ones depend on
    // where lines break.
    if (last != nullptr && last->HasAttrs()) DumpAttr(out, last->Attrs()[last->Length()]);
    out << '\n';
}

// Prints the record of an item byte by byte, so it works for any item type without knowing its
// members. The item's Text is not part of the dump, though PutList does store it.
template <typename T>
void DumpList(std::ostringstream& out, const char* name, const TRtList<T>& list) {
    out << name << ':';
    for (const auto& item : list.Items()) {
        out << ' ' << item.Key << '=' << item.Name << '[';
        const auto* bytes = reinterpret_cast<const unsigned char*>(&item.Data);
        for (size_t i = 0; i < sizeof(T); ++i) out << int{bytes[i]} << ',';
        out << ']';
    }
    out << '\n';
}

// --- binary snapshot ---

template <typename T>
void Put(std::ostream& out, const T& value) {
    // The bytes are copied as they lie in memory, which is only valid for trivially copyable
    // types. Sizes and byte order are therefore those of the running build, and a snapshot is not
    // a portable file.
    static_assert(std::is_trivially_copyable_v<T>);
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// The type must be given by the caller and have the size of what Put wrote: a wrong one shifts
// every value after it. A stream that ends too soon throws here instead of returning a half-filled
// value.
template <typename T>
T Get(std::istream& in) {
    T value{};
    in.read(reinterpret_cast<char*>(&value), sizeof value);
    if (!in) throw std::runtime_error("snapshot ends early");
    return value;
}

void PutString(std::ostream& out, const std::string& s) {
    Put(out, static_cast<uint32_t>(s.size()));
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

std::string GetString(std::istream& in) {
    std::string s(Get<uint32_t>(in), '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

// The paragraphs are walked twice because the count has to stand before the first of them. A null
// chain is written as a count of 0, which GetChain turns back into a null head.
void PutChain(std::ostream& out, const TParagraph* first) {
    uint32_t count = 0;
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get()) ++count;
    Put(out, count);
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        TParagraph props;
        // Properties are read from a scratch paragraph that receives a copy; the cell data and
        // lines below still come from the original.
        CopyParagraphProperties(props, *p);
        Put(out, props.IndentFirst());
        Put(out, props.IndentLeft());
        Put(out, props.IndentRight());
        Put(out, props.SpaceBefore());
        Put(out, props.SpaceAfter());
        Put(out, props.LineSpacing());
        Put(out, props.NumberStyle());
        Put(out, props.OutlineLevel());
        Put(out, props.ShadingColor());
        Put(out, props.ShadingValue());
        Put(out, props.Alignment());
        Put(out, props.StyleNr());
        Put(out, props.ParId());
        Put(out, props.TabSet().Bits());
        Put(out, BorderFlagsWord(props.Border()));
        Put(out, BorderDataWord(props.Border()));
        Put(out, props.ParFlags());
        Put(out, props.ExplicitMask());
        Put(out, props.ParNumber());
        Put(out, props.EndAttr());
        Put(out, props.ParIndex());
        // The search stops at the first table cell. The byte that follows is 1 or 0 and tells the
        // reader whether the cell values are there at all.
        const TParObjectTable* cell = nullptr;
        for (const TParObject* o = p->ParObjects().get(); o != nullptr && cell == nullptr;
             o = o->Next().get()) {
            cell = dynamic_cast<const TParObjectTable*>(o);
        }
        Put(out, static_cast<uint8_t>(cell != nullptr));
        if (cell != nullptr) {
            Put(out, cell->CellWidth());
            Put(out, cell->CellLeft());
            Put(out, cell->CellLock());
            Put(out, cell->CellFormat());
            Put(out, cell->TableId());
            PutString(out, cell->CellName());
            PutString(out, cell->CellCommand());
        }
        Put(out, static_cast<uint32_t>(CountLines(*p)));
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            Put(out, l->Length());
            // The capacity is stored next to the length so that the reader can allocate before it
            // fills the line.
            Put(out, l->Capacity());
            Put(out, l->Height());
            Put(out, l->LineFlags());
            out.write(reinterpret_cast<const char*>(l->Chars().data()),
                      static_cast<std::streamsize>(sizeof(char16_t) * l->Length()));
            Put(out, static_cast<uint8_t>(l->HasAttrs()));
            if (l->HasAttrs()) {
                // Length + 1 entries, to include the one for the line end: a line of 3 characters
                // stores 4 attributes.
                out.write(reinterpret_cast<const char*>(l->Attrs().data()),
                          static_cast<std::streamsize>(sizeof(TAttr) * (l->Length() + 1)));
            }
        }
    }
}

// Rebuilds what PutChain wrote, taking paragraph and line records from the text. The head owns the
// chain, while the raw last pointer only marks where the next paragraph is linked.
std::unique_ptr<TParagraph> GetChain(TRtRTFText& text, std::istream& in) {
    std::unique_ptr<TParagraph> head;
    TParagraph* last = nullptr;
    const auto count = Get<uint32_t>(in);
    for (uint32_t n = 0; n < count; ++n) {
        auto p = text.NewParagraphRecord();
        p->SetIndentFirst(Get<int16_t>(in));
        p->SetIndentLeft(Get<int16_t>(in));
        p->SetIndentRight(Get<int16_t>(in));
        p->SetSpaceBefore(Get<int16_t>(in));
        p->SetSpaceAfter(Get<int16_t>(in));
        p->SetLineSpacing(Get<int16_t>(in));
        p->SetNumberStyle(Get<uint8_t>(in));
        p->SetOutlineLevel(Get<uint8_t>(in));
        p->SetShadingColor(Get<uint8_t>(in));
        p->SetShadingValue(Get<uint8_t>(in));
        p->SetAlignment(Get<TParAlign>(in));
        p->SetStyleNr(Get<int32_t>(in));
        p->SetParId(Get<int32_t>(in));
        p->SetTabSet(TTabSet::FromBits(Get<uint64_t>(in)));
        // Read in a statement of its own because C++ does not fix the order in which call
        // arguments are evaluated; two reads inside one call could swap the words.
        const auto flagsWord = Get<uint32_t>(in);
        p->SetBorder(BorderFromWords(flagsWord, Get<uint32_t>(in)));
        p->SetParFlags(Get<uint32_t>(in));
        p->SetExplicitMask(Get<uint32_t>(in));
        p->SetParNumber(Get<uint16_t>(in));
        p->SetEndAttr(Get<TAttr>(in));
        p->SetParIndex(Get<int32_t>(in));
        if (Get<uint8_t>(in) != 0) {
            TParObjectTable* cell = text.GetParTable(*p);
            cell->SetCellWidth(Get<uint8_t>(in));
            cell->SetCellLeft(Get<uint8_t>(in));
            cell->SetCellLock(Get<uint8_t>(in));
            cell->SetCellFormat(Get<int32_t>(in));
            cell->SetTableId(Get<int32_t>(in));
            cell->SetCellName(GetString(in));
            cell->SetCellCommand(GetString(in));
        }
        const auto lines = Get<uint32_t>(in);
        TLine* previous = nullptr;
        for (uint32_t i = 0; i < lines; ++i) {
            auto line = text.NewLineRecord();
            const auto length = Get<int32_t>(in);
            text.AllocLineChars(*line, Get<int32_t>(in));
            // Must follow the allocation, since it uses the capacity. One place is held back so
            // that Length + 1 attributes fit into an array of Capacity entries: a capacity of 16
            // allows 15 characters and 16 attributes.
            line->SetLength(std::min(length, line->Capacity() - 1));
            line->SetHeight(Get<uint16_t>(in));
            line->SetLineFlags(Get<uint16_t>(in));
            in.read(reinterpret_cast<char*>(line->Chars().data()),
                    static_cast<std::streamsize>(sizeof(char16_t) * line->Length()));
            if (Get<uint8_t>(in) != 0) {
                text.AllocLineAttrs(*line, line->Capacity());
                in.read(reinterpret_cast<char*>(line->Attrs().data()),
                        static_cast<std::streamsize>(sizeof(TAttr) * (line->Length() + 1)));
            }
            // A null previous stands for the first line of the paragraph.
            previous = LinkLineAfter(*p, previous, std::move(line));
        }
        last = LinkParagraphAfter(head, last, std::move(p));
    }
    return head;
}

template <typename T>
void PutList(std::ostream& out, const TRtList<T>& list) {
    Put(out, static_cast<uint32_t>(list.Count()));
    // Oldest first, so that adding them again at the head keeps the order.
    for (auto it = list.Items().rbegin(); it != list.Items().rend(); ++it) {
        Put(out, it->Key);
        Put(out, it->Data);
        PutString(out, it->Name);
        PutString(out, it->Text);
    }
}

template <typename T>
void GetList(std::istream& in, TRtList<T>& list) {
    list.Clear();
    const auto count = Get<uint32_t>(in);
    for (uint32_t i = 0; i < count; ++i) {
        const auto key = Get<int32_t>(in);
        const T data = Get<T>(in);
        // The name is taken out before the call below, which leaves only one read among its
        // arguments and so keeps name and text in order.
        const std::string name = GetString(in);
        list.AddWithText(key, name, data, GetString(in));
    }
}

}  // namespace

std::string DumpChain(const TParagraph* first) {
    std::ostringstream out;
    for (const TParagraph* p = first; p != nullptr; p = p->Next().get()) DumpParagraph(out, *p);
    return out.str();
}

std::string DumpModel(const TRtRTFText& text) {
    std::ostringstream out;
    out << "body:\n" << DumpChain(text.FirstPar());
    for (int i = 0; i < text.GetHeaderFooterCount(); ++i) {
        const TRtSpecialTextProperty& hf = *text.GetHeaderFooterText(i);
        out << (hf.IsHeader() ? "header " : "footer ") << int{hf.HFRange()} << ":\n"
            << DumpChain(hf.FirstPar());
    }
    const FontTable& fonts = text.Header().Fonts();
    out << "fonts:";
    for (int i = 0; i < kFontTableSize; ++i) {
        // Empty entries are skipped, and the printed index still tells which slot a font is in.
        if (!fonts.FontNames()[i].empty()) out << ' ' << i << '=' << fonts.FontNames()[i];
    }
    out << '\n';
    // The lists are reached through a non-const text here, but they are only read.
    auto& mutableText = const_cast<TRtRTFText&>(text);
    DumpList(out, "tables", mutableText.TableList());
    DumpList(out, "fields", mutableText.MergeFieldList());
    return out.str();
}

void ModelSnapshotSerializer::Save(TRtRTFText& text, std::ostream& out) {
    PutChain(out, text.FirstPar());
    Put(out, static_cast<uint32_t>(text.GetHeaderFooterCount()));
    for (int i = 0; i < text.GetHeaderFooterCount(); ++i) {
        const TRtSpecialTextProperty& hf = *text.GetHeaderFooterText(i);
        Put(out, hf.IsHeader());
        Put(out, hf.HFRange());
        PutChain(out, hf.FirstPar());
    }
    // The font table has a fixed size, so no count is written: Load runs over the same
    // kFontTableSize entries.
    const FontTable& fonts = text.Header().Fonts();
    for (int i = 0; i < kFontTableSize; ++i) {
        PutString(out, fonts.FontNames()[i]);
        Put(out, fonts.FontFamilies()[i]);
        Put(out, fonts.FontCharsets()[i]);
    }
    PutList(out, text.TableList());
    PutList(out, text.MergeFieldList());
}

void ModelSnapshotSerializer::Load(TRtRTFText& text, std::istream& in) {
    // The cleared text is empty: the chain read takes its place.
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t offset = 0;
    // The body comes first in the stream and has to be read before the header and footer count.
    text.InsertParagraphChain(par, line, GetChain(text, in), offset);
    const auto headerFooters = Get<uint32_t>(in);
    for (uint32_t i = 0; i < headerFooters; ++i) {
        TRtSpecialTextProperty* hf = text.AddHeaderFooter();
        hf->SetIsHeader(Get<uint8_t>(in));
        hf->SetHFRange(Get<uint8_t>(in));
        hf->SetText(GetChain(text, in));
    }
    FontTable& fonts = text.Header().Fonts();
    for (int i = 0; i < kFontTableSize; ++i) {
        fonts.FontNames()[i] = GetString(in);
        fonts.FontFamilies()[i] = Get<int32_t>(in);
        const int32_t charset = Get<int32_t>(in);
        fonts.SetFontCharset(i, charset);  // the spare last entry keeps its unknown set
    }
    GetList(in, text.TableList());
    GetList(in, text.MergeFieldList());
}

}  // namespace lks::richtext::testing
