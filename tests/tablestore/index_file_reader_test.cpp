// Index files written here, read back by an independent reader written from
// the documented layout (index_file_reader.py), in every compression mode.

#include "files_support.h"
#include "index_support.h"
#include "tablestore/index_tree.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace lks::tablestore {
namespace {

using testing::ByteWalker;
using testing::FakeIndexOwner;
using testing::Key;
using testing::PlainHex;
using testing::TreeEntry;

// The status stays -1 when the reader could not be started or did not exit by itself, so it can't
// be mistaken for success.
struct ReaderResult {
    int status = -1;
    std::string output;
};

// Runs the Python reader through the shell and collects what it prints. Error output is merged in,
// so a failed assertion can show the reader's own complaint. The path stands in single quotes and
// must not contain one.
ReaderResult RunReader(const std::string& path) {
    const std::string command = std::string("python3 '") + LKS_TEST_SOURCE_DIR +
                                "/tests/tablestore/index_file_reader.py' '" + path + "' 2>&1";
    ReaderResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit; a reader killed by a signal counts as
    // -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The reader's "entry" lines of one slot.
std::vector<std::string> EntryLines(const std::string& output, int slot) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    // The space after the number keeps slot 1 from also matching the lines of slot 10. What
    // remains of each line is the key in hex and the record number.
    const std::string prefix = "entry " + std::to_string(slot) + " ";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

struct Layout {
    KeyCompression compression;
    bool unique;
};

std::string LayoutName(const ::testing::TestParamInfo<Layout>& info) {
    // The compression's numeric value picks the name, so this order must follow the enum's. The
    // names are plain letters because GoogleTest accepts only letters, digits and underscores in
    // parameter names.
    static const char* const kModes[] = {"None", "Lead", "Trail", "Full"};
    return std::string(kModes[static_cast<int>(info.param.compression)]) +
           (info.param.unique ? "Unique" : "Duplicates");
}

class ReaderFixture : public ::testing::Test {
  protected:
    testing::ScratchDir dir_;
    FakeIndexOwner owner_;
};

class IndexFileReader : public ReaderFixture, public ::testing::WithParamInterface<Layout> {};

TEST_P(IndexFileReader, ReadsEveryPageWeWrite) {
    const Layout layout = GetParam();
    // The field size is chosen so that both layouts fill 44 bytes. A unique key is a field of 43
    // and one byte more; a key with duplicates is a field of 39, that one byte and a four-byte
    // record-ID suffix.
    const int k = 44;
    owner_.SetField(1, layout.unique ? k - 1 : k - 5);
    const std::string path = dir_.File("ADDR.IDX");
    std::vector<TreeEntry> expected;
    {
        // The inner block ends the writer's life before the reader starts, so the reader sees what
        // reached the disk.
        TIndexFile file(owner_);
        file.SetFileName(path);
        file.CreateFile();
        file.AddPrimaryIndex(IndexDescriptor{});
        file.AddSecondaryIndex(
            testing::MakeDescriptor("City", k, layout.unique, layout.compression));
        ByteWalker walker(1);
        IndexTree tree(file, walker);
        // A fixed seed gives the same keys on every run, so a failure can be repeated.
        std::mt19937 random(7);
        // Address-like keys: shared street names, numbers, zero tails.
        for (int i = 0; i < 3000; ++i) {
            Key key(k, 0);
            const std::string text = "Elm Street " + std::to_string(random() % 400) + "/" +
                                     std::to_string(i % 7 == 0 ? 0 : random() % 10000);
            std::copy(text.begin(), text.end(), key.begin());
            // The last four bytes hold the record number, highest byte first, which makes equal
            // texts distinct keys in record order. Record 300 ends in 00 00 01 2C. Unique keys
            // have no such suffix, so a repeated text is skipped instead.
            if (!layout.unique) {
                for (std::size_t b = 0; b < 4; ++b)
                    key[key.size() - 4 + b] = static_cast<std::uint8_t>((i + 1) >> (24 - 8 * b));
            } else if (std::any_of(expected.begin(), expected.end(),
                                   [&key](const TreeEntry& e) { return e.key == key; })) {
                continue;
            }
            tree.InsertKey(key.data(), i + 1);
            expected.push_back({key, i + 1});
        }
        // Deleting a run of keys empties whole pages onto the free list.
        std::sort(expected.begin(), expected.end(),
                  [](const TreeEntry& a, const TreeEntry& b) { return a.key < b.key; });
        // Erasing moves the later entries down, so position 800 names the next key each time and
        // the deleted keys form one unbroken run. The list must hold at least 2000 entries for
        // this.
        for (int i = 0; i < 1200; ++i) {
            ASSERT_TRUE(tree.DeleteKey(expected[800].key.data()));
            expected.erase(expected.begin() + 800);
        }
        // The keys went straight into the tree, so the test sets the count that the header will
        // report.
        file.SetActiveCount(static_cast<std::int32_t>(expected.size()));
        file.WriteChangedPages(false);
        file.WriteHeader(false, false);
        file.Close();
    }
    const ReaderResult read = RunReader(path);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("header version=4 "), std::string::npos);
    EXPECT_NE(read.output.find(" secondary=1 active=" + std::to_string(expected.size())),
              std::string::npos)
        << read.output.substr(0, 200);
    const std::vector<std::string> lines = EntryLines(read.output, 1);
    // An ASSERT, because the loop below indexes expected by the number of lines read.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], PlainHex(expected[i].key) + " " + std::to_string(expected[i].record))
            << "entry " << i;
    EXPECT_EQ(read.output.find("free 1 0\n"), std::string::npos) << "pages were freed";

    // And our own reader agrees after reopening the file.
    TIndexFile again(owner_);
    // A new object starts without cached pages, so everything CheckTree returns has come from the
    // disk.
    again.SetFileName(path);
    again.Open();
    again.VerifyHeader();
    ByteWalker walker(1);
    const std::vector<TreeEntry> back = testing::CheckTree(again, walker);
    EXPECT_EQ(back, expected);
}

TEST_F(ReaderFixture, AFreshIndexFileHasOnlyItsHeader) {
    const std::string path = dir_.File("NEW.IDX");
    {
        TIndexFile file(owner_);
        file.SetFileName(path);
        file.CreateFile();
        file.WriteHeader(false, false);
    }
    const std::string bytes = testing::ReadDiskFile(path);
    // The header alone fills 4096 bytes, which is also the offset where the first page will go.
    ASSERT_EQ(bytes.size(), 4096u);
    const ReaderResult read = RunReader(path);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("header version=4 next=4096 secondary=0 active=0 noprimary=0"),
              std::string::npos)
        << read.output;
    // Slot 31 at 14 + 31 * 120: "Sys Deleted", key size 5, nothing else.
    const std::size_t slot31 = 14 + 31 * 120;
    // The slot begins at 14 + 3720 = 3734. Its name is stored as a length byte, 0x0B for 11,
    // followed by the characters, hence 12 bytes.
    EXPECT_EQ(bytes.substr(slot31, 12), std::string("\x0BSys Deleted"));
    EXPECT_EQ(bytes[slot31 + 31], 5);
    EXPECT_EQ(bytes[slot31 + 35], 0) << "not unique";
}

// Each of the four modes runs with unique keys and with duplicates, as the record-ID suffix
// changes how much neighbouring keys share.
INSTANTIATE_TEST_SUITE_P(EachMode, IndexFileReader,
                         ::testing::Values(Layout{KeyCompression::None, true},
                                           Layout{KeyCompression::None, false},
                                           Layout{KeyCompression::DuplicateBytes, true},
                                           Layout{KeyCompression::DuplicateBytes, false},
                                           Layout{KeyCompression::TrailingBytes, true},
                                           Layout{KeyCompression::TrailingBytes, false},
                                           Layout{KeyCompression::Full, true},
                                           Layout{KeyCompression::Full, false}),
                         LayoutName);

}  // namespace
}  // namespace lks::tablestore
