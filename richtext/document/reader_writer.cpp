/*
 * Drives a writer's virtual steps; the result is reset before Init, so Init, which returns
 * nothing, can stop the run through SetResult.
 */
#include "richtext/document/reader_writer.h"

namespace lks::richtext {

int TRtCustomTextWriter::Execute(std::ostream& stream) {
    Output = &stream;
    result_ = kWriteOk;
    Init();
    if (result_ == kWriteOk) result_ = WriteHeader(stream);
    if (result_ == kWriteOk) result_ = WriteBody(stream);
    if (result_ == kWriteOk) result_ = WriteTrailer();
    return result_;
}

}  // namespace lks::richtext
