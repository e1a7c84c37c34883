#pragma once

#include "common/result.h"

#include <string>
#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 defines them and spreadsheet programs exchange them.
// Reading is done by libcsv in its strict mode, so a file that breaks the format's quoting
// rules is refused with its line instead of being read in some other way.
namespace kt {

/// The byte-order mark that tells a spreadsheet program a file is UTF-8.
inline constexpr std::string_view Utf8_Bom = "\xEF\xBB\xBF";

/// The fields of one record of a file.
using CsvRecord = std::vector<std::string>;

/// The separator of a file, decided from its first line: ';' when that line holds more
/// semicolons than commas outside quotes, ',' otherwise.
char csv_separator(std::string_view text);

/// Reads the records of a file (after any byte-order mark) with the given separator. Fields may
/// be quoted with '"', a quote inside one doubled; a quoted field keeps its separators and line
/// breaks. A record ends at CR LF, LF or CR outside quotes; lines holding nothing are skipped.
/// Blanks belong to their field. A quote inside an unquoted field, text after a closing quote
/// and a quoted field that does not end are refused with the line they are on. `lines`, when
/// given, receives the line (from 1) on which each record begins.
Result<std::vector<CsvRecord>> parse_csv(std::string_view text, char separator,
                                         std::vector<int>* lines = nullptr);

/// Appends one field, quoted when it holds a comma, semicolon, quote or line break or begins
/// or ends with a blank (which other programs drop from unquoted fields).
void append_csv_field(std::string& out, std::string_view field);

} // namespace kt
