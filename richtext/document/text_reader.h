#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "richtext/document/reader_writer.h"

namespace lks::richtext {

class TRtRTFText;

// How completely a reader took its input. A partial load keeps what was read; the caller
// shows Reason and keeps the file from being overwritten as if it had been read whole.
struct ReadStatus {
    bool Partial = false;
    std::string Reason;  // the first damage met, for the user
    int64_t Offset = 0;  // its byte offset from where reading started
};

// Records the first damage in status; later ones keep it.
void MarkPartial(ReadStatus& status, std::string reason, int64_t offset);

// Reads plain text into the paragraphs and lines of a text. Valid UTF-8 is read as UTF-8,
// anything else in the code page of its font's national character set or of the text's
// EightBitCharset option (Windows-1252 when neither names one). CR, LF and CR LF end a paragraph; a
// NUL byte ends reading. Also the base of the RTF reader: buffered byte input and line filling.
class TRtTextReader : public TRtCustomTextReader {
  public:
    TRtTextReader();
    std::string ClassName() const override { return "TRtTextReader"; }

    int ReadSpecialChar(char c) override;
    // Handles one byte of Windows-1252 text; answers 1 to stop (never).
    int ReadChar(char c) override;
    int AddChar(char16_t c) override;
    bool AddRawChar(char16_t c) override;
    // Takes the stream and clears the colour map.
    void SetStream(std::istream* stream) override;
    // Reads until the end of the stream or a NUL byte, into TargetPar when it is set (the
    // text's own chain), else into a new chain handed out through first. Throws
    // std::invalid_argument "Wrong Arguments" without Text or Header.
    void Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) override;

    // ------------------------------------------------ what the caller sets before Parse
    TParagraph* TargetPar() const { return targetPar_; }
    void SetTargetPar(TParagraph* value) { targetPar_ = value; }
    int32_t ParIndexStart() const { return parIndexStart_; }
    void SetParIndexStart(int32_t value) { parIndexStart_ = value; }
    bool Inserting() const { return inserting_; }
    void SetInserting(bool value) { inserting_ = value; }
    bool KeepDocumentSettings() const { return keepDocumentSettings_; }
    void SetKeepDocumentSettings(bool value) { keepDocumentSettings_ = value; }
    bool AutomaticText() const { return automaticText_; }
    void SetAutomaticText(bool value) { automaticText_ = value; }
    bool IgnoreBorders() const { return ignoreBorders_; }
    uint8_t DefaultFont() const { return defaultFont_; }
    void SetDefaultFont(uint8_t value) { defaultFont_ = value; }
    uint8_t DefaultSize() const { return defaultSize_; }
    void SetDefaultSize(uint8_t value) { defaultSize_ = value; }
    const TAttr& StartAttr() const { return startAttr_; }
    TAttr& StartAttr() { return startAttr_; }
    void SetStartAttr(TAttr value) { startAttr_ = value; }

    // ------------------------------------------------ results
    const ReadStatus& Status() const { return status_; }
    // The paragraph reading ended in.
    TParagraph* LastParagraph() const { return CurrentPar; }

    // ------------------------------------------------ buffered input
    // The next byte (0..255) or -1 at the end of the stream.
    int NextByte();
    void UnreadByte();
    // Up to max of the bytes NextByte has still to hand out, read without consuming them.
    std::string PeekAhead(std::size_t max);
    // Puts the stream right after the last byte consumed.
    void RestoreStreamPosition();
    // Bytes consumed since Parse started.
    int64_t BytesConsumed() const;

  protected:
    // Ends the current paragraph and continues in a new one after it.
    void NewParagraph();
    // Appends c with CurrentAttr to the current line, growing or adding lines as needed.
    void StoreChar(char16_t c);
    // Starts reading into TargetPar or a new paragraph; first gets a new chain's head.
    void BeginChain(std::unique_ptr<TParagraph>& first, int32_t capacity);
    void StartProgress();
    void ReportProgress();
    void EndProgress();

    int32_t LineCapacity = 60;
    std::array<int32_t, 255> ColorMap{};
    ReadStatus status_;

  private:
    void ReadCharacter(char16_t c);
    // The code page 8-bit text is read in.
    int EightBitCodePage() const;
    std::u16string DecodeText(const std::string& bytes) const;

    std::array<char, 1024> buffer_{};
    int32_t bufferFill_ = 0;
    int32_t bufferIndex_ = 0;
    int64_t bufferStart_ = -1;  // stream position of buffer_[0]
    int64_t consumedBefore_ = 0;
    bool atEnd_ = false;
    int64_t startPosition_ = 0;
    int32_t progressStep_ = 0;
    int64_t lastReported_ = 0;
    bool progressOpen_ = false;
    bool afterCr_ = false;

  private:
    TParagraph* targetPar_ = nullptr;  // continue in this paragraph; null: a new chain
    int32_t parIndexStart_ = 0;        // numbers the paragraphs read from here
    bool inserting_ = false;           // the text read is inserted, not a whole document
    bool keepDocumentSettings_ = false;
    bool automaticText_ = false;  // every character read gets afsAutomatic
    bool ignoreBorders_ = false;
    uint8_t defaultFont_ = 0;  // under loIgnoreFonts / loIgnoreFontSize
    uint8_t defaultSize_ = 10;
    TAttr startAttr_;  // the attribute reading starts with
};

}  // namespace lks::richtext
