/*
 * Turns a numeric failure code into the exception's fixed text and keeps the code beside it, so a
 * handler can test the number instead of the wording.
 */
#include "addresses/mem_dataset_error.h"

#include <string>

namespace lks::addresses {

// MessageFor is static, so it can run while the base class is still being built.
EMemDatasetError::EMemDatasetError(int code)
    : std::runtime_error(std::string(MessageFor(code))), code_(code) {}

std::string_view EMemDatasetError::MessageFor(int code) {
    switch (code) {
        case kUnsupportedFunction:
            return "Unsupported function";
        case kFieldToIndexNotFound:
            return "Field to index not found";
        case kIndexUndefined:
            return "Index undefined";
        case kFieldStructureMismatch:
            return "Field structure mismatch";
        case kActiveRange:
            return "Active range";
        case kActiveFilter:
            return "Active filter";
        case kIndexedOrFiltered:
            return "Dataset is indexed or filtered";
        case kSystemIndex:
            return "System index: Internal use only";
        case kIndexDoesNotExist:
            return "Index does not exist";
        // Codes without a case, such as 2, still get a text.
        default:
            return "Undefined error";
    }
}

}  // namespace lks::addresses
