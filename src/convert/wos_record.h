// A Web of Science record, plain or tab-delimited, as its two-letter fields,
// and its mapping onto a paper.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/paper.h"

namespace refyears::convert {

// Each field's items: one per line for the list fields (AU, AF, CR, C1, ...),
// otherwise one item with the lines joined by blanks.
using WosFields = std::map<std::string, std::vector<std::string>>;

// True for the fields that carry one item per line in the plain format.
bool IsWosListField(const std::string& tag);

// Splits a tab-delimited cell of a list field into items: "; " between them,
// except inside the "[Author; Author]" groups of the C1 addresses.
std::vector<std::string> SplitWosCell(std::string_view cell);

void MapWosRecord(const WosFields& fields, Paper& paper);

}  // namespace refyears::convert
