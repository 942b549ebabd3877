/*
 * Checks the declared size of a field definition against its type and raises an error when the two
 * do not fit.
 */
#include "tablestore/field_kind.h"

#include "dataset/dataset_error.h"
#include "tablestore/field_type.h"

namespace lks::tablestore {

void CheckFieldDefSize(dataset::FieldType type, int size) {
    bool valid = false;
    switch (type) {
        case dataset::FieldType::String:
        case dataset::FieldType::Bytes:
        case dataset::FieldType::VarBytes:
            valid = size >= 1 && size <= kMaxFieldSize;
            break;
        case dataset::FieldType::Bcd:
            valid = size >= 0 && size <= kMaxBcdScale;
            break;
        default:
            // These types have a width of their own, so even an Integer declared with size 4 is
            // refused.
            valid = size == 0;
            break;
    }
    if (!valid) throw dataset::EDatabaseError("Invalid field size");
}

}  // namespace lks::tablestore
