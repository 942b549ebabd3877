/*
 * Checks the two compressed macro formats: a macro file holding one recording, and a VisualHelp
 * file holding many behind a directory. Sample builds recordings with predictable values, and
 * Header and VisualHelp build file images byte by byte so that single fields can be damaged. Good
 * images must decode to the events and windows they were made from. Damaged ones must fail with
 * the exact message, which ErrorOf catches and returns as text.
 */
#include "shell/core/macro_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/lzh_coder.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Builds one window record per event, since the two lists run in parallel. The values vary with
// the index: message kinds alternate, times grow by 40, and every third window has an owner.
// Negative coordinates show that signs survive the round trip.
RecordedMacro Sample(int count) {
    RecordedMacro macro;
    for (int i = 0; i < count; ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        macro.events.push_back({i % 2 == 0 ? uint32_t{kKeyDown} : uint32_t{kLeftDown}, 65 + n % 26,
                                n * 3, n * 40, n % 2 == 0 ? 97 + n % 26 : 0});
        WindowRecord w;
        w.className = "lks::shell::TMainForm";
        w.text = "Larkspur";
        w.windowTag = 1234;
        w.controlTag = static_cast<int32_t>(n * 7);
        w.x = -5;
        w.y = 300;
        w.ownerClassName = i % 3 == 0 ? "QDialog" : "";
        w.ownerText = i % 3 == 0 ? "Record Macro" : "";
        w.ownerX = 10;
        w.ownerY = -20;
        macro.windows.push_back(w);
    }
    return macro;
}

// Copies four bytes of the magic, so a three-letter magic brings its terminating zero along. The
// count follows with its lowest byte first: 300 becomes 2c 01 00 00. The cast to unsigned turns -1
// into four ff bytes.
std::string Header(const char* magic, int32_t count) {
    std::string out(magic, 4);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((static_cast<uint32_t>(count) >> (8 * k)) & 0xff));
    return out;
}

template <typename E>
std::string ErrorOf(const std::function<void()>& action) {
    // An exception of another type comes back with the prefix "other: ", so one text comparison
    // checks both type and message. E also matches types derived from it, which is why the handler
    // for E has to come first.
    try {
        action();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "no error";
}

TEST(MacroFile, RoundTripsEveryFieldThroughAFile) {
    ScratchFolder folder;
    const RecordedMacro macro = Sample(500);
    WriteMacroFile(folder / "Letters.mcr", macro);
    EXPECT_EQ(ReadMacroFile(folder / "Letters.mcr").events, macro.events);
    EXPECT_EQ(ReadMacroFile(folder / "Letters.mcr").windows, macro.windows);
}

TEST(MacroFile, IsReadableByItsOwnerOnly) {
    ScratchFolder folder;
    ::umask(022);
    // With the umask at 022, a file created with mode 0666 would end up as 0644, so 0600 has to
    // come from the writer itself.
    WriteMacroFile(folder / "m.mcr", Sample(3));
    struct stat st {};
    ASSERT_EQ(::stat((folder / "m.mcr").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(MacroFile, AnEmptyRecordingHasAHeaderOnly) {
    const std::string bytes = EncodeMacroFile({});
    EXPECT_EQ(bytes, Header("MM2", 0));
    EXPECT_TRUE(DecodeMacroFile(bytes, "x").events.empty());
}

TEST(MacroFile, TheLayoutIsMagicCountAndTheCompressedRecords) {
    const RecordedMacro macro = Sample(2);
    const std::string bytes = EncodeMacroFile(macro);
    EXPECT_EQ(bytes.substr(0, 8), Header("MM2", 2));
    // The compressed stream begins after the 8 header bytes. Each event takes 20 bytes and each
    // window record 272, so two pairs unpack to 2 * 292 = 584 bytes: events at 0 and 20, windows
    // at 40 and 312.
    const std::string_view stream(bytes.data() + 8, bytes.size() - 8);
    const std::vector<uint8_t> plain = platform::LzhDecompress(
        {reinterpret_cast<const uint8_t*>(stream.data()), stream.size()}, 2 * 292);
    // The second event's time, then the first window record's class name after both events.
    EXPECT_EQ(plain[20 + 12], 40);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&plain[40])), "lks::shell::TMainForm");
    // The window tag starts at offset 124 of its record, lowest byte first; 1234 is 0x4d2, so this
    // byte is 0xd2.
    EXPECT_EQ(plain[40 + 124], 1234 & 0xff);
}

TEST(MacroFile, WindowTextsAreCutToTheirFields) {
    WindowRecord w;
    w.className = std::string(60, 'c');
    w.text = std::string(100, 't');
    const WindowRecord back = UnpackWindowRecord(PackWindowRecord(w).data());
    EXPECT_EQ(back.className, std::string(40, 'c'));
    EXPECT_EQ(back.text, std::string(80, 't'));
}

TEST(MacroFile, ProgressOnlyGrows) {
    std::vector<int> seen;
    EncodeMacroFile(Sample(300), [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    // A strict comparison, so the same percentage must not be reported twice in a row.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

TEST(MacroFile, TooManyEventsAreNotWritten) {
    RecordedMacro macro;
    macro.events.resize(kMacroCapacity + 1);
    macro.windows.resize(kMacroCapacity + 1);
    EXPECT_EQ(ErrorOf<ERangeError>([&] { EncodeMacroFile(macro); }),
              "Unable to read beyond end of buffers !");
}

TEST(MacroFile, AFileThatCannotBeWrittenGivesTheSaveError) {
    ScratchFolder folder;
    // The folder "no" does not exist, and the writer reports that instead of creating it.
    EXPECT_EQ(ErrorOf<ESaveError>([&] { WriteMacroFile(folder / "no" / "such.mcr", Sample(1)); }),
              "Unable to save macro.");
}

// Each damaged or hostile file is refused with its message, before anything is decompressed
// where the header alone tells.
TEST(MacroFile, RefusesDamagedAndHostileFiles) {
    const std::string good = EncodeMacroFile(Sample(50));
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // Several counts are wrong in different ways. 100000 events would need 29,200,000 bytes
    // unpacked, which 20 bytes of stream are refused for at once. 60 instead of 50 is close enough
    // to pass that test, and the lack shows only while unpacking, with the general load message.
    const Case cases[] = {
        {"too short", "MM2", "m.mcr is not a valid MagicMacros-file!"},
        {"wrong magic", "MM1" + good.substr(3), "m.mcr is not a valid MagicMacros-file!"},
        {"negative count", Header("MM2", -1) + good.substr(8), "Count must be positive !"},
        {"beyond the buffers", Header("MM2", kMacroCapacity + 1) + good.substr(8),
         "Unable to write beyond end of buffers !"},
        {"a count the data cannot hold", Header("MM2", 100000) + good.substr(8, 20),
         "Unable to read beyond end of file !"},
        {"cut short", good.substr(0, good.size() - 30), "Unable to load macro."},
        {"more events than coded", Header("MM2", 60) + good.substr(8), "Unable to load macro."},
    };
    for (const Case& c : cases) {
        // The cases raise different exception types, so the common base is caught and the message
        // alone is compared.
        EXPECT_EQ(ErrorOf<std::runtime_error>([&] { DecodeMacroFile(c.bytes, "m.mcr"); }), c.error)
            << c.what;
    }
}

TEST(MacroFile, AMissingFileIsNotFound) {
    ScratchFolder folder;
    const auto file = folder / "none.mcr";
    EXPECT_EQ(ErrorOf<ENoSuchMacro>([&] { ReadMacroFile(file); }),
              "File not found: " + file.string());
    EXPECT_EQ(ErrorOf<ENoSuchVHFile>([&] { ReadVisualHelpFile(folder / "v.vhf", 1); }),
              "File not found: " + (folder / "v.vhf").string());
}

// A VisualHelp file of entries with the given ids, each holding `count` sample events.
std::string VisualHelp(const std::vector<int32_t>& ids, int count,
                       const std::function<void(std::vector<uint8_t>&)>& tamper = {}) {
    // The recordings' streams gather here while the directory grows beside them; the directory is
    // packed and put in front at the end.
    std::string data;
    std::vector<uint8_t> directory;
    for (int32_t id : ids) {
        std::vector<uint8_t> entry(kVisualHelpEntrySize, 0);
        const auto put = [&](size_t at, int32_t v) {
            for (int k = 0; k < 4; ++k)
                entry[at + k] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff);
        };
        put(20, id);
        // The offset counts from the start of the stream area, not of the file. It must be taken
        // before this entry's stream is appended: the first entry gets 0, the second the length of
        // the first stream.
        put(260, static_cast<int32_t>(data.size()));
        put(264, count);
        directory.insert(directory.end(), entry.begin(), entry.end());
        // The magic and count are cut off, because the directory entry already carries the count.
        data += EncodeMacroFile(Sample(count)).substr(8);
    }
    // Tampering happens before packing, so the directory still unpacks properly and the bad field
    // itself reaches the reader's checks.
    if (tamper) tamper(directory);
    const std::vector<uint8_t> packed = platform::LzhCompress(directory);
    std::string out = Header("VH2", static_cast<int32_t>(ids.size()));
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((packed.size() >> (8 * k)) & 0xff));
    out.append(packed.begin(), packed.end());
    return out + data;
}

TEST(VisualHelpFile, ReadsAnEntryByItsId) {
    const std::string file = VisualHelp({-1000, -1001, -1002}, 20);
    EXPECT_EQ(ReadVisualHelpEntry(file, "v.vhf", -1001).events, Sample(20).events);
    EXPECT_EQ(ReadVisualHelpEntry(file, "v.vhf", -1002).windows, Sample(20).windows);
    EXPECT_EQ(ErrorOf<ENoSuchMacro>([&] { ReadVisualHelpEntry(file, "v.vhf", 7); }),
              "No macro with ID=7 found.");
}

TEST(VisualHelpFile, RefusesHostileDirectories) {
    const auto setOffset = [](size_t entry, int32_t v) {
        // Captures by value, because the returned function runs after setOffset has returned and
        // its parameters are gone.
        return [=](std::vector<uint8_t>& d) {
            for (int k = 0; k < 4; ++k)
                d[entry * kVisualHelpEntrySize + 260 + k] =
                    static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff);
        };
    };
    const auto setCount = [](int32_t v) {
        return [=](std::vector<uint8_t>& d) {
            for (int k = 0; k < 4; ++k)
                d[264 + k] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff);
        };
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    };
    std::string bigDirectory = VisualHelp({1}, 5);
    // Bytes 8 to 11 hold the packed directory size, lowest first, so this adds 0x10000000, or
    // 268,435,456 bytes.
    bigDirectory[11] = 0x10;  // the directory size runs past the file
    std::string manyEntries = VisualHelp({1}, 5);
    // Byte 6 is the third byte of the entry count, which becomes 0x7f0001, or 8,323,073.
    manyEntries[6] = 0x7f;  // more entries than the directory can hold
    const Case cases[] = {
        {"wrong magic", "VH1" + VisualHelp({1}, 5).substr(3),
         "v.vhf is not a valid VisualHelp-File!"},
        {"directory past the end", bigDirectory, "Unable to read beyond end of file !"},
        {"entries the directory cannot hold", manyEntries, "Unable to read beyond end of file !"},
        {"offset past the end", VisualHelp({1, 2}, 5, setOffset(1, 1 << 30)),
         "Unable to read beyond end of file !"},
        {"falling offsets",
         VisualHelp({1, 2}, 5,
                    [&](std::vector<uint8_t>& d) {
                        setOffset(0, 10)(d);
                        setOffset(1, 5)(d);
                    }),
         "Unable to read beyond end of file !"},
        {"negative offset", VisualHelp({1, 2}, 5, setOffset(0, -8)),
         "Unable to read beyond end of file !"},
        {"negative count", VisualHelp({1}, 5, setCount(-3)), "Count must be positive !"},
        {"huge count", VisualHelp({1}, 5, setCount(kMacroCapacity + 5)),
         "Unable to write beyond end of buffers !"},
        {"count the data cannot hold", VisualHelp({1}, 5, setCount(90000)),
         "Unable to read beyond end of file !"},
    };
    // Entry 1 is asked for each time, even where entry 2 carries the bad offset, so damage beside
    // the wanted entry is refused as well.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf<std::runtime_error>([&] { ReadVisualHelpEntry(c.bytes, "v.vhf", 1); }),
                  c.error)
            << c.what;
}

}  // namespace
}  // namespace lks::shell
