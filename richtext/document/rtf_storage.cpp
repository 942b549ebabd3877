/*
 * Turns an engine document into a stored byte string and back, and presents the same kind of
 * document as a list of strings. The storage class owns its engine and streams through it in
 * memory. The string list only borrows an engine and maps each index to a paragraph, so every call
 * acts directly on the live document.
 */
#include "richtext/document/rtf_storage.h"

#include <sstream>

#include "platform/scope_guard.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/reader_writer.h"

namespace lks::richtext {

TRtRtfStorage::TRtRtfStorage() : text_(std::make_unique<TRtRTFTextIo>()) {}

std::optional<std::string> TRtRtfStorage::StoredData() {
    if (text_->IsEmpty()) return std::nullopt;
    std::ostringstream out;
    text_->WriteData(out);
    return std::move(out).str();
}

void TRtRtfStorage::LoadStoredData(const std::string& data) {
    std::istringstream in(data);
    text_->ReadData(in);
}

std::u16string TRtRtfStrings::Get(int index) const {
    const TParagraph* par = text_.ParagraphAt(index);
    std::u16string result;
    // An index outside the chain, negative ones included, yields an empty string rather than an
    // error.
    if (par == nullptr) return result;
    result.reserve(static_cast<size_t>(ParagraphTextLength(*par)) + 4);
    for (const TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get())
        result.append(l->Text());
    return result;
}

int TRtRtfStrings::GetCount() const {
    return text_.IsEmpty() ? 0 : text_.GetParagraphCount();
}

void TRtRtfStrings::Put(int index, std::u16string_view text) {
    text_.SetParagraphText(index, text, nullptr);
}

void TRtRtfStrings::SetUpdateState(bool updating) {
    if (!updating) text_.FormatText(0);
}

void TRtRtfStrings::Clear() {
    text_.Clear();
}

void TRtRtfStrings::Delete(int index) {
    text_.DeleteParagraphAt(index);
}

void TRtRtfStrings::Insert(int index, std::u16string_view text) {
    // InsertParagraph needs a predecessor whose properties it copies; index 0 has none, so this
    // case goes through InsertParagraphText.
    if (index <= 0 || text_.IsEmpty()) {
        text_.InsertParagraphText(0, text, nullptr);
        return;
    }
    TParagraph* before = text_.ParagraphAt(index - 1);
    if (before == nullptr) {
        before = text_.FirstPar();
        while (before->Next()) before = before->Next().get();
    }
    // The call moves before on to the new paragraph. The loop then finds its index for
    // SetParagraphText: Insert(1, ...) starts from paragraph 0 and ends with n = 1.
    text_.InsertParagraph(before, static_cast<int32_t>(text.size()) + 4);
    int n = 0;
    for (const TParagraph* p = text_.FirstPar(); p != before; p = p->Next().get()) ++n;
    text_.SetParagraphText(n, text, nullptr);
}

void TRtRtfStrings::LoadFromStream(std::istream& stream) {
    text_.Clear();
    // A reference into the engine's options, so the assignment below changes the setting the load
    // sees; the guard puts the old value back on either way out.
    std::string& format = text_.Options().TextLoadFormat;
    const std::string saved = format;
    format = "AUTO";
    platform::Finally restore([&format, &saved] { format = saved; });
    try {
        text_.LoadFromStream(stream);
    } catch (const std::exception&) {
        // The engine's load result tells what happened.
    }
}

void TRtRtfStrings::SaveToStream(std::ostream& stream) {
    const std::string& name = Engine().DefaultReaderWriter().TextWriterName;
    std::unique_ptr<TPersistent> created = Engine().ClassRegistry().CreateByName(name);
    // The cast gives null both for an unregistered name that creates nothing and for an object of
    // another class, so one check covers both.
    auto* writer = dynamic_cast<TRtCustomTextWriter*>(created.get());
    if (writer == nullptr) throw ERtEngineError("Text-Writer class not found " + name);
    writer->SetSource(&text_);
    writer->SetFirstPar(text_.FirstPar());
    writer->Execute(stream);
}

}  // namespace lks::richtext
