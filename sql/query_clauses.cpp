#include "sql/query_clauses.h"

#include "tablestore/exp_tree.h"
#include "tablestore/file_names.h"

namespace lks::sql {

std::string DefaultCorrelationName(std::string_view tableName) {
    return tablestore::ExtractBareFileName(tableName);
}

std::vector<std::string> TCreateIndex::CollectColumnNames() const {
    std::vector<std::string> names;
    for (const ExpTokenPtr& column : columns) {
        if (tablestore::IsStringConstant(column.get()) && !column->isNull) {
            names.emplace_back(column->StringValue());
        } else if (column->kind == tablestore::ExpKind::Column) {
            names.push_back(column->columnName);
        } else {
            names.push_back(column->text);
        }
    }
    return names;
}

}  // namespace lks::sql
