#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {

// Keeps one document off screen. Setting the text copies the given engine's document, so the
// store never shares paragraphs with its source.
class TRtRtfStorage {
  public:
    TRtRtfStorage();
    TRtRtfStorage(const TRtRtfStorage&) = delete;
    TRtRtfStorage& operator=(const TRtRtfStorage&) = delete;

    TRtRTFTextIo& RtfText() { return *text_; }
    const TRtRTFTextIo& RtfText() const { return *text_; }
    // Copies source, which must be a TRtRTFTextIo (others throw std::invalid_argument).
    void SetRtfText(const TPersistent& source) { text_->Assign(source); }

    // The stored property "Data": the document as RTF followed by four zero bytes, or
    // nothing for an empty document.
    std::optional<std::string> StoredData();
    // Replaces the document by a stored "Data" property; a reader's error empties it and
    // passes on.
    void LoadStoredData(const std::string& data);

  private:
    std::unique_ptr<TRtRTFTextIo> text_;
};

// A string-list view of a document: one string per paragraph. The engine is not owned.
class TRtRtfStrings {
  public:
    explicit TRtRtfStrings(TRtRTFTextIo& text) : text_(text) {}

    // The characters of all lines of paragraph index, without line breaks.
    std::u16string Get(int index) const;
    // 0 for a text of one empty paragraph.
    int GetCount() const;
    // Replaces the text of paragraph index with CurrentAttr.
    void Put(int index, std::u16string_view text);
    // Formats from the current paragraph when updating ends.
    void SetUpdateState(bool updating);
    void Clear();
    void Delete(int index);
    // Inserts a paragraph holding text (in CurrentAttr) before paragraph index.
    void Insert(int index, std::u16string_view text);
    // Clears the document and loads stream in whatever format it is; failures are
    // swallowed.
    void LoadFromStream(std::istream& stream);
    // Writes the document as plain text through the registered "TRtTextWriter".
    void SaveToStream(std::ostream& stream);

  private:
    TRtRTFTextIo& text_;
};

}  // namespace lks::richtext
