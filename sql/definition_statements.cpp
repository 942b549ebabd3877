/*
 * Turns the parsed clauses of CREATE TABLE, ALTER TABLE, DROP TABLE, CREATE INDEX and DROP INDEX
 * into table and index definitions and passes them to the table definer. Each statement first
 * resolves its table name to a target; ALTER TABLE and CREATE INDEX also read the current
 * definition, because their column names must be matched against existing fields. Key columns are
 * looked up by name but stored by field number, so the field list has to be complete before an
 * index is built from it. Bad names, positions and keys are reported through SignalSqlError before
 * the definer is asked to change anything.
 */
#include "sql/definition_statements.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/text_case.h"
#include "sql/data_query.h"
#include "sql/sql_error.h"
#include "tablestore/file_names.h"

namespace lks::sql {
namespace {

using tablestore::FieldDescriptor;
using tablestore::FieldSubtype;
using tablestore::FieldType;

// The position of the field of that name, compared without regard to case.
std::optional<std::size_t> FindField(const std::vector<FieldDescriptor>& fields,
                                     std::string_view name) {
    // The result is a zero-based place in the list, not the field number, and the first match wins
    // if a name occurs twice.
    const auto it = std::ranges::find_if(
        fields, [name](const FieldDescriptor& f) { return platform::SameText(f.name, name); });
    if (it == fields.end()) return std::nullopt;
    return static_cast<std::size_t>(it - fields.begin());
}

// An index of the statement over the fields; a key column that names no
// field fails with its name.
IndexDefinition BuildIndex(const TCreateIndex& index, const std::vector<FieldDescriptor>& fields,
                           std::string_view clause) {
    IndexDefinition definition;
    definition.name = index.name;
    definition.unique = index.unique;
    definition.descending = index.descending;
    definition.caseInsensitive = index.caseInsensitive;
    definition.compression = static_cast<std::uint8_t>(index.compression);
    for (const std::string& name : index.CollectColumnNames()) {
        const std::optional<std::size_t> found = FindField(fields, name);
        // The dereference after this check relies on SignalSqlError not returning.
        if (!found) {
            SignalSqlError("Invalid column name '" + name + "'" + " specified in " +
                           std::string(clause));
        }
        // The number, not the list position, is stored, so the key still points at the same field
        // when columns are moved.
        definition.fieldNumbers.push_back(fields[*found].number);
    }
    return definition;
}

// Replaces what a REDEFINE gives; the field number stays.
void Redefine(FieldDescriptor& target, const TCreateField& change) {
    // The change is converted as a whole, but only the parts the statement named are copied, since
    // the rest of the converted field holds mere defaults.
    const FieldDescriptor given = FillFieldDef(change, target.number);
    // These four go together: a new type must not keep the size or scale of the old one.
    if (change.typeGiven) {
        target.type = given.type;
        target.subtype = given.subtype;
        target.size = given.size;
        target.scale = given.scale;
    }
    if (!change.newName.empty()) target.name = change.newName;
    if (change.descriptionGiven) target.description = given.description;
    if (change.requiredGiven) target.required = given.required;
    if (change.charCaseGiven) target.charCase = given.charCase;
    if (change.defaultGiven) target.defaultValue = given.defaultValue;
    if (change.minimumGiven) target.minValue = given.minValue;
    if (change.maximumGiven) target.maxValue = given.maxValue;
}

// Applies one ADD, DROP or REDEFINE to the list in place. Changes run in statement order, so each
// sees the columns, names and count left by those before it. The highest number is shared between
// calls and grows only on ADD.
void ApplyColumnChange(std::vector<FieldDescriptor>& fields, int& highest,
                       const TCreateField& change) {
    const int count = static_cast<int>(fields.size());
    // Positions count from 1, and 0 means none was given. With three columns, 1 to 3 pass and 4
    // fails; a new last column is added by leaving the position out.
    if (change.position != 0 && (change.position < 0 || change.position > count)) {
        SignalSqlError("AT column position must be between 1 and " + std::to_string(count));
    }
    if (change.change == ChangeKind::Add) {
        FieldDescriptor field = FillFieldDef(change, ++highest);
        // The new column goes before the one now at that position: adding D at 2 to A, B, C gives
        // A, D, B, C.
        const auto at =
            change.position != 0 ? fields.begin() + (change.position - 1) : fields.end();
        fields.insert(at, std::move(field));
        return;
    }
    const std::optional<std::size_t> found = FindField(fields, change.name);
    if (!found) SignalSqlError("Column " + change.name + " not found");
    if (change.change == ChangeKind::Drop) {
        fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(*found));
        return;
    }
    // Work on a copy, because the erase below destroys the element in the list.
    FieldDescriptor field = fields[*found];
    Redefine(field, change);
    if (change.position != 0) {
        fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(*found));
        // The position is where the column ends up, counted after its removal: moving A to 3 in A,
        // B, C leaves B, C, then inserts at index 2 for B, C, A. The earlier range check keeps
        // this index within the shortened list.
        fields.insert(fields.begin() + (change.position - 1), std::move(field));
    } else {
        fields[*found] = std::move(field);
    }
}

}  // namespace

// The name is trimmed and checked before the extension is forced on. A memory table gets the
// extension too, but its folder stays empty.
TableTarget ResolveTarget(std::string_view tableName, bool inMemory,
                          std::string_view databaseDirectory) {
    TableTarget target;
    const std::string name = tablestore::TrimName(tableName);
    RequireTableNameInFolder(name);
    target.inMemory = inMemory;
    if (!inMemory) target.folder = tablestore::AddTrailingBackslash(databaseDirectory);
    target.tableName = tablestore::ForceFileExt(name, ".DAT");
    return target;
}

// Builds a field from its parsed column under the number the caller chooses. Without a given type,
// the type, subtype, size and scale stay at the descriptor's defaults, which Redefine depends on.
FieldDescriptor FillFieldDef(const TCreateField& field, int number) {
    FieldDescriptor def;
    def.number = number;
    def.name = field.name;
    const TExpToken* column = field.column.get();
    if (column != nullptr && field.typeGiven) {
        def.type = static_cast<FieldType>(column->resultType);
        def.subtype = static_cast<FieldSubtype>(column->resultSubtype);
        if (def.type == FieldType::String) {
            // The expression's size for a string is one more than the field's: 21 there becomes 20
            // here. Bytes fields take the size unchanged.
            def.size = column->size - 1;
        } else if (def.type == FieldType::Bytes) {
            def.size = column->size;
        } else if (def.type == FieldType::Bcd) {
            def.scale = column->scale;
        }
    }
    def.description = field.description;
    def.required = field.required;
    def.charCase = static_cast<tablestore::CharCase>(field.charCase);
    def.minValue = field.minimum;
    def.maxValue = field.maximum;
    def.defaultValue = field.defaultValue;
    return def;
}

DefinitionStatements::DefinitionStatements(TableDefiner& definer, std::string databaseDirectory,
                                           tablestore::TDataCursor::PasswordHandler passwordHandler)
    : definer_(definer),
      databaseDirectory_(std::move(databaseDirectory)),
      passwordHandler_(std::move(passwordHandler)) {}

TableTarget DefinitionStatements::TargetOf(const TDataQuery& query) const {
    return ResolveTarget(query.TargetTableName(), query.TargetInMemory(), databaseDirectory_);
}

void DefinitionStatements::ExecuteCreateTable(const TDataQuery& query) {
    TableDefinition table;
    int number = 0;
    // Fields are numbered from 1 in statement order, and must all exist before the key below looks
    // them up.
    for (const TCreateField& field : query.ColumnDefinitions())
        table.fields.push_back(FillFieldDef(field, ++number));
    if (!query.IndexDefinitions().empty()) {
        table.primary = BuildIndex(query.IndexDefinitions().front(), table.fields, "PRIMARY KEY");
        // The primary key carries no name and is unique whatever the parsed index says.
        table.primary->name.clear();
        table.primary->unique = true;
    }
    const TableOptions& options = query.Options();
    table.languageId = options.languageId;
    table.sortId = options.sortId;
    table.blobBlockSize = options.blobBlockSize;
    table.description = options.description;
    table.password = options.password;
    table.encrypted = options.encrypted;
    table.userMajorVersion = options.userMajorVersion;
    table.userMinorVersion = options.userMinorVersion;
    definer_.CreateTable(TargetOf(query), table);
}

void DefinitionStatements::ExecuteAlterTable(const TDataQuery& query) {
    const TableTarget target = TargetOf(query);
    TableDefinition table = definer_.ReadTable(target, passwordHandler_);

    const TableOptions& options = query.Options();
    // One flag covers both values, so a change of encryption also replaces the password.
    if (options.encryptionGiven) {
        table.encrypted = options.encrypted;
        table.password = options.password;
    }
    if (options.languageGiven) table.languageId = options.languageId;
    if (options.sortGiven) table.sortId = options.sortId;
    if (options.blobBlockSizeGiven) table.blobBlockSize = options.blobBlockSize;
    if (options.descriptionGiven) table.description = options.description;
    if (options.userMajorGiven) table.userMajorVersion = options.userMajorVersion;
    if (options.userMinorGiven) table.userMinorVersion = options.userMinorVersion;

    // Numbering continues from the highest number before any change, so a column dropped and
    // another added in the same statement do not share a number: with fields 1 to 3, dropping 3
    // and adding one gives 4.
    int highest = 0;
    for (const FieldDescriptor& field : table.fields) highest = std::max(highest, field.number);
    for (const TCreateField& change : query.ColumnDefinitions())
        ApplyColumnChange(table.fields, highest, change);

    // The first primary key change applies.
    if (!query.IndexDefinitions().empty()) {
        // The key is built after the column changes, so it can name a column added above and must
        // use the new name of a renamed one.
        const TCreateIndex& key = query.IndexDefinitions().front();
        if (key.change == ChangeKind::Drop) {
            table.primary.reset();
        } else {
            // ADD fails if a key exists, while a change that is neither ADD nor DROP replaces the
            // key or creates it.
            if (key.change == ChangeKind::Add && table.primary)
                SignalSqlError("Cannot REDEFINE the primary key using the ADD keyword");
            table.primary = BuildIndex(key, table.fields, "PRIMARY KEY");
            table.primary->name.clear();
            table.primary->unique = true;
        }
    }
    // The definer receives the complete wanted definition, not a list of differences.
    definer_.AlterTable(target, table, {options.noBackup, options.lastAutoInc});
}

void DefinitionStatements::ExecuteDropTable(const TDataQuery& query) {
    definer_.DeleteTable(TargetOf(query));
}

void DefinitionStatements::ExecuteCreateIndex(const TDataQuery& query) {
    const TableTarget target = TargetOf(query);
    const TableDefinition table = definer_.ReadTable(target, passwordHandler_);
    // The statement must carry an index definition, as front() needs a non-empty list.
    const TCreateIndex& index = query.IndexDefinitions().front();
    definer_.AddSecondaryIndex(target,
                               BuildIndex(index, table.fields, "index '" + index.name + "'"));
}

void DefinitionStatements::ExecuteDropIndex(const TDataQuery& query) {
    const std::string& name = query.IndexName();
    // PRIMARY in any letter case becomes an empty name, matching the cleared name that primary
    // keys are given above.
    definer_.DeleteIndex(TargetOf(query),
                         platform::SameText(name, "PRIMARY") ? std::string_view{} : name);
}

}  // namespace lks::sql
