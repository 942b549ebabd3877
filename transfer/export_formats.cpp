/*
 * Writes the rows of a RowSource to a stream as CSV, HTML, XML, LDIF, SQL or tab-separated text.
 * Apart from CSV, which is handed on to WriteTextExport, each writer puts out what precedes the
 * records, then calls the source until it returns false, reusing one ExportRow. Values arrive as
 * ready text, so the work here is mainly escaping, done by small helpers for each format. Rows are
 * matched to columns by position, so a row must hold its values in column order. The count
 * returned tells how many rows were read, not whether the stream took them.
 */
#include "transfer/export_formats.h"

#include "mail/mime.h"
#include "transfer/text_export.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <utility>

namespace lks::transfer {

namespace {

std::vector<std::string> Names(const std::vector<ExportColumn>& columns) {
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const ExportColumn& column : columns) names.push_back(column.name);
    return names;
}

std::string HtmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\r':
                // Skips the LF of a CR LF pair, which would otherwise give a second break.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "<br>";
                break;
            case '\n':
                out += "<br>";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The text with & < > as entities; the control characters XML 1.0 cannot hold are dropped.
// Text from the table is UTF-8 read from Windows-1252, so every other character is one XML
// allows.
std::string XmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // A CR would become a line feed when read back.
            case '\r':
                out += "&#13;";
                break;
            default:
                // The cast matters: where char is signed, the bytes of a multi-byte UTF-8
                // character are negative and would be dropped as control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') continue;
                out += c;
        }
    }
    return out;
}

// A field name as an XML element name: letters, digits, "_", "-" and "." kept, the rest "_";
// a name that cannot start an element gets "_" in front.
std::string XmlName(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Tests single bytes against ASCII, so a letter outside it becomes one "_" for each of its
        // UTF-8 bytes.
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        out += keep ? c : '_';
    }
    // A digit, "-" or "." may stand inside an XML name but not first: "2nd line" becomes
    // "_2nd_line".
    if (out.empty() ||
        !((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z') || out[0] == '_'))
        out.insert(out.begin(), '_');
    return out;
}

// The address fields under their directory attribute names (inetOrgPerson and RFC 4524).
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kLdifAttributes = {{
    {"FIRST", "givenName"},
    {"LAST", "sn"},
    {"TITLE", "title"},
    {"ORG", "o"},
    {"DEPT", "ou"},
    {"ADDRESS1", "street"},
    {"ADDRESS2", "street"},
    {"ADDRESS3", "street"},
    {"CITY", "l"},
    {"STATE", "st"},
    {"ZIP", "postalCode"},
    {"COUNTRY", "co"},
    {"PHONE1", "telephoneNumber"},
    {"PHONE2", "homePhone"},
    {"PHONE3", "mobile"},
    {"FAX", "facsimileTelephoneNumber"},
    {"FAX2", "facsimileTelephoneNumber"},
    {"EMAIL", "mail"},
    {"WEBSITE", "labeledURI"},
    {"NOTE", "description"},
}};

// A value inside a distinguished name (RFC 4514).
std::string DnValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Some characters need a backslash wherever they stand, a "#" only in front and a blank
        // only at either end: "Smith, J" becomes "Smith\, J".
        const bool special =
            c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
            c == '=' || (i == 0 && (c == '#' || c == ' ')) || (i + 1 == value.size() && c == ' ');
        if (special) out += '\\';
        out += c;
    }
    return out;
}

// Cuts blanks and tabs at both ends; line breaks stay.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Without this, a text of nothing but blanks would pass npos to substr, which throws.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

// Adapts the row source to the one WriteTextExport takes, which wants plain texts instead of
// values; the result is the count it returns.
int WriteCsvExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                   const RowSource& rows) {
    // Kept outside the lambda so that its storage is reused from row to row.
    ExportRow row;
    return WriteTextExport(out, Names(columns), ExportSeparator::Comma,
                           [&](std::vector<std::string>& texts) {
                               if (!rows(row)) return false;
                               texts = RowTexts(row);
                               return true;
                           });
}

// Texts go out in the UTF-8 they came in, which the meta line declares. A null value still gets
// its cell, so later cells stay under their headings.
int WriteHtmlExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                    const RowSource& rows, std::string_view title) {
    out << "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>"
        << HtmlText(title) << "</title>\r\n</head>\r\n<body>\r\n<table border=\"1\">\r\n<tr>";
    for (const ExportColumn& column : columns) out << "<th>" << HtmlText(column.name) << "</th>";
    out << "</tr>\r\n";
    int count = 0;
    ExportRow row;
    while (rows(row)) {
        out << "<tr>";
        for (const ExportValue& value : row) out << "<td>" << HtmlText(value.text) << "</td>";
        out << "</tr>\r\n";
        ++count;
    }
    out << "</table>\r\n</body>\r\n</html>\r\n";
    return count;
}

// A null is left out of its record altogether, so a reader can tell it by the missing element.
int WriteXmlExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                   const RowSource& rows) {
    std::vector<std::string> names;
    names.reserve(columns.size());
    // Converted once up front, since the names repeat in each record.
    for (const ExportColumn& column : columns) names.push_back(XmlName(column.name));
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Records>\r\n";
    int count = 0;
    ExportRow row;
    while (rows(row)) {
        out << "<Record>";
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].null) continue;
            out << '<' << names[c] << '>' << XmlText(row[c].text) << "</" << names[c] << '>';
        }
        out << "</Record>\r\n";
        ++count;
    }
    out << "</Records>\r\n";
    return count;
}

// The plain form is for values that survive it: a leading blank, ":" or "<" would be read as
// syntax, and line breaks, NULs and bytes outside ASCII are not allowed in it. "Zoë" therefore
// goes out in base-64.
std::string LdifLine(std::string_view attribute, std::string_view value) {
    // Testing for an empty value first keeps front and back from being called on one, which is
    // undefined.
    bool safe = value.empty() || (value.front() != ' ' && value.front() != ':' &&
                                  value.front() != '<' && value.back() != ' ');
    for (const char c : value)
        if (c == '\0' || c == '\r' || c == '\n' || (static_cast<unsigned char>(c) & 0x80) != 0)
            safe = false;
    if (safe) return std::string(attribute) + ": " + std::string(value);
    return std::string(attribute) + ":: " + mail::Base64(value);
}

// Finds the address fields by their exact column names and uses those present; other columns are
// not written. Each entry needs a dn of its own, so the ones given out are remembered for the
// whole export.
int WriteLdifExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                    const RowSource& rows) {
    const auto column = [&columns](std::string_view name) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].name == name) return static_cast<int>(c);
        return -1;
    };
    // An index of -1 reads as an empty value, so the name rules below need no case for a missing
    // column.
    const auto valueOf = [](const ExportRow& row, int c) {
        return c < 0 ? std::string() : Trimmed(row[static_cast<std::size_t>(c)].text);
    };
    const int first = column("FIRST");
    const int last = column("LAST");
    const int org = column("ORG");
    const int email = column("EMAIL");
    std::set<std::string> dns;
    out << "version: 1\n";
    int count = 0;
    ExportRow row;
    while (rows(row)) {
        // The name falls back step by step: first and last name, organisation, e-mail address, and
        // at last the record's number, as in "Address 3" for the third. The cn is therefore never
        // empty.
        std::string name = valueOf(row, first);
        const std::string surname = valueOf(row, last);
        if (!surname.empty()) name += (name.empty() ? "" : " ") + surname;
        if (name.empty()) name = valueOf(row, org);
        const std::string mailbox = valueOf(row, email);
        if (name.empty()) name = mailbox;
        if (name.empty()) name = "Address " + std::to_string(count + 1);
        std::string cn = name;
        std::string dn;
        // Two entries may not share a name.
        for (int n = 2;; ++n) {
            // The mailbox is part of the dn, so two people of one name with different mailboxes
            // both keep it. With the same mailbox, a second "Ann Lee" becomes "Ann Lee 2".
            dn = "cn=" + DnValue(cn) + (mailbox.empty() ? "" : ",mail=" + DnValue(mailbox));
            if (dns.insert(dn).second) break;
            cn = name + " " + std::to_string(n);
        }
        out << "\n" << LdifLine("dn", dn) << "\n";
        for (const char* objectClass : {"top", "person", "organizationalPerson", "inetOrgPerson"})
            out << "objectclass: " << objectClass << "\n";
        // This must be the cn that went into the dn, number included, as an entry has to hold the
        // value it is named by.
        out << LdifLine("cn", cn) << "\n";
        // A person has a surname.
        if (surname.empty()) out << LdifLine("sn", cn) << "\n";
        // A surname that is present goes out here, through LAST. The three address lines share one
        // attribute, as do the two fax numbers, so it is repeated with one value per line.
        for (const auto& [field, attribute] : kLdifAttributes) {
            const std::string value = valueOf(row, column(field));
            if (!value.empty()) out << LdifLine(attribute, value) << "\n";
        }
        ++count;
    }
    return count;
}

// Doubling is how standard SQL writes a quote inside a string: O'Neil becomes 'O''Neil'.
std::string SqlString(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The quotes let a name with blanks or a reserved word stand as it is. Quoted names are matched
// exactly, so CREATE TABLE and INSERT must both use this form.
std::string SqlIdentifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The declared type and the way a value is written both follow the column kind, so a new kind
// needs a case in both switches.
int WriteSqlExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                   const RowSource& rows, std::string_view tableName) {
    const std::string table = SqlIdentifier(tableName);
    out << "CREATE TABLE " << table << " (";
    // Collected while the columns are declared and repeated in each INSERT, which keeps the two in
    // the same order.
    std::string names;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ExportColumn& column = columns[c];
        std::string declared;
        switch (column.kind) {
            case ColumnKind::Text:
                // TableColumns gives width 0 to Text columns that don't come from String fields,
                // and a VARCHAR needs a length of at least 1.
                declared = "VARCHAR(" + std::to_string(std::max(column.width, 1)) + ")";
                break;
            case ColumnKind::Memo:
                declared = "TEXT";
                break;
            case ColumnKind::Integer:
                declared = "INTEGER";
                break;
            case ColumnKind::Number:
                declared = "DOUBLE PRECISION";
                break;
            case ColumnKind::Date:
                declared = "DATE";
                break;
            case ColumnKind::Boolean:
                declared = "BOOLEAN";
                break;
        }
        out << (c ? ", " : "") << SqlIdentifier(column.name) << ' ' << declared;
        names += (c ? ", " : "") + SqlIdentifier(column.name);
    }
    out << ");\n";
    int count = 0;
    ExportRow row;
    while (rows(row)) {
        out << "INSERT INTO " << table << " (" << names << ") VALUES (";
        for (std::size_t c = 0; c < row.size(); ++c) {
            const ExportValue& value = row[c];
            out << (c ? ", " : "");
            if (value.null) {
                out << "NULL";
                continue;
            }
            switch (columns[c].kind) {
                case ColumnKind::Integer:
                case ColumnKind::Number:
                    // Written bare, so the source must supply number text; TableWalk::Next makes
                    // it with std::to_string or NumberText.
                    out << value.text;
                    break;
                case ColumnKind::Boolean:
                    out << (value.text == "True" ? "TRUE" : "FALSE");
                    break;
                case ColumnKind::Date: {
                    char date[16];
                    // Built from the date parts, since the text has the day first: 7/3/2024
                    // becomes '2024-03-07'.
                    std::snprintf(date, sizeof date, "%04d-%02d-%02d", value.year, value.month,
                                  value.day);
                    out << SqlString(date);
                    break;
                }
                case ColumnKind::Text:
                case ColumnKind::Memo:
                    out << SqlString(value.text);
                    break;
            }
        }
        out << ");\n";
        ++count;
    }
    return count;
}

// This format has no quoting, so a tab or line break left inside a value would shift the cells
// after it.
int WriteTabTextExport(std::ostream& out, const std::vector<ExportColumn>& columns,
                       const RowSource& rows) {
    const auto flat = [](std::string text) {
        // Replaces one character by one, so a CR LF turns into two blanks.
        for (char& c : text)
            if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        return text;
    };
    for (std::size_t c = 0; c < columns.size(); ++c)
        out << (c ? "\t" : "") << flat(columns[c].name);
    out << "\r\n";
    int count = 0;
    ExportRow row;
    while (rows(row)) {
        // A null still gets its tab, which keeps the later values in their columns.
        for (std::size_t c = 0; c < row.size(); ++c) out << (c ? "\t" : "") << flat(row[c].text);
        out << "\r\n";
        ++count;
    }
    return count;
}

}  // namespace lks::transfer
