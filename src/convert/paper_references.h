// The cited references of a paper, finished for writing (see
// reference/writing.h) and appended to it, each change noted in the paper's
// change list with the reference's position.
#pragma once

#include <vector>

#include "convert/paper.h"
#include "reference/parts.h"

namespace refyears::convert {

void AddReferences(Paper& paper, std::vector<reference::Parts> references);
void AddReference(Paper& paper, reference::Parts parts);

}  // namespace refyears::convert
