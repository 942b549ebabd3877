/*
 * Helpers over parsed clauses: they name a table by its file name, list an index definition's
 * columns as plain names, and grow a condition tree one AND at a time.
 */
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
            // Whatever is neither a non-NULL string constant nor a column reference is listed by
            // its token text, so the list keeps one name per entry, in order.
            names.push_back(column->text);
        }
    }
    return names;
}

void AndInto(ExpTokenPtr& tree, ExpTokenPtr condition) {
    if (!tree) {
        tree = std::move(condition);
        return;
    }
    ExpTokenPtr node = tablestore::AllocToken();
    node->kind = tablestore::ExpKind::Binary;
    node->op = tablestore::ExpOp::And;
    node->text = "AND";
    node->resultType = tablestore::exptype::Boolean;
    // The older tree becomes the left operand: adding a, b and c in turn gives ((a AND b) AND c).
    node->first = std::move(tree);
    node->second = std::move(condition);
    tree = std::move(node);
}

}  // namespace lks::sql
