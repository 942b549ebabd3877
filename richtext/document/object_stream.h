#pragma once

// The object stream: the binary form of a text object, kept in documents inside "\*\rttools"
// groups. All integers are little-endian.
//
// OFFSET     SIZE  MEANING
// 0          2     magic 3601 (0x0E11)
// 2          2     n = length of the class name + 1; at most 99 (names are cut to 98)
// 4          n     the class name (ANSI) and one zero byte
// 4 + n      4     m = length of the property block that follows
// 8 + n      m     property block: the object's stored properties, each as
//                    1  k = length of the property name (1..255)
//                    k  the property name (ASCII)
//                    1  type: 1 = 32-bit signed integer, 2 = boolean, 3 = string
//                    4  (integer) the value
//                    1  (boolean) 0 or 1
//                    4 + s  (string) s, then s bytes of UTF-8
// 8 + n + m  4     data kind: up to three letters of the data's file extension, zero-padded;
//                  4 zero bytes when the data is kept outside the document (a stream name)
// 12 + n + m rest  the object's data as its class writes it, only with a data kind; no
//                  length field

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lks::richtext {

class TRtObject;
class TRtRTFText;
class EngineState;

inline constexpr uint16_t kObjectStreamMagic = 3601;
inline constexpr std::size_t kMaxObjectClassName = 98;

// Writes the magic, the name length and the class name (cut to 98 characters).
void WriteObjectClassHeader(std::string_view className, std::ostream& stream);
// The class name of the header at the stream's position; empty for a wrong magic or a name
// length of 100 or more.
std::string ReadObjectClassHeader(std::istream& stream);

// One stored property of an object.
struct ObjectProperty {
    enum class Type : uint8_t { Integer = 1, Boolean = 2, String = 3 };
    std::string Name;
    Type Kind = Type::Integer;
    int32_t Integer = 0;
    bool Boolean = false;
    std::string String;
};

// Collects an object's stored properties and writes them as a property block.
class PropertyWriter {
  public:
    void Integer(std::string_view name, int32_t value);
    void Boolean(std::string_view name, bool value);
    void String(std::string_view name, std::string_view value);
    // The block with its length in front.
    void WriteTo(std::ostream& stream) const;

  private:
    void Name(std::string_view name, ObjectProperty::Type type);
    std::string bytes_;
};

// Reads a property block: every property until the block ends, stopping at the first one
// that does not fit. Leaves the stream behind the block when its length could be read.
std::vector<ObjectProperty> ReadPropertyBlock(std::istream& stream);

// A new object of a class registered for creation by name; throws ERtEngineError for an
// unknown class or one that is not a text object.
std::shared_ptr<TRtObject> CreateObjectByClassName(std::string_view className);

// What CreateObjectFromStream read besides the object.
struct ObjectStreamInfo {
    int32_t Height = 0;
    int32_t Width = 0;
    std::string Name;
    int32_t Tag = 0;
};
// The object an object stream names, with its properties read (not its data) and text as
// its owning text; null when the stream is unreadable or names no text-object class.
std::shared_ptr<TRtObject> CreateObjectFromStream(TRtRTFText* text, std::istream& stream,
                                                  ObjectStreamInfo& info);

// The extension registry: later registrations win. Extensions are compared without regard
// to case, with a leading "." added when missing.
void RegisterObjectExtension(std::string_view className, std::string_view ext);
// The class registered for ext, or empty.
std::string FindObjectClassForExtension(std::string_view ext);
// A new object of the class registered for ext, at its natural size; null when none.
std::shared_ptr<TRtObject> CreateObjectForExtension(std::string_view ext);
// A new object for a file: linked (its data stays in the file and is asked for through
// OnLoadStream) or loaded from it when it exists; null when no class takes its extension.
std::shared_ptr<TRtObject> CreateObjectForFile(const std::string& fileName, bool linkOnly);
// Registers the engine's object classes and extensions into a new engine state.
void RegisterEngineObjectClasses(EngineState& engine);

// fileName relative to basePath when it lies below it (case ignored), else its bare name;
// fileName itself for an empty base.
std::string MakeRelativeFileName(std::string_view basePath, std::string_view fileName);
// HTML attribute values: the text up to the next double quote (one leading quote and blanks
// skipped), and the leading decimal number (0 for none or an overflow).
std::string ParseHTMLAttrText(std::string_view value);
int32_t ParseHTMLAttrNumber(std::string_view value);

}  // namespace lks::richtext
