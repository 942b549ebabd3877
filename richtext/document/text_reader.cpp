/*
 * Turns a byte stream into paragraphs and lines of characters. Parse collects the bytes up to the
 * end or a NUL, decodes them as one string and passes each character through ReadCharacter, which
 * either starts a paragraph or stores the character at the end of CurrentLine. CurrentPar,
 * CurrentLine and CurrentAttr are the shared writing position, so BeginChain must have set them up
 * before anything is stored. Input is read in blocks ahead of the bytes handed out, so the
 * stream's own position is only right again after RestoreStreamPosition.
 */
#include "richtext/document/text_reader.h"

#include <algorithm>
#include <stdexcept>

#include "platform/utf16.h"
#include "platform/windows1252.h"
#include "richtext/document/rtf_charset.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
void MarkPartial(ReadStatus& status, std::string reason, int64_t offset) {
    if (status.Partial) return;
    status.Partial = true;
    status.Reason = std::move(reason);
    status.Offset = offset;
}

TRtTextReader::TRtTextReader() = default;

int TRtTextReader::ReadSpecialChar(char c) {
    return AddChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

int TRtTextReader::ReadChar(char c) {
    ReadCharacter(
        static_cast<char16_t>(platform::Windows1252ToUnicode(static_cast<unsigned char>(c))));
    return 0;
}

void TRtTextReader::ReadCharacter(char16_t c) {
    // CR, LF and CR LF each end one paragraph.
    if (c == u'\n' && afterCr_) {
        afterCr_ = false;
        return;
    }
    afterCr_ = c == u'\r';
    if (c == u'\r' || c == u'\n') {
        NewParagraph();
        return;
    }
    AddChar(c);
}

int TRtTextReader::AddChar(char16_t c) {
    if (c == 0 || c == u'\r' || c == u'\n') return 0;
    StoreChar(c);
    return 0;
}

// Unlike AddChar this lets CR and LF through as stored characters; only 0 is refused, since it
// marks the end of a line's text.
bool TRtTextReader::AddRawChar(char16_t c) {
    if (c == 0) return false;
    StoreChar(c);
    return true;
}

void TRtTextReader::StoreChar(char16_t c) {
    TLine* line = CurrentLine;
    // Keeps spare room for the closing entry written below. A line of capacity 60 takes characters
    // while its length is 56 or less, so it ends up with 57, and the next one goes to a new line.
    if (line->Capacity() - 4 < line->Length()) {
        // Lines only hold the text; the layout breaks it again, so a long paragraph goes on
        // in a further line of the same paragraph.
        Text()->InsertLine(*CurrentPar, CurrentLine, 200);
        CurrentPar->MarkForFormat();
        line = CurrentLine;
    }
    const auto at = static_cast<std::size_t>(line->Length());
    line->Chars()[at] = c;
    if (line->HasAttrs()) line->Attrs()[at] = CurrentAttr;
    line->SetLength(line->Length() + 1);
    // The entry after the last character holds a 0 and the current attribute; it is not counted in
    // the length, and the next character overwrites it.
    line->Chars()[at + 1] = 0;
    if (line->HasAttrs()) line->Attrs()[at + 1] = CurrentAttr;
    ++CharCount;
}

void TRtTextReader::SetStream(std::istream* stream) {
    Input = stream;
    ColorMap.fill(0);
}

int TRtTextReader::NextByte() {
    if (bufferIndex_ < bufferFill_) return static_cast<unsigned char>(buffer_[bufferIndex_++]);
    if (atEnd_ || Input == nullptr) return -1;
    consumedBefore_ += bufferFill_;
    // Taken before the read, because RestoreStreamPosition works out the stream position from
    // where this block began.
    bufferStart_ = Input->tellg();
    Input->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    bufferFill_ = static_cast<int32_t>(Input->gcount());
    bufferIndex_ = 0;
    if (bufferFill_ <= 0) {
        bufferFill_ = 0;
        atEnd_ = true;
        return -1;
    }
    return static_cast<unsigned char>(buffer_[bufferIndex_++]);
}

void TRtTextReader::UnreadByte() {
    // One step back is possible after any byte NextByte handed out, as the index is then at least
    // 1. After the end of the stream the index is 0 and nothing happens.
    if (bufferIndex_ > 0) --bufferIndex_;
}

std::string TRtTextReader::PeekAhead(std::size_t max) {
    std::string ahead(buffer_.data() + bufferIndex_,
                      static_cast<std::size_t>(bufferFill_ - bufferIndex_));
    if (Input == nullptr || atEnd_ || ahead.size() >= max) return ahead;
    const std::streampos at = Input->tellg();
    // A last block that came up short leaves the stream failed and tellg answers -1; the buffer
    // then already holds all that is left.
    if (at < 0) return ahead;
    std::array<char, 64 * 1024> piece;
    while (ahead.size() < max) {
        Input->read(piece.data(),
                    static_cast<std::streamsize>(std::min(piece.size(), max - ahead.size())));
        const std::streamsize got = Input->gcount();
        if (got <= 0) break;
        ahead.append(piece.data(), static_cast<std::size_t>(got));
    }
    // Reading up to the end sets the stream's fail state, in which seekg would not move it back,
    // so the state is cleared first.
    Input->clear();
    Input->seekg(at);
    return ahead;
}

int64_t TRtTextReader::BytesConsumed() const {
    return consumedBefore_ + bufferIndex_;
}

void TRtTextReader::RestoreStreamPosition() {
    if (Input != nullptr && bufferStart_ >= 0) {
        Input->clear();
        // With a block that began at 1024 and 10 bytes of it used, the stream goes to 1034. The
        // buffer is then emptied, and its count moves to consumedBefore_ so BytesConsumed stays
        // the same.
        Input->seekg(bufferStart_ + bufferIndex_);
    }
    consumedBefore_ += bufferIndex_;
    bufferFill_ = 0;
    bufferIndex_ = 0;
    bufferStart_ = -1;
}

void TRtTextReader::BeginChain(std::unique_ptr<TParagraph>& first, int32_t capacity) {
    // With a target paragraph, reading goes on at the end of its last line and first is left
    // untouched; otherwise first owns the new chain and CurrentPar only points into it.
    if (targetPar_ != nullptr) {
        CurrentPar = targetPar_;
        CurrentLine = Text()->GetLastLine(targetPar_);
        if (CurrentLine == nullptr) Text()->InsertLine(*CurrentPar, CurrentLine, capacity);
        if (CurrentLine->Capacity() < capacity) Text()->ReallocLine(*CurrentLine, capacity);
    } else {
        first = Text()->NewStandaloneParagraph(capacity);
        CurrentPar = first.get();
        CopyParagraphProperties(*CurrentPar, ParTemplate);
        CurrentPar->ParObjects().reset();
        CurrentLine = CurrentPar->FirstLine().get();
        ParCount = 0;
    }
    CurrentPar->SetParIndex(parIndexStart_);
    CurrentPar->MarkForFormat();
    CharCount = 0;
}

void TRtTextReader::NewParagraph() {
    // The finished paragraph gives back its unused line capacity, keeping two entries beyond its
    // text.
    for (TLine* l = CurrentPar->FirstLine().get(); l != nullptr; l = l->Next().get())
        Text()->ReallocLine(*l, l->Length() + 2);
    TParagraph* p = CurrentPar;
    Text()->InsertParagraph(p, LineCapacity > 0 ? LineCapacity : 6);
    CurrentPar = p;
    ++ParCount;
    CurrentPar->SetParIndex(static_cast<int32_t>(parIndexStart_ + ParCount));
    CurrentPar->MarkForFormat();
    CurrentLine = CurrentPar->FirstLine().get();
}

void TRtTextReader::StartProgress() {
    int64_t size = 0;
    if (Input != nullptr) {
        const auto here = Input->tellg();
        if (here >= 0) {
            // The size is measured from the current position, not from the stream's start, by
            // seeking to the end and back. It stays 0 when the stream cannot tell its position.
            Input->seekg(0, std::ios::end);
            size = static_cast<int64_t>(Input->tellg()) - here;
            Input->seekg(here);
        }
        Input->clear();
    }
    progressStep_ = Text()->BeginProgress(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
    progressOpen_ = true;
    lastReported_ = 0;
}

void TRtTextReader::ReportProgress() {
    const int64_t at = BytesConsumed();
    if (progressStep_ > 0 && at - lastReported_ > progressStep_) {
        Text()->StepProgress(static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX)));
        lastReported_ = at;
    }
}

void TRtTextReader::EndProgress() {
    // Closes an open progress display once; a further call does nothing.
    if (!progressOpen_) return;
    progressOpen_ = false;
    Text()->EndProgress();
}

int TRtTextReader::EightBitCodePage() const {
    // A national set the text's font carries wins; else the set the text is told to read in.
    int32_t charset = Text()->Options().EightBitCharset;
    if (startAttr_.FontNr < kFontTableFull) {
        const int32_t own = Header()->Fonts().FontCharsets()[startAttr_.FontNr];
        if (own > kCharsetDefault) charset = own;
    }
    return CodePageOfCharset(charset, 1252);
}

std::u16string TRtTextReader::DecodeText(const std::string& bytes) const {
    // The choice is made for the whole text, so a single invalid sequence sends all of it through
    // the code page. Bytes C3 A9 are valid UTF-8 and give one character, while a lone E9 is not
    // and is read as 8-bit text.
    if (platform::IsValidUtf8(bytes)) return platform::Utf8ToUtf16(bytes);
    const int codePage = EightBitCodePage();
    if (codePage == 1252) return platform::Windows1252ToUtf16(bytes);
    std::u16string chars;
    chars.reserve(bytes.size());
    CodePageDecoder decoder;
    for (char b : bytes) decoder.Feed(codePage, static_cast<uint8_t>(b), chars);
    return chars;
}

void TRtTextReader::Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) {
    SetErrorCode(0);
    if (Header() == nullptr || Text() == nullptr) throw std::invalid_argument("Wrong Arguments");
    // A stream set earlier through SetStream is kept, and the argument is then not read.
    if (Input == nullptr) SetStream(&stream);
    CurrentAttr = startAttr_;
    if (automaticText_) CurrentAttr.Style.Include(TOneWrtStyle::afsAutomatic);
    BeginChain(first, LineCapacity);
    StartProgress();
    try {
        // The whole text is needed to tell UTF-8 from Windows-1252.
        std::string bytes;
        int b = NextByte();
        for (; b > 0; b = NextByte()) {
            bytes.push_back(static_cast<char>(b));
            if ((bytes.size() & 0xFFFF) == 0) ReportProgress();
        }
        // A NUL ends the text. Our own saves end with one (and stored data with zeros after
        // it); text after it, as in a UTF-16 file or a damaged one, is not read, and the load
        // says so.
        if (b == 0) {
            // The NUL itself is already consumed, hence the 1 taken off: in "ab", NUL, "cd" three
            // bytes are consumed and the offset is 2. Zeros alone after it do not count as damage.
            const std::string after = PeekAhead(4096);
            if (after.find_first_not_of('\0') != std::string::npos)
                MarkPartial(status_, "the text holds a NUL byte", BytesConsumed() - 1);
        }
        for (char16_t c : DecodeText(bytes)) ReadCharacter(c);
    } catch (...) {
        SetErrorCode(3);
        EndProgress();
        throw;
    }
    RestoreStreamPosition();
    EndProgress();
}

}  // namespace lks::richtext
