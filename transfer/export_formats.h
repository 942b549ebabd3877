#pragma once

// The export wizard's text formats, each written from the columns and rows of an export
// (export_table.h), the column names as the title row.
//
// HTML: one table, a header row of <th> cells, a row of <td> cells per record; & < > " are
//   written as entities and line breaks as <br>.
// XML (UTF-8): <Records><Record><NAME>value</NAME>...</Record>...</Records>; an element per
//   value that is not null, & < > as entities, characters XML cannot hold dropped.
// LDIF (RFC 2849): one entry per record, "dn: cn=<name>,mail=<e-mail>", object classes top,
//   person, organizationalPerson and inetOrgPerson, the address fields under their directory
//   names; a value that is not a safe string is written base-64 after "::".
// SQL: CREATE TABLE and one INSERT per record; identifiers in double quotes, texts in single
//   quotes with inner quotes doubled, dates as 'yyyy-mm-dd', empty values NULL.
// Tab text (the clipboard): the title row and a line per record, values joined by tabs;
//   tabs and line breaks inside a value become blanks.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/export_table.h"

namespace lks::transfer {

// Each writer returns the number of records written.
int WriteCsvExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                   const RowSource& rows);
int WriteHtmlExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                    const RowSource& rows, std::string_view title);
int WriteXmlExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                   const RowSource& rows);
int WriteLdifExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                    const RowSource& rows);
int WriteSqlExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                   const RowSource& rows, std::string_view tableName);
int WriteTabTextExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                       const RowSource& rows);

// The text in single quotes, inner single quotes doubled.
std::string SqlString(std::string_view text);
// The name in double quotes, inner double quotes doubled.
std::string SqlIdentifier(std::string_view name);
// The LDIF line for the attribute: "name: value", or "name:: base64" when the value is not a
// safe string (RFC 2849).
std::string LdifLine(std::string_view attribute, std::string_view value);

}  // namespace lks::transfer
