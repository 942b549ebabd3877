/*
 * Writes and reads the class header and property block of object streams, and creates text objects
 * by class name, stream, extension or file. For a stream, the header yields a class name, the
 * engine's class registry makes the object, and the object then reads its own properties.
 * Extension lookups go through a list of "extension=class" entries kept in the engine state, which
 * leads to the same registry. Creation by class name throws on failure, while the stream route
 * answers with null.
 */
#include "richtext/document/object_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/text_case.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/text_fields.h"

namespace lks::richtext {
namespace {

constexpr uint16_t kMaxHeaderNameLength = 100;  // n of 100 or more: no name
constexpr std::size_t kMaxExtensionClassName = 200;
constexpr std::size_t kMaxRelativeFileName = 500;

// Lowest byte first: 3601 (0x0E11) in two bytes becomes 0x11, 0x0E. At most 4 bytes make sense for
// the 32-bit value.
void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool GetLE(std::istream& in, uint32_t& value, int bytes) {
    std::array<unsigned char, 4> b{};
    // A short read leaves value untouched and the stream in a failed state.
    if (!in.read(reinterpret_cast<char*>(b.data()), bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t{b[static_cast<std::size_t>(i)]} << (8 * i);
    return true;
}

// Reads little-endian integers from a block held in memory.
class BlockReader {
  public:
    // Keeps only a view, so the block must outlive the reader and stay unchanged.
    explicit BlockReader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    bool Read(uint32_t& value, int size) {
        // The position never passes the end, so this subtraction cannot wrap. A read that does not
        // fit moves nothing.
        if (bytes_.size() - pos_ < static_cast<std::size_t>(size)) return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint32_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
        pos_ += static_cast<std::size_t>(size);
        return true;
    }
    bool Read(std::string& text, std::size_t size) {
        if (bytes_.size() - pos_ < size) return false;
        text.assign(bytes_.substr(pos_, size));
        pos_ += size;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

std::string WithDot(std::string_view ext) {
    std::string result(ext);
    if (result.empty() || result.front() != '.') result.insert(result.begin(), '.');
    return result;
}

}  // namespace

// ---------------------------------------------------------------- class header

void WriteObjectClassHeader(std::string_view className, std::ostream& stream) {
    const std::string_view name = className.substr(0, kMaxObjectClassName);
    std::string out;
    PutLE(out, kObjectStreamMagic, 2);
    // The stored length counts the zero byte: "TRtOMemo" has 8 characters and is written as 9. The
    // longest cut name gives 99, just under the reader's limit.
    PutLE(out, static_cast<uint32_t>(name.size() + 1), 2);
    out.append(name);
    out.push_back('\0');
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::string ReadObjectClassHeader(std::istream& stream) {
    uint32_t magic = 0;
    uint32_t length = 0;
    if (!GetLE(stream, magic, 2) || magic != kObjectStreamMagic) return {};
    if (!GetLE(stream, length, 2) || length >= kMaxHeaderNameLength) return {};
    std::string name(length, '\0');
    if (!stream.read(name.data(), static_cast<std::streamsize>(length))) return {};
    // Cuts the name at its first zero byte, which drops the terminator that the stored length
    // includes.
    name.resize(std::strlen(name.c_str()));
    return name;
}

// ---------------------------------------------------------------- property block

void PropertyWriter::Name(std::string_view name, ObjectProperty::Type type) {
    // The length goes into a single byte, hence the cut at 255. Names must not be empty, because
    // ReadPropertyBlock stops at a length of 0.
    const std::string_view cut = name.substr(0, 255);
    bytes_.push_back(static_cast<char>(cut.size()));
    bytes_.append(cut);
    bytes_.push_back(static_cast<char>(type));
}

void PropertyWriter::Integer(std::string_view name, int32_t value) {
    Name(name, ObjectProperty::Type::Integer);
    PutLE(bytes_, static_cast<uint32_t>(value), 4);
}

void PropertyWriter::Boolean(std::string_view name, bool value) {
    Name(name, ObjectProperty::Type::Boolean);
    bytes_.push_back(value ? '\1' : '\0');
}

void PropertyWriter::String(std::string_view name, std::string_view value) {
    Name(name, ObjectProperty::Type::String);
    PutLE(bytes_, static_cast<uint32_t>(value.size()), 4);
    bytes_.append(value);
}

// The length precedes the data, so the properties are gathered in memory first. An integer
// property "Tag" of 5 takes 1 + 3 + 1 + 4 = 9 bytes, so the block starts with 9.
void PropertyWriter::WriteTo(std::ostream& stream) const {
    std::string length;
    PutLE(length, static_cast<uint32_t>(bytes_.size()), 4);
    stream.write(length.data(), 4);
    stream.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
}

std::vector<ObjectProperty> ReadPropertyBlock(std::istream& stream) {
    std::vector<ObjectProperty> properties;
    uint32_t length = 0;
    if (!GetLE(stream, length, 4)) return properties;
    // Read what is there, never more than the stream holds.
    std::string block;
    // Growing in steps keeps a damaged length field from demanding up to 4 GB at once; memory
    // stays within one step of what the stream delivers.
    constexpr std::size_t kChunk = 64 * 1024;
    while (block.size() < length) {
        const std::size_t want = std::min<std::size_t>(kChunk, length - block.size());
        const std::size_t had = block.size();
        block.resize(had + want);
        stream.read(block.data() + had, static_cast<std::streamsize>(want));
        // Trims the step to the bytes that arrived. After a short read the part received is still
        // parsed.
        block.resize(had + static_cast<std::size_t>(stream.gcount()));
        if (static_cast<std::size_t>(stream.gcount()) < want) break;
    }
    BlockReader reader(block);
    while (!reader.AtEnd()) {
        ObjectProperty p;
        uint32_t nameLength = 0;
        uint32_t type = 0;
        // The order of these tests is the order of the fields, and each read continues where the
        // last one ended.
        if (!reader.Read(nameLength, 1) || nameLength == 0 || !reader.Read(p.Name, nameLength) ||
            !reader.Read(type, 1))
            break;
        p.Kind = static_cast<ObjectProperty::Type>(type);
        uint32_t value = 0;
        if (p.Kind == ObjectProperty::Type::Integer) {
            if (!reader.Read(value, 4)) break;
            p.Integer = static_cast<int32_t>(value);
        } else if (p.Kind == ObjectProperty::Type::Boolean) {
            if (!reader.Read(value, 1)) break;
            p.Boolean = value != 0;
        } else if (p.Kind == ObjectProperty::Type::String) {
            // The string length is checked against the rest of the block, so an oversized one ends
            // the parsing and drops this property only; those before it are kept.
            if (!reader.Read(value, 4) || !reader.Read(p.String, value)) break;
        } else {
            // The size of an unknown type's value cannot be told, so there is no way to find the
            // next property.
            break;
        }
        properties.push_back(std::move(p));
    }
    return properties;
}

// ---------------------------------------------------------------- creating objects

std::shared_ptr<TRtObject> CreateObjectByClassName(std::string_view className) {
    std::unique_ptr<TPersistent> created = Engine().ClassRegistry().CreateByName(className);
    if (!created) throw ERtEngineError("Class " + std::string(className) + " not found");
    // Ownership moves into a shared pointer before the cast. If the cast fails, that temporary
    // still frees the object.
    std::shared_ptr<TRtObject> object =
        std::dynamic_pointer_cast<TRtObject>(std::shared_ptr<TPersistent>(std::move(created)));
    if (!object) throw ERtEngineError("Class " + std::string(className) + " is no text object");
    return object;
}

std::shared_ptr<TRtObject> CreateObjectFromStream(TRtRTFText* text, std::istream& stream,
                                                  ObjectStreamInfo& info) {
    try {
        // A stream already read to its end may carry a failure flag, which would make the seek
        // fail. Reading starts at offset 0 whatever the position was.
        stream.clear();
        stream.seekg(0);
        const std::string name = ReadObjectClassHeader(stream);
        if (name.empty()) return nullptr;
        std::shared_ptr<TRtObject> object = CreateObjectByClassName(name);
        // The object has its owning text before it starts reading its properties.
        object->SetOwnerText(text);
        object->ReadFromStream(stream);
        // Filled in after the properties are read, so info stays as it was when the header or the
        // class is unusable.
        info.Tag = object->ObjTag();
        info.Name = object->ObjName();
        info.Width = object->WidthTW();
        info.Height = object->HeightTW();
        return object;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- extension registry

void RegisterObjectExtension(std::string_view className, std::string_view ext) {
    Engine().ObjectExtensions().push_back(std::string(ext) + "=" + std::string(className));
}

std::string FindObjectClassForExtension(std::string_view ext) {
    const std::string wanted = WithDot(ext);
    const auto& entries = Engine().ObjectExtensions();
    // Runs from the back so that the latest entry wins: after ".TXT=A" and ".txt=B", looking up
    // "txt" gives B.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const std::size_t eq = it->find('=');
        if (eq == std::string::npos) continue;
        if (platform::EqualsIgnoringAsciiCase(std::string_view(*it).substr(0, eq), wanted))
            return it->substr(eq + 1, kMaxExtensionClassName);
    }
    return {};
}

std::shared_ptr<TRtObject> CreateObjectForExtension(std::string_view ext) {
    const std::string className = FindObjectClassForExtension(ext);
    // An entry may name a class that is not registered; asking first gives null where
    // CreateObjectByClassName would throw. A registered class that is no text object still throws.
    if (className.empty() || Engine().ClassRegistry().FindClass(className) == nullptr)
        return nullptr;
    std::shared_ptr<TRtObject> object = CreateObjectByClassName(className);
    object->SetWidthTW(object->GetNaturalWidth());
    object->SetHeightTW(object->GetNaturalHeight());
    return object;
}

std::shared_ptr<TRtObject> CreateObjectForFile(const std::string& fileName, bool linkOnly) {
    const std::string className =
        FindObjectClassForExtension(std::filesystem::path(fileName).extension().string());
    if (className.empty() || Engine().ClassRegistry().FindClass(className) == nullptr)
        return nullptr;
    std::shared_ptr<TRtObject> object = CreateObjectByClassName(className);
    object->SetColor(platform::colors::kWindow);
    // Zero marks a size as not set. Whatever loading leaves at zero is replaced by the natural
    // size below, width and height separately.
    object->SetHeightTW(0);
    object->SetWidthTW(0);
    if (linkOnly) {
        object->SetStreamName(fileName);
    } else if (std::error_code ec; std::filesystem::exists(fileName, ec)) {
        object->LoadFromFile(fileName);
    }
    if (object->WidthTW() == 0) object->SetWidthTW(object->GetNaturalWidth());
    if (object->HeightTW() == 0) object->SetHeightTW(object->GetNaturalHeight());
    return object;
}

void RegisterEngineObjectClasses(EngineState& engine) {
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtObject>("TRtObject"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtObjectField>("TRtObjectField"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtNumberingField>("TRtNumberingField"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtTagField>("TRtTagField"));
    // Added while the state is being set up, these entries give way to later registrations for the
    // same extension.
    for (const char* entry :
         {".BMP=TRtOImage", ".WMF=TRtOImage", ".EMF=TRtOImage", ".TXT=TRtOMemo"})
        engine.ObjectExtensions().emplace_back(entry);
}

// ---------------------------------------------------------------- helpers

std::string MakeRelativeFileName(std::string_view basePath, std::string_view fileName) {
    if (basePath.empty()) return std::string(fileName);
    // The base is cut off exactly as given, so it must include its closing slash. With base "/a/",
    // "/a/b/c.bmp" becomes "b/c.bmp"; with base "/x/" only "c.bmp" remains.
    if (fileName.size() >= basePath.size() &&
        platform::SameText(fileName.substr(0, basePath.size()), basePath))
        return std::string(fileName.substr(basePath.size(), kMaxRelativeFileName));
    const std::size_t slash = fileName.find_last_of('/');
    return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

std::string ParseHTMLAttrText(std::string_view value) {
    if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // Without a closing quote the whole rest is taken. Blanks before the closing quote are kept.
    return std::string(value.substr(0, value.find('"')));
}

int32_t ParseHTMLAttrNumber(std::string_view value) {
    if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    int64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
        // Checked after each digit, so the 64-bit number never grows past ten times the 32-bit
        // limit. "120px" gives 120, 2147483648 gives 0, and a sign or leading blank also gives 0.
        if (number > std::numeric_limits<int32_t>::max()) return 0;
    }
    return static_cast<int32_t>(number);
}

}  // namespace lks::richtext
