// Texts from the tables made safe for the files of the report. The tables hold
// the export's bytes unchanged, so a text may be invalid UTF-8 (a multi-byte
// character cut at a field's width, a Latin-1 export) or hold quotes, commas,
// markup characters and line breaks.
#pragma once

#include <string>
#include <string_view>

namespace refyears::report {

// The text with every byte sequence that is not well-formed UTF-8 replaced by
// U+FFFD, and the control characters other than tab, LF and CR removed (XML
// allows none of them).
std::string ValidUtf8(std::string_view text);
void AppendValidUtf8(std::string& out, std::string_view text);

// ValidUtf8, then & < > " ' as character references: for HTML and SVG text
// and attribute values. Line breaks and tabs become blanks.
std::string EscapeMarkup(std::string_view text);

// One CSV field (RFC 4180) of valid UTF-8: quoted when it holds a comma, a
// quote, CR or LF, with quotes doubled.
std::string CsvField(std::string_view text);

// CsvField(ValidUtf8(text)) appended to `out`, without the copies.
void AppendCsvText(std::string& out, std::string_view text);

}  // namespace refyears::report
