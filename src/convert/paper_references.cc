/*
 * Finishes references through reference::FinishReference, appends them to a paper with their
 * changes, and shows each finished one to an observer if one is set.
 */
#include "convert/paper_references.h"

#include <atomic>
#include <string>

#include "reference/writing.h"

namespace refyears::convert {

namespace {

std::atomic<PartsObserver> observer{nullptr};

void Add(Paper& paper, reference::Parts parts, std::vector<std::string>& changes) {
  paper.references.push_back(Finish(std::move(parts), changes));
  // The reference is already appended, so size() is its position counted from 1.
  for (const std::string& change : changes) {
    paper.changes.push_back("reference " + std::to_string(paper.references.size()) + ": " + change);
  }
}

}  // namespace

void ObserveParts(PartsObserver to_call) { observer.store(to_call); }

CitedReference Finish(reference::Parts parts, std::vector<std::string>& changes) {
  PartsObserver to_call = observer.load(std::memory_order_relaxed);
  if (to_call == nullptr) return reference::FinishReference(std::move(parts), changes);
  // The parts are moved away by the next call, so the observer needs a copy; without an observer
  // none is made.
  reference::Parts kept = parts;
  CitedReference written = reference::FinishReference(std::move(parts), changes);
  to_call(kept, written);
  return written;
}

void AddReferences(Paper& paper, std::vector<reference::Parts> references) {
  std::vector<std::string> changes;
  paper.references.reserve(paper.references.size() + references.size());
  for (reference::Parts& parts : references) {
    // Taken out before `parts` is moved; the assignment also drops the previous reference's
    // changes.
    changes = std::move(parts.notes);
    Add(paper, std::move(parts), changes);
  }
}

void AddReference(Paper& paper, reference::Parts parts) {
  std::vector<std::string> changes;
  Add(paper, std::move(parts), changes);
}

}  // namespace refyears::convert
