#include "tablestore/field_kind.h"

#include "tablestore/database_error.h"
#include "tablestore/field_type.h"

namespace lks::tablestore {

void CheckFieldDefSize(FieldKind kind, int size) {
    bool valid = false;
    switch (kind) {
        case FieldKind::String:
        case FieldKind::Bytes:
        case FieldKind::VarBytes:
            valid = size >= 1 && size <= kMaxFieldSize;
            break;
        case FieldKind::Bcd:
            valid = size >= 0 && size <= kMaxBcdScale;
            break;
        default:
            valid = size == 0;
            break;
    }
    if (!valid) throw EDatabaseError("Invalid field size");
}

}  // namespace lks::tablestore
