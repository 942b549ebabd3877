/*
 * Converts between a field's stored image and its FieldDescriptor value, copying physical size,
 * physical scale and record offset as given in both directions, so these must be settled before a
 * conversion.
 */
#include "tablestore/stored_field_descriptor.h"

namespace lks::tablestore {

// Type, declared size and declared scale must be set first, since they are read back out of the
// image; changing them later leaves the physical values stale until the next call.
void StoredFieldDescriptor::DerivePhysicalSize() {
    // The qualified name reaches the free function; inside the class the plain name finds the
    // accessor.
    SetPhysicalSize(static_cast<std::uint8_t>(tablestore::PhysicalSize(Type(), DeclaredSize())));
    SetPhysicalScale(DeclaredScale());
}

FieldDescriptor StoredFieldDescriptor::ToFieldDescriptor() const {
    FieldDescriptor field;
    field.number = Number();
    field.name = Name();
    field.description = Description();
    field.type = Type();
    field.subtype = Subtype();
    field.size = DeclaredSize();
    field.scale = DeclaredScale();
    field.physicalSize = PhysicalSize();
    field.physicalScale = PhysicalScale();
    field.offset = RecordOffset();
    field.required = Required();
    field.charCase = CharCase();
    field.minValue = MinimumText();
    field.maxValue = MaximumText();
    field.defaultValue = DefaultText();
    field.notStored = NotStored();
    return field;
}

// The casts keep only the low bits, so values must already be in range: a size of 256 would be
// stored as 0.
StoredFieldDescriptor StoredFieldDescriptor::FromFieldDescriptor(const FieldDescriptor& field) {
    StoredFieldDescriptor stored;
    stored.SetNumber(static_cast<std::uint16_t>(field.number));
    stored.SetName(field.name);
    stored.SetDescription(field.description);
    stored.SetType(field.type);
    stored.SetSubtype(field.subtype);
    stored.SetDeclaredSize(static_cast<std::uint8_t>(field.size));
    stored.SetDeclaredScale(static_cast<std::uint8_t>(field.scale));
    stored.SetPhysicalSize(static_cast<std::uint8_t>(field.physicalSize));
    stored.SetPhysicalScale(static_cast<std::uint8_t>(field.physicalScale));
    stored.SetRecordOffset(static_cast<std::uint16_t>(field.offset));
    stored.SetRequired(field.required);
    stored.SetCharCase(field.charCase);
    stored.SetMinimumText(field.minValue);
    stored.SetMaximumText(field.maxValue);
    stored.SetDefaultText(field.defaultValue);
    stored.SetNotStored(field.notStored);
    return stored;
}

}  // namespace lks::tablestore
