#include "tabledb/blob_stream.h"
#include "dataset_support.h"
#include "tabledb/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lks::tabledb {
namespace {

using dataset::BlobStreamMode;
using dataset::SeekOrigin;
using testing::TestTable;

std::string ReadAll(dataset::TBlobStream& stream, std::size_t chunk) {
    std::string text;
    std::string part(chunk, '\0');
    for (;;) {
        const std::size_t n =
            stream.Read(std::span(reinterpret_cast<std::uint8_t*>(part.data()), part.size()));
        if (n == 0) break;
        text.append(part, 0, n);
    }
    return text;
}

std::size_t Write(dataset::TBlobStream& stream, std::string_view text) {
    return stream.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

class BlobStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::CreatePeople(dir_.Path(),
                              {{"Smith", "Ann", "Paris", 3}, {"Jones", "Bob", "Rome", 1}});
        table_ = std::make_unique<TestTable>(dir_.Path(), "PEOPLE");
        table_->Open();
    }
    void TearDown() override {
        table_.reset();
        Session().SetActive(false);
    }
    dataset::TField& Notes() { return table_->FieldByName("NOTES"); }

    tablestore::testing::ScratchDir dir_;
    std::unique_ptr<TestTable> table_;
};

TEST_F(BlobStreamTest, AMemoOfSeveralBlocksIsWrittenAndReadBack) {
    std::string memo;
    for (int i = 0; memo.size() < 5000; ++i) memo += "line " + std::to_string(i) + "\r\n";
    table_->Edit();
    {
        auto stream = table_->CreateBlobStream(Notes(), BlobStreamMode::Write);
        EXPECT_EQ(Write(*stream, memo.substr(0, 1000)), 1000u);
        EXPECT_EQ(Write(*stream, memo.substr(1000)), memo.size() - 1000);
        EXPECT_EQ(stream->Size(), static_cast<std::int64_t>(memo.size()));
    }
    EXPECT_TRUE(table_->BlobModified(testing::kNotes));
    table_->Post();
    EXPECT_FALSE(table_->BlobModified(testing::kNotes));
    table_->Close();
    table_->Open();
    auto stream = table_->CreateBlobStream(Notes(), BlobStreamMode::Read);
    EXPECT_EQ(stream->Size(), static_cast<std::int64_t>(memo.size()));
    EXPECT_EQ(ReadAll(*stream, 333), memo);
}

TEST_F(BlobStreamTest, ReadingPastTheEndGivesWhatIsThereThenNothing) {
    Notes().DataSet().Edit();
    Notes().SetAsString("0123456789");
    table_->Post();
    auto stream = table_->CreateBlobStream(Notes(), BlobStreamMode::Read);
    std::uint8_t part[8] = {};
    EXPECT_EQ(stream->Read(part), 8u);
    EXPECT_EQ(stream->Read(part), 2u);
    EXPECT_EQ(stream->Read(part), 0u);
    EXPECT_EQ(stream->Seek(0, SeekOrigin::Current), 10);
    EXPECT_EQ(stream->Seek(5, SeekOrigin::End), 15);  // beyond the size is allowed
    EXPECT_EQ(stream->Read(part), 0u);
    EXPECT_EQ(stream->Seek(-3, SeekOrigin::End), 7);
    EXPECT_EQ(stream->Read(part), 3u);
    EXPECT_EQ(part[0], '7');
}

TEST_F(BlobStreamTest, TruncateAndOverwriteInAnEdit) {
    table_->Edit();
    Notes().SetAsString("first version of the notes");
    table_->Post();
    table_->Edit();
    {
        auto stream = table_->CreateBlobStream(Notes(), BlobStreamMode::ReadWrite);
        stream->Seek(5, SeekOrigin::Beginning);
        stream->Truncate();
        EXPECT_EQ(stream->Size(), 5);
        stream->Seek(0, SeekOrigin::End);
        Write(*stream, "!");
    }
    // A second stream on the changed BLOB sees the change before the post.
    EXPECT_EQ(Notes().AsString(), "first!");
    table_->Post();
    EXPECT_EQ(Notes().AsString(), "first!");

    table_->Edit();
    Notes().SetAsString("thrown away");
    table_->Cancel();
    EXPECT_EQ(Notes().AsString(), "first!");
    EXPECT_EQ(table_->Handle()->OpenBlobCount(), 0);
}

// Clearing a memo frees its blocks, which the next memo takes: the file keeps its size.
TEST_F(BlobStreamTest, ClearingAMemoFreesItsBlocksForTheNext) {
    const std::string memo(3000, 'm');
    table_->Edit();
    Notes().SetAsString(memo);
    table_->Post();
    const std::string blobs = dir_.File("PEOPLE.BLB");
    table_->Close();
    const auto size = std::filesystem::file_size(blobs);
    table_->Open();
    table_->Edit();
    Notes().Clear();
    table_->Post();
    EXPECT_TRUE(Notes().IsNull());
    table_->Next();
    table_->Edit();
    Notes().SetAsString(memo);
    table_->Post();
    table_->Close();
    EXPECT_EQ(std::filesystem::file_size(blobs), size);
    table_->Open();
    EXPECT_TRUE(Notes().IsNull());
    table_->Next();
    EXPECT_EQ(Notes().AsString(), memo);
}

TEST_F(BlobStreamTest, WritingNeedsAnEditAndAWritableField) {
    struct Case {
        std::function<void()> prepare;
        std::string message;
    };
    for (const Case& c :
         {Case{[] {}, "Dataset not in edit or insert mode"},
          Case{[&] { Notes().SetReadOnly(true); }, "Field 'NOTES' cannot be modified"}}) {
        c.prepare();
        try {
            table_->CreateBlobStream(Notes(), BlobStreamMode::Write);
            ADD_FAILURE() << c.message;
        } catch (const dataset::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    Notes().SetReadOnly(false);
    // Reading needs neither.
    auto stream = table_->CreateBlobStream(Notes(), BlobStreamMode::Read);
    EXPECT_EQ(stream->Size(), 0);
}

TEST_F(BlobStreamTest, ANewRecordTakesItsMemoWithIt) {
    table_->Append();
    table_->FieldByName("LAST").SetAsString("Young");
    Notes().SetAsString("new notes");
    table_->Post();
    EXPECT_EQ(Notes().AsString(), "new notes");
    table_->First();
    EXPECT_TRUE(Notes().IsNull());
    table_->Last();
    EXPECT_EQ(Notes().AsString(), "new notes");
}

}  // namespace
}  // namespace lks::tabledb
