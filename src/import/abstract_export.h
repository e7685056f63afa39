// The abstract export: "temp.txt" through the alternate output, then
// "abstract.txt" from it. Begins by closing all tables.
#pragma once

namespace refyears {

void ExportAbstracts();

}  // namespace refyears
