// The cores this process may run on: a container, taskset or a fuzz job kept
// to one core may allow fewer than the machine has, and a worker beyond them
// only waits for a core.
#pragma once

namespace refyears {

// At least 1.
unsigned UsableCores();

}  // namespace refyears
