#pragma once

// Converting an address table of the first version (26 fields, LAST first and
// SUFFIX twenty-sixth) into a new address table beside it: from an in-memory
// table file (".DTA") or from a dBase file (".dbf"). A source of another
// shape is refused before anything is created, and the source file is only
// read.

#include "addresses/bulk_operation.h"
#include "addresses/dbf_file.h"
#include "addresses/mem_dataset.h"
#include "dataset/field_datetime.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

inline constexpr std::string_view kNotALarkspurFile =
    " does not seem to be an Larkspur database file.";

// The records of a version-1 table, read field by field by name.
class V1RecordSource {
  public:
    virtual ~V1RecordSource() = default;
    virtual std::vector<std::string> FieldNames() const = 0;
    virtual int RecordCount() const = 0;
    // Moves to the next record (the first on the first call); false after the last.
    virtual bool Next() = 0;
    virtual std::string Text(std::string_view field) const = 0;
    virtual std::optional<dataset::TDateTime> Date(std::string_view field) const = 0;
    virtual std::optional<std::int32_t> Integer(std::string_view field) const = 0;
};

// 26 fields, the first LAST and the twenty-sixth SUFFIX.
bool HasV1Shape(const std::vector<std::string>& fieldNames);

// An open dataset (a loaded ".DTA" table) as a version-1 source.
class DataSetV1Source final : public V1RecordSource {
  public:
    explicit DataSetV1Source(dataset::TDataSet& dataSet) : dataSet_(dataSet) {}
    std::vector<std::string> FieldNames() const override;
    int RecordCount() const override;
    bool Next() override;
    std::string Text(std::string_view field) const override;
    std::optional<dataset::TDateTime> Date(std::string_view field) const override;
    std::optional<std::int32_t> Integer(std::string_view field) const override;

  private:
    dataset::TDataSet& dataSet_;
    bool started_ = false;
};

// A dBase file as a version-1 source; deleted records are passed over.
class DbfV1Source final : public V1RecordSource {
  public:
    explicit DbfV1Source(const DbfFile& file);
    std::vector<std::string> FieldNames() const override;
    int RecordCount() const override { return static_cast<int>(records_.size()); }
    bool Next() override;
    std::string Text(std::string_view field) const override;
    std::optional<dataset::TDateTime> Date(std::string_view field) const override;
    std::optional<std::int32_t> Integer(std::string_view field) const override;

  private:
    int Field(std::string_view name) const;

    const DbfFile& file_;
    std::vector<int> records_;
    int current_ = -1;
};

// Where a conversion reports to.
struct V1ConversionContext {
    platform::Dialogs& dialogs;
    BulkProgress& progress;
    BulkState& state;
};

// Creates the new address table and copies every record of the source into it
// through the table component, which is left open on the new table. Returns
// the new table's file name. The source must have the version-1 shape.
std::filesystem::path CopyV1Records(V1RecordSource& source, const std::filesystem::path& sourceFile,
                                    tabledb::TLksTable& target, const V1ConversionContext& context);

// The version-1 in-memory tables (".DTA") and their conversion.
class V1TableConverter {
  public:
    explicit V1TableConverter(V1ConversionContext context) : context_(context) {}

    // Loads the file into the dataset; false (after telling the user) when it is
    // not of the version-1 shape.
    bool LoadV1Table(const std::filesystem::path& fileName);
    // Converts the file into a new address table that the table component is
    // left open on; the new name, or empty when the file was refused.
    std::filesystem::path ConvertV1Table(const std::filesystem::path& fileName,
                                         tabledb::TLksTable& address);
    TMemDataSet& MemDataSet1() { return memDataSet_; }

  private:
    V1ConversionContext context_;
    TMemDataSet memDataSet_;
};

// Converts a version-1 dBase address table into a new address table beside it.
class TDM_dbfConvert {
  public:
    explicit TDM_dbfConvert(V1ConversionContext context);
    ~TDM_dbfConvert();
    TDM_dbfConvert(const TDM_dbfConvert&) = delete;
    TDM_dbfConvert& operator=(const TDM_dbfConvert&) = delete;

    // The new address table's full name; empty when the file was refused
    // (nothing is created then). Errors while copying pass on; the records
    // copied so far stay in the new table.
    std::filesystem::path ConvertDbf(const std::filesystem::path& dbfFile);
    tabledb::TLksTable& tblLks() { return *tblLks_; }

  private:
    V1ConversionContext context_;
    std::unique_ptr<tabledb::TLksTable> tblLks_;
};

}  // namespace lks::addresses
