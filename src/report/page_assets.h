// The page's script and style, kept as files of their own (report/page/page.js
// and page.css) and built into the program as they are.
#pragma once

namespace refyears::report {

extern const char kPageScript[];
extern const char kPageStyle[];

}  // namespace refyears::report
