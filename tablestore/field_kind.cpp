#include "tablestore/field_kind.h"

#include "dataset/dataset_error.h"
#include "tablestore/field_type.h"

namespace lks::tablestore {

void CheckFieldDefSize(platform::FieldType type, int size) {
    bool valid = false;
    switch (type) {
        case platform::FieldType::String:
        case platform::FieldType::Bytes:
        case platform::FieldType::VarBytes:
            valid = size >= 1 && size <= kMaxFieldSize;
            break;
        case platform::FieldType::Bcd:
            valid = size >= 0 && size <= kMaxBcdScale;
            break;
        default:
            valid = size == 0;
            break;
    }
    if (!valid) throw platform::EDatabaseError("Invalid field size");
}

}  // namespace lks::tablestore
