// Reads an RTF file into a document and writes its text as a UTF-8 text file: the program's
// side of the RTF reading benchmark, one whole process like the peer's.
#include <fstream>
#include <iostream>

#include "richtext/document/document_reader.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/text_writer.h"

int main(int argc, char** argv) {
    using namespace lks::richtext;
    if (argc != 3) {
        std::cerr << "usage: rtf_to_text IN.rtf OUT.txt\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return 1;
    TRtRTFText text;
    TRtRtfReader reader;
    const ReadStatus status = ReadDocument(text, reader, in);
    std::ofstream out(argv[2], std::ios::binary);
    TRtTextWriter writer;
    writer.Source = &text;
    writer.Flags = kWriterOmitNul;
    if (writer.Execute(out) != kWriteOk || !out) return 1;
    return status.Partial ? 3 : 0;
}
