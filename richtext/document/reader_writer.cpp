#include "richtext/document/reader_writer.h"

namespace lks::richtext {

int TRtCustomTextWriter::Execute(std::ostream& stream) {
    Output = &stream;
    Result = kWriteOk;
    Init();
    if (Result == kWriteOk) Result = WriteHeader(stream);
    if (Result == kWriteOk) Result = WriteBody(stream);
    if (Result == kWriteOk) Result = WriteTrailer();
    return Result;
}

}  // namespace lks::richtext
