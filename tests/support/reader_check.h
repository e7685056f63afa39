// Checks the files a run left in a folder with the independent readers:
// python3-dbfread and Perl XBase must give every table the same rows and
// values as refyears' own engine (table_dump.h), allowing only for the
// readers' documented differences, and Perl XBase must walk every index in
// the order that the table rows give. Failures are reported through gtest.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace refyears::testing {

// Every table a complete run leaves, without the extension.
const std::vector<std::string>& RunTables();

// The frame of every table (CheckTableFrame), then the two readers over the
// tables, then the index walks of rpy.ntx, rpy2.ntx and rpys.ntx. One python
// and one perl process in all. The tables named in `count_only` ("data",
// "ti") are only opened by the readers, which must count the engine's rows:
// for a staging table of half a gigabyte, or a memo of tens of megabytes,
// which dbfread takes hours to read.
void ExpectReadersAgree(const std::string& dir, const std::set<std::string>& count_only = {});

}  // namespace refyears::testing
