/*
 * Maps a field type and its declared size to the bytes the value takes in a record; the layout
 * code adds the presence byte.
 */
#include "tablestore/field_type.h"

namespace lks::tablestore {

int PhysicalSize(FieldType type, int size) {
    switch (type) {
        case FieldType::String:
            // One byte more for the terminator: the largest size, 250, gives 251, which is
            // kValueBufferSize.
            return size + 1;
        case FieldType::Date:
        case FieldType::Integer:
        case FieldType::Time:
        case FieldType::Reserved13:
            return 4;
        case FieldType::Blob:
        case FieldType::Float:
        case FieldType::Bcd:
        case FieldType::Timestamp:
            return 8;
        case FieldType::Boolean:
        case FieldType::SmallInt:
        case FieldType::Word:
            return 2;
        case FieldType::Reserved14:
            return 10;
        case FieldType::None:
        case FieldType::Bytes:
        default:  // variable bytes
            return size;
    }
}

}  // namespace lks::tablestore
