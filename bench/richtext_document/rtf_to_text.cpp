// Reads an RTF file into a document and writes it as a UTF-8 text file, or as RTF when the
// output's name ends in ".rtf": the program's side of the RTF reading and writing benchmarks,
// one whole process like the peer's.
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>

#include "richtext/document/document_reader.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/text_writer.h"

int main(int argc, char** argv) {
    using namespace lks::richtext;
    if (argc != 3) {
        std::cerr << "usage: rtf_to_text IN.rtf OUT.txt|OUT.rtf\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return 1;
    TRtRTFTextIo text;  // the document as the program holds it: numbered, fields computed
    TRtRtfReader reader;
    const ReadStatus status = ReadDocument(text, reader, in);
    std::ofstream out(argv[2], std::ios::binary);
    const std::string_view name = argv[2];
    std::unique_ptr<TRtCustomTextWriter> writer;
    if (name.ends_with(".rtf")) {
        writer = std::make_unique<TRtRtfWriter>();
    } else {
        writer = std::make_unique<TRtTextWriter>();
    }
    writer->SetSource(&text);
    writer->SetFlags(kWriterOmitNul);
    if (writer->Execute(out) != kWriteOk || !out.flush()) return 1;
    return status.Partial ? 3 : 0;
}
