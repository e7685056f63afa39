#include "convert/paper_references.h"

#include <string>

#include "reference/writing.h"

namespace refyears::convert {

namespace {

void Add(Paper& paper, reference::Parts parts, std::vector<std::string>& changes) {
  paper.references.push_back(reference::FinishReference(std::move(parts), changes));
  for (const std::string& change : changes) {
    paper.changes.push_back("reference " + std::to_string(paper.references.size()) + ": " + change);
  }
}

}  // namespace

void AddReferences(Paper& paper, std::vector<reference::Parts> references) {
  std::vector<std::string> changes;
  paper.references.reserve(paper.references.size() + references.size());
  for (reference::Parts& parts : references) {
    changes = std::move(parts.notes);
    Add(paper, std::move(parts), changes);
  }
}

void AddReference(Paper& paper, reference::Parts parts) {
  std::vector<std::string> changes;
  Add(paper, std::move(parts), changes);
}

}  // namespace refyears::convert
