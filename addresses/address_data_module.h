#pragma once

// The address-table data module: the one open address table of the program and its
// companions (a second table for copies and side tables, the data sources the main window
// binds), the start-up open with its recovery paths, the temporary indexes and the
// after-scroll handler that keeps the current-address displays in step with the table.
// Record operations go through its operation object (tAddDbi).

#include "addresses/address_module_host.h"
#include "addresses/bulk_operation.h"
#include "addresses/open_address_table.h"
#include "addresses/scroll_texts.h"
#include "dataset/data_source.h"
#include "tabledb/table.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

class TAddrFrmtObj;
class TFldObj;
class tAddDbi;

inline constexpr std::string_view kIndexingDataText = "Indexing Data...";
inline constexpr std::string_view kArrangingDataText = "Arranging Data...";

class TDBIDM {
  public:
    // DBIDMCreate: makes the operation object and the temporary-index list.
    TDBIDM(TAddressGlobals globals, TAddressModuleHost& host);
    // DBIDMDestroy.
    ~TDBIDM();
    TDBIDM(const TDBIDM&) = delete;
    TDBIDM& operator=(const TDBIDM&) = delete;

    // The address table and the second table; features that work on a table take these.
    tabledb::TLksTable& tblAddress() { return address_; }
    tabledb::TLksTable& tblSpare() { return spare_; }
    dataset::TDataSource& srcAddress() { return srcAddress_; }
    // Bound to the tables by BindDataSources (the shell does it at start-up).
    dataset::TDataSource& srcAdd() { return srcAdd_; }
    dataset::TDataSource& srcSpare() { return srcSpare_; }
    dataset::TDataSource& DataSource1() { return dataSource1_; }
    void BindDataSources();

    tAddDbi& AddDbi() { return *addDbi_; }
    // The busy flag of the bulk operations on these tables; the after-scroll handler keeps
    // quiet while one runs and catches up at its end.
    BulkState& Bulk() { return bulk_; }
    // The open table as the table tools (repair, backup, restore) work with it.
    TOpenAddressTable& OpenTable() { return *openTable_; }
    TAddressModuleHost& Host() { return host_; }
    TAddressGlobals& Globals() { return globals_; }

    // The field names saved with and read from a table's configuration record, and the
    // formats that build address lines; null until the program sets them.
    TFldObj* FieldNames() const { return fieldNames_; }
    void SetFieldNames(TFldObj* fieldNames) { fieldNames_ = fieldNames; }
    TAddrFrmtObj* AddressFormats() const { return addressFormats_; }
    void SetAddressFormats(TAddrFrmtObj* formats) { addressFormats_ = formats; }

    // The quick filter and the full filter that tblAddressFilterRecord asks, by
    // QuickFilterActive; a missing one accepts every record.
    using RecordFilter = std::function<bool(dataset::TDataSet&)>;
    void SetQuickFilter(RecordFilter filter) { quickFilter_ = std::move(filter); }
    void SetFullFilter(RecordFilter filter) { fullFilter_ = std::move(filter); }

    // The start-up open.
    void OpenLastDatabase();
    // Closes the table, forces the extension ".dat", points the table at the file and
    // selects the index.
    void SetTableFile(const std::string& fileName, std::string_view indexName);
    void SetSpareTableFile(const std::string& fileName, std::string_view indexName);
    // Deletes the temporary indexes; the table is closed afterwards.
    void DeleteTempIndexes();
    std::vector<std::string>& TempIndexes() { return tempIndexes_; }

    // Event handlers.
    void tblAddressAfterScroll(dataset::TDataSet& dataSet);
    void tblAddressFilterRecord(dataset::TDataSet& dataSet, bool& accept);
    void tblAddressRepairProgress(int percent);
    void tblAddressOptimizeProgress(int percent);

    // The table's files are in order for use: the index file is there and holds the 26
    // indexes. Otherwise the table is repaired and rebuilt (its files kept first). A table
    // that is not an address table is refused with NotAnAddressTable, untouched.
    void CheckIndexes();
    // Refuses an open table whose fields are not the address record's: it is closed and
    // NotAnAddressTable raised.
    void CheckOpenTableIsAddressTable();

  private:
    void ConfigureTable(tabledb::TLksTable& table);
    void OpenAtStartup();

    TAddressGlobals globals_;
    TAddressModuleHost& host_;
    tabledb::TLksTable address_;
    tabledb::TLksTable spare_;
    dataset::TDataSource srcAddress_;
    dataset::TDataSource srcAdd_;
    dataset::TDataSource srcSpare_;
    dataset::TDataSource dataSource1_;
    std::vector<std::string> tempIndexes_;
    std::unique_ptr<tAddDbi> addDbi_;
    std::unique_ptr<TOpenAddressTable> openTable_;
    TFldObj* fieldNames_ = nullptr;
    TAddrFrmtObj* addressFormats_ = nullptr;
    RecordFilter quickFilter_;
    RecordFilter fullFilter_;
    BulkState bulk_;
};

// The file name with the extension ".dat" in place of its own.
std::string WithDatExtension(std::string_view fileName);

}  // namespace lks::addresses
