// Small readers of simdjson on-demand values, as the work records use them:
// a value of an unexpected type reads as empty rather than failing the record.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/input_reader.h"

namespace refyears::convert {

namespace json = simdjson::ondemand;

// A string as it is; a number as its digits; anything else as "".
std::string JsonText(json::value value);

// A string as a view into the parser's buffer (valid while the document is
// read); "" for any other value.
std::string_view JsonView(json::value value);

// An integer, or a string of digits; `fallback` for anything else.
int64_t JsonInteger(json::value value, int64_t fallback = 0);

// The first string of an array of strings, or the string itself.
std::string JsonFirstText(json::value value);

bool JsonIsNull(json::value value);

// Calls `each` with every object record of `file` (see json_records.h) and
// the line where it starts; a record that is no valid JSON object is skipped
// and reported in `figures`.
void ForEachJsonObject(InputFile& file, InputFigures& figures,
                       const std::function<void(json::object, int line)>& each);

}  // namespace refyears::convert
