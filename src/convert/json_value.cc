/*
 * Reads simdjson values leniently and hands the records of an input to a callback. A wrong type
 * yields an empty text or the fallback, while malformed JSON throws simdjson_error from whichever
 * reader meets it. ForEachJsonObject catches that around the callback, so one bad record doesn't
 * stop the rest.
 */
#include "convert/json_value.h"

#include "base/text_util.h"
#include "convert/json_records.h"

namespace refyears::convert {

std::string JsonText(json::value value) {
  switch (value.type()) {
    case json::json_type::string:
      return std::string(std::string_view(value.get_string()));
    case json::json_type::number:
      // The raw token of a number can carry the white space that follows it.
      return std::string(Trim(value.raw_json_token()));
    default:
      return "";
  }
}

std::string_view JsonView(json::value value) {
  if (value.type() != json::json_type::string) return {};
  return value.get_string();
}

int64_t JsonInteger(json::value value, int64_t fallback) {
  switch (value.type()) {
    case json::json_type::number: {
      int64_t number = 0;
      if (value.get_int64().get(number) == simdjson::SUCCESS) return number;
      double real = 0;
      // Only a number that a 64-bit integer holds converts (the conversion of
      // 1e55 or of NaN is undefined); any other is no integer.
      if (value.get_double().get(real) == simdjson::SUCCESS && real >= -0x1p63 && real < 0x1p63) {
        return static_cast<int64_t>(real);
      }
      return fallback;
    }
    case json::json_type::string: {
      std::string_view text = Trim(std::string_view(value.get_string()));
      // Eighteen digits at most stay below 2^63 (about 9.22e18), so the sum can't overflow;
      // nineteen could.
      if (text.empty() || text.size() > 18 || !IsAllDigits(text)) return fallback;
      int64_t number = 0;
      for (char c : text) number = number * 10 + (c - '0');
      return number;
    }
    default:
      return fallback;
  }
}

std::string JsonFirstText(json::value value) {
  if (value.type() == json::json_type::array) {
    for (json::value item : value.get_array()) {
      // Empty texts are passed over: [null, "A"] gives "A".
      std::string text = JsonText(item);
      if (!text.empty()) return text;
    }
    return "";
  }
  return JsonText(value);
}

bool JsonIsNull(json::value value) { return value.type() == json::json_type::null; }

void ForEachJsonObject(InputFile& file, InputFigures& figures,
                       const std::function<void(json::object, int line)>& each) {
  JsonRecords records(file);
  json::parser parser;
  std::string_view record;
  while (records.Next(record)) {
    try {
      json::document document =
          parser.iterate(record.data(), record.size(), record.size() + JsonRecords::kJsonPadding);
      // On-demand parsing finds errors only as values are read, so the callback can throw halfway
      // through a record; it should publish results only after its last read. Views it took from
      // the document die at the next iterate().
      each(document.get_object(), records.line());
    } catch (const simdjson::simdjson_error& error) {
      figures.skipped.push_back(
          {records.line(),
           std::string("a work that is no valid JSON object was skipped (") + error.what() + ")"});
    }
  }
}

}  // namespace refyears::convert
