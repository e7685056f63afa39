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

// The text of `parts` as written, the changes made to it in `changes`.
CitedReference Finish(reference::Parts parts, std::vector<std::string>& changes);

// When set, called with the parts of every reference the converter writes and
// the reference as written (from any thread, so it must be safe to call at
// once from several): how a test checks each reference of an export.
using PartsObserver = void (*)(const reference::Parts& parts, const CitedReference& written);
void ObserveParts(PartsObserver observer);

}  // namespace refyears::convert
