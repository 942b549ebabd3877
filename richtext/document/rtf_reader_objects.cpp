// The RTF reader's styles, fields, pictures and objects, and the passes at the end of reading.

#include <algorithm>
#include <sstream>

#include "platform/text_case.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/object_stream.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/units.h"

namespace lks::richtext {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (a != prefix[i]) return false;
    }
    return true;
}

// The field argument at the start of s: a quoted name up to its closing quote (or a character
// below 32), else a word up to the first character below 33.
std::string FieldArgument(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    std::string out;
    if (!s.empty() && s.front() == '"') {
        for (std::size_t i = 1; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c < 32) break;
            out.push_back(s[i]);
        }
        return out;
    }
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 33) break;
        out.push_back(c);
    }
    return out;
}

int32_t MergeFieldKey(TRtRTFText& text, const std::string& name) {
    std::string found = name;
    int32_t key = 0;
    if (text.MergeFieldList().FindByName(found, nullptr, &key)) return key <= 0xFFFF ? key : 0;
    key = text.MergeFieldList().AddName(name, MergeFieldData{});
    if (key > 0xFFFF) {
        text.MergeFieldList().Delete(key);
        return 0;
    }
    return key;
}

}  // namespace

// ------------------------------------------------------------------ styles

TRtRtfReader::StyleDef* TRtRtfReader::FindStyle(int32_t number) {
    const auto it = stylesByNumber_.find(number);
    return it == stylesByNumber_.end() ? nullptr : it->second;
}

void TRtRtfReader::EndStyleEntry() {
    if (!styleEntry_) return;
    StyleDef& entry = *styleEntry_;
    CopyParagraphProperties(*entry.Par, ParTemplate);
    entry.Attr = CurrentAttr;
    std::string name = styleName_.substr(0, styleName_.find(';'));
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.erase(0, 1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.pop_back();
    if (name.size() > 60) name.resize(60);
    entry.Name = std::move(name);
    CurrentPar->Border().Flags = 0;
    if (entry.StyleNr < 0) entry.StyleNr = static_cast<int32_t>(styles_.size());
    if (FindStyle(entry.StyleNr) == nullptr) {
        stylesByNumber_[entry.StyleNr] = styleEntry_.get();
        styles_.push_back(std::move(styleEntry_));
    }
    styleEntry_ = std::make_unique<StyleDef>();
    styleName_.clear();
}

void TRtRtfReader::ResolveStyle(StyleDef& def, TParagraph& par, TAttr& attr, uint32_t& parMask,
                                uint8_t& charMask, int depth) {
    if (def.Resolution == resolution_ || depth > 64) return;
    def.Resolution = resolution_;
    if (def.BasedOn >= 0) {
        if (StyleDef* base = FindStyle(def.BasedOn); base != nullptr && base != &def)
            ResolveStyle(*base, par, attr, parMask, charMask, depth + 1);
    }
    ApplyParStyle(par, 0, *def.Par, false, def.ParMask);
    ApplyCharStyle(attr, TWrtStyle{}, def.Attr, false, def.CharMask);
    parMask |= def.ParMask;
    charMask |= def.CharMask;
}

void TRtRtfReader::ResolveStyles() {
    for (auto& def : styles_) {
        ++resolution_;  // every entry counts as unresolved again
        def->ResolvedPar = std::make_unique<TParagraph>();
        def->ResolvedAttr = TAttr{};
        def->ResolvedParMask = 0;
        def->ResolvedCharMask = 0;
        ResolveStyle(*def, *def->ResolvedPar, def->ResolvedAttr, def->ResolvedParMask,
                     def->ResolvedCharMask, 0);
    }
}

void TRtRtfReader::ApplyStyle(int32_t number) {
    StyleDef* def = FindStyle(number);
    styleListNr_ = def != nullptr ? def->ListNr : -1;
    styleListLevel_ = def != nullptr ? def->ListLevel : 0;
    if (def == nullptr) {
        ParTemplate.SetParFlags(ParTemplate.ParFlags() | kParContentsEntry);
        CurrentPar->SetParFlags(CurrentPar->ParFlags() | kParContentsEntry);
        return;
    }
    const TWrtStyle keep = CurrentAttr.Style;
    const uint16_t tag = CurrentAttr.Tag;
    CurrentAttr = def->ResolvedAttr;
    for (TOneWrtStyle s :
         {TOneWrtStyle::afsBookmark, TOneWrtStyle::afsAutomatic, TOneWrtStyle::afsIsRTFCode}) {
        if (keep.Contains(s)) CurrentAttr.Style.Include(s);
    }
    if (keep.Contains(TOneWrtStyle::afsBookmark)) CurrentAttr.Tag = tag;
    ApplyParStyle(ParTemplate, ParTemplate.ExplicitMask(), *def->ResolvedPar, false,
                  def->ResolvedParMask);
    TParagraph& p = *CurrentPar;
    p.SetTabSet(ParTemplate.TabSet());
    p.SetShadingColor(ParTemplate.ShadingColor());
    p.SetShadingValue(ParTemplate.ShadingValue());
    p.SetBorder(ParTemplate.Border());
    p.SetIndentLeft(ParTemplate.IndentLeft());
    p.SetIndentRight(ParTemplate.IndentRight());
    p.SetIndentFirst(ParTemplate.IndentFirst());
    p.SetSpaceBefore(ParTemplate.SpaceBefore());
    p.SetSpaceAfter(ParTemplate.SpaceAfter());
    p.SetLineSpacing(ParTemplate.LineSpacing());
    p.SetNumberStyle(ParTemplate.NumberStyle());
    p.SetStyleNr(number);
}

void TRtRtfReader::MarkStyleDifferences(TParagraph* first) {
    if (styles_.empty()) return;
    const bool mode256 = Text()->Options().ColorMode256;
    for (TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        const StyleDef* def = FindStyle(p->StyleNr());
        if (def != nullptr) {
            const TAttr& s = def->ResolvedAttr;
            const uint8_t cm = def->ResolvedCharMask;
            for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                if (!l->HasAttrs()) continue;
                for (int32_t i = 0; i < l->Length(); ++i) {
                    TAttr& a = l->Attrs()[static_cast<std::size_t>(i)];
                    auto mark = [&](uint8_t bit, bool differs, TOneWrtStyle flag) {
                        if ((cm & bit) != 0 && differs) a.Style.Include(flag);
                    };
                    auto styleDiffers = [&](TOneWrtStyle st) {
                        return a.Style.Contains(st) != s.Style.Contains(st);
                    };
                    mark(1, styleDiffers(TOneWrtStyle::afsBold), TOneWrtStyle::afsParStyleBold);
                    mark(2, styleDiffers(TOneWrtStyle::afsItalic), TOneWrtStyle::afsParStyleItalic);
                    mark(4, styleDiffers(TOneWrtStyle::afsUnderline),
                         TOneWrtStyle::afsParStyleUnderline);
                    mark(8, a.FontNr != s.FontNr, TOneWrtStyle::afsParStyleFont);
                    mark(16, a.Size != s.Size, TOneWrtStyle::afsParStyleSize);
                    mark(32, TextColorIndex(a, mode256) != TextColorIndex(s, mode256),
                         TOneWrtStyle::afsParStyleColor);
                    mark(64, BackColorIndex(a, mode256) != BackColorIndex(s, mode256),
                         TOneWrtStyle::afsParStyleBGColor);
                }
            }
            const TParagraph& sp = *def->ResolvedPar;
            const uint32_t pm = def->ResolvedParMask;
            auto explicitBit = [&](int bit, uint32_t maskBit, bool differs) {
                if ((pm & maskBit) != 0 && differs)
                    p->SetExplicitMask(p->ExplicitMask() | (1u << bit));
            };
            explicitBit(propLeftIndent, 1, p->IndentLeft() != sp.IndentLeft());
            explicitBit(propRightIndent, 2, p->IndentRight() != sp.IndentRight());
            explicitBit(propFirstIndent, 4, p->IndentFirst() != sp.IndentFirst());
            explicitBit(propSpaceBefore, 8, p->SpaceBefore() != sp.SpaceBefore());
            explicitBit(propLineSpacingMultiple, 32,
                        p->HasFlag(kParLineSpacingMultiple) != sp.HasFlag(kParLineSpacingMultiple));
            explicitBit(propLineSpacing, 32, p->LineSpacing() != sp.LineSpacing());
            explicitBit(propSpaceAfter, 64, p->SpaceAfter() != sp.SpaceAfter());
            explicitBit(propBorderFlags, 128, p->Border().Flags != sp.Border().Flags);
            explicitBit(propBorderWidth, 128, p->Border().Width != sp.Border().Width);
            explicitBit(propBorderColors, 512,
                        p->Border().TopColor != sp.Border().TopColor ||
                            p->Border().LeftColor != sp.Border().LeftColor ||
                            p->Border().RightColor != sp.Border().RightColor ||
                            p->Border().BottomColor != sp.Border().BottomColor);
            explicitBit(propAlignment, 1024, p->Alignment() != sp.Alignment());
            explicitBit(propShadingColor, 2048, p->ShadingColor() != sp.ShadingColor());
            explicitBit(propShadingValue, 4096, p->ShadingValue() != sp.ShadingValue());
            explicitBit(propTabSet, 8192,
                        (p->TabSet().Bits() & 0xFFFF) != (sp.TabSet().Bits() & 0xFFFF));
        }
        if (p == CurrentPar) break;
    }
}

void TRtRtfReader::FinishParagraphs(TParagraph* first) {
    const bool addNames =
        !Header()->LoadOptions().Contains(TOneLoadOption::loDontAddReadParagraphStyleNames);
    for (TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        p->MarkForFormat();
        if (p->IndentRight() < 0) p->SetIndentRight(0);
        if (const StyleDef* def = FindStyle(p->StyleNr())) {
            const std::string name = platform::FoldCase(def->Name);
            std::vector<std::string>& names = Text()->StyleNames();
            auto it = std::find(names.begin(), names.end(), name);
            int32_t index = -1;
            if (it != names.end()) {
                index = static_cast<int32_t>(it - names.begin());
            } else if (addNames) {
                names.push_back(name);
                index = static_cast<int32_t>(names.size() - 1);
            }
            p->SetStyleNr(index + 1);
        }
        if (p == CurrentPar) break;
    }
}

// ------------------------------------------------------------------ fields

TRtObject* TRtRtfReader::NewFieldObject(const std::string& name, const std::string& mask) {
    const std::string objectName = "#" + name + "FIELD";
    // Each field keeps its own instruction and result.
    std::shared_ptr<TRtObjectBase> object;
    {
        auto field = std::make_shared<TRtObjectField>();
        field->SetFieldName(name);
        field->SetFieldMask(mask);
        field->SetObjName(objectName);
        object = field;
    }
    object->SetOwnerText(Text());
    TTextObj* record = Text()->AddTextObject(object);
    record->Width = object->WidthTW();
    record->Height = object->HeightTW();
    record->ObjAnchor = static_cast<int32_t>(ParIndexStart() + ParCount);
    record->ObjOwner = objectOwner_;
    InsertObjectChar(record->Id);
    return dynamic_cast<TRtObject*>(object.get());
}

void TRtRtfReader::ProcessFieldInstruction() {
    const std::string ins = instruction_;
    instruction_.clear();
    const TAttr saved = CurrentAttr;
    if (instructionAttrSet_) CurrentAttr = instructionAttr_;
    instructionAttrSet_ = false;
    auto rest = [&](std::size_t keyword) { return std::string_view(ins).substr(keyword); };
    // A REF to a bookmark of the document is a cross-reference, shown by its result; a REF
    // to no bookmark is a merge field.
    const auto& bookmarks = Text()->Bookmarks();
    const bool crossReference =
        StartsWithNoCase(ins, "REF ") &&
        std::find(bookmarks.begin(), bookmarks.end(), FieldArgument(rest(4))) != bookmarks.end();
    if (StartsWithNoCase(ins, "REF ") && !crossReference) {
        const std::string name = FieldArgument(rest(4));
        if (!name.empty()) {
            pendingMergeKey_ = MergeFieldKey(*Text(), name);
            refField_ = true;
            refText_ = platform::Utf8ToUtf16(name) + u">";
            refIndex_ = 0;
        }
    } else if (StartsWithNoCase(ins, "MERGEFIELD ")) {
        const std::string name = FieldArgument(rest(11));
        if (!name.empty()) pendingMergeKey_ = MergeFieldKey(*Text(), name);
    } else if (StartsWithNoCase(ins, "HYPERLINK ")) {
        // The result is the link's text; without one the target is shown.
        hyperlinkTarget_ = FieldArgument(rest(10));
        hyperlinkField_ = true;
        hyperlinkShown_ = false;
    } else if (StartsWithNoCase(ins, "SYMBOL ")) {
        std::string_view args = rest(7);
        int32_t code = 0;
        while (!args.empty() && args.front() == ' ') args.remove_prefix(1);
        while (!args.empty() && args.front() >= '0' && args.front() <= '9') {
            code = std::min(code * 10 + (args.front() - '0'), 0xFFFF);
            args.remove_prefix(1);
        }
        const std::size_t quote = args.find('"');
        bool symbolFont = false;
        if (quote != std::string_view::npos) {
            const std::string font = FieldArgument(args.substr(quote));
            if (!font.empty()) {
                int index = Header()->AddFontName(font);
                if (index >= kFontTableFull) index = 0;
                CurrentAttr.FontNr = static_cast<uint8_t>(index);
                symbolFont = Header()->Fonts().FontCharsets()[static_cast<std::size_t>(index)] ==
                             kCharsetSymbol;
            }
        }
        if (code > 0) {
            const char16_t c = code < 256 && !symbolFont
                                   ? static_cast<char16_t>(platform::Windows1252ToUnicode(
                                         static_cast<unsigned char>(code)))
                                   : static_cast<char16_t>(code);
            InsertCharacter(c);
        }
    } else if (StartsWithNoCase(ins, "INCLUDEPICTURE ") || StartsWithNoCase(ins, "IMPORT ")) {
        if (objectJustRead_) {
            objectJustRead_ = false;
        } else {
            std::string file = FieldArgument(rest(ins.find(' ') + 1));
            for (std::size_t at = file.find("\\\\"); at != std::string::npos;
                 at = file.find("\\\\", at + 1))
                file.erase(at, 1);
            if (!file.empty()) InsertPicture(file, 0, 0);
        }
    } else if (!ins.empty()) {
        // The name, and the rest of the instruction as it stands: switches and quoted
        // arguments with their blanks.
        std::string_view all = ins;
        const std::size_t nameEnd = std::min(all.find_first_of(" \t\r\n"), all.size());
        const std::string name(all.substr(0, nameEnd));
        std::string_view mask = all.substr(nameEnd);
        while (!mask.empty() && static_cast<unsigned char>(mask.front()) <= 32)
            mask.remove_prefix(1);
        while (!mask.empty() && static_cast<unsigned char>(mask.back()) <= 32)
            mask.remove_suffix(1);
        if (!name.empty()) {
            resultField_ = dynamic_cast<TRtObjectField*>(NewFieldObject(name, std::string(mask)));
            if (resultField_ != nullptr) {
                resultField_->SetHasResult(true);
                resultField_->SetLocked(fieldLocked_);
            }
        }
    }
    CurrentAttr = saved;
}

// ------------------------------------------------------------------ pictures and objects

void TRtRtfReader::AccumulateHex(uint8_t byte) {
    const auto v = static_cast<uint8_t>(HexDigitValue(byte));
    if (!pictureHalf_) {
        pictureHigh_ = v;
        pictureHalf_ = true;
    } else {
        pictureData_.push_back(static_cast<char>((pictureHigh_ << 4) | v));
        pictureHalf_ = false;
    }
}

void TRtRtfReader::FinishPictureData() {
    pictureActive_ = false;
    if (destination_ == DestinationState::PictureFile) {
        picture_.LinkedFile.erase(
            std::remove(picture_.LinkedFile.begin(), picture_.LinkedFile.end(), '"'),
            picture_.LinkedFile.end());
        if (!picture_.LinkedFile.empty())
            InsertPicture(picture_.LinkedFile, picture_.GoalWidth, picture_.GoalHeight);
    } else {
        InsertPicture({}, picture_.GoalWidth, picture_.GoalHeight);
    }
    pictureData_.clear();
    pictureData_.shrink_to_fit();
    pictureIsObject_ = false;
    pictureIsBackground_ = false;
    charMode_ = CharacterMode::Normal;
}

void TRtRtfReader::InsertPicture(const std::string& fileName, int32_t width, int32_t height) {
    if (picture_.ScaleX > 0 && width > 0)
        width = ClampTwips(int64_t{width} * picture_.ScaleX / 100);
    if (picture_.ScaleY > 0 && height > 0)
        height = ClampTwips(int64_t{height} * picture_.ScaleY / 100);
    std::shared_ptr<TRtObjectBase> object;
    TTextObj* record = nullptr;
    if (InShapeInstance()) shape_.PictureRead = true;
    if (!fileName.empty()) {
        // A picture that names a file stays a link: the document never makes the program
        // read a file of its choosing.
        std::shared_ptr<TRtObject> linked = CreateObjectForFile(fileName, true);
        if (!linked) return;
        if (width > 0) linked->SetWidthTW(width);
        if (height > 0) linked->SetHeightTW(height);
        object = linked;
    } else if (pictureIsObject_) {
        std::istringstream in(pictureData_);
        ObjectStreamInfo info;
        std::shared_ptr<TRtObject> read;
        try {
            read = CreateObjectFromStream(Text(), in, info);
        } catch (const std::exception&) {
            read = nullptr;
        }
        if (!read) return;  // a foreign object: its picture that follows stands for it
        // The picture written right behind the object shows it to other readers; an object
        // kept only as its stream has none.
        objectJustRead_ = !read->StreamOnly();
        // A form control is never shared by name.
        if (!info.Name.empty() && !read->IsFormControl()) {
            if (TTextObj* existing = Text()->FindTextObjectByName(info.Name);
                existing != nullptr && !existing->Object->IsFormControl()) {
                record = Text()->AddTextObject(existing->Object);
                record->Width = ClampTwips(info.Width);
                record->Height = ClampTwips(info.Height);
                record->ExtraText = read->Extra().substr(0, TRtObject::kMaxExtraText);
                object = existing->Object;
            }
        }
        if (!object) {
            read->SetOwnerText(Text());
            // Again from the start, so the data kind is read before the data.
            read->LoadObjectStream(&in);
            object = read;
        }
    } else if (pictureIsBackground_) {
        if (!Inserting() && !KeepDocumentSettings() && CheckBitmapFile(pictureData_))
            Text()->BackgroundBitmap() = std::move(pictureData_);
        return;
    } else if (objectJustRead_) {
        objectJustRead_ = false;
        return;
    } else {
        const bool bitmap = picture_.Kind == 2 || picture_.Kind == 3 || picture_.Kind == 4;
        std::shared_ptr<TRtObject> created = CreateObjectForExtension(bitmap ? ".BMP" : ".WMF");
        auto* image = dynamic_cast<TRtOImage*>(created.get());
        if (image == nullptr) return;
        image->SetOwnerText(Text());
        image->ReadRTF(picture_, std::move(pictureData_), Text()->ScreenPixelsPerInch());
        int32_t goalWidth = picture_.GoalWidth, goalHeight = picture_.GoalHeight;
        if (picture_.ScaleX > 0) goalWidth = ClampTwips(int64_t{goalWidth} * picture_.ScaleX / 100);
        if (picture_.ScaleY > 0)
            goalHeight = ClampTwips(int64_t{goalHeight} * picture_.ScaleY / 100);
        if (goalWidth > 0) image->SetWidthTW(goalWidth);
        if (goalHeight > 0) image->SetHeightTW(goalHeight);
        if (shapePictureDepth_ > 0 && groups_.size() >= shapePictureDepth_ &&
            image->Kind() != PictureKind::Empty)
            shapePictureRead_ = true;
        object = created;
    }
    object->SetOwnerText(Text());
    if (record == nullptr) {
        record = Text()->AddTextObject(object);
        record->Width = ClampTwips(object->WidthTW());
        record->Height = ClampTwips(object->HeightTW());
    }
    record->ObjMode = picture_.AnchorMode <= omPage ? picture_.AnchorMode : uint8_t{omInLine};
    record->XOffset = picture_.AnchorX;
    record->YOffset = picture_.AnchorY;
    record->WrapMode = picture_.Wrap;
    if (InShapeInstance() && record->ObjMode == omInLine) {
        // Another program's floating picture: anchored to its paragraph at the shape's place.
        record->ObjMode = omParagraph;
        record->XOffset = std::max(shape_.Left, 0);
        record->YOffset = shape_.Top;
        record->WrapMode = ShapeWrapMode();
        if (shape_.Right > shape_.Left)
            record->Width = ClampTwips(int64_t{shape_.Right} - shape_.Left);
        if (shape_.Bottom > shape_.Top)
            record->Height = ClampTwips(int64_t{shape_.Bottom} - shape_.Top);
    }
    record->ObjAnchor = static_cast<int32_t>(ParIndexStart() + ParCount);
    record->ObjOwner = objectOwner_;
    if (record->ObjMode == omInLine) InsertObjectChar(record->Id);
}

uint8_t TRtRtfReader::ShapeWrapMode() const {
    if (shape_.Wrap == 3 || shape_.Wrap == 5) return kWrapNone;  // in front of or behind text
    switch (shape_.WrapSide) {
        case 1:  // the text on the shape's left
            return 2;
        case 2:  // on its right
            return 1;
        default:
            return 0;
    }
}

}  // namespace lks::richtext
