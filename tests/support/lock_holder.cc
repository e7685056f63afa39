/*
 * Runs a background process that locks a file, polls in the shell until the lock shows, and keeps
 * the outcome for held(). The pid file written at the start is how the destructor finds the
 * process again.
 */
#include "support/lock_holder.h"

#include <cstdlib>

namespace refyears::testing {

LockHolder::LockHolder(const std::string& file, Kind kind, int seconds)
    : pid_file_("holder-" + file + ".pid") {
  const std::string out = "holder-" + file + ".out";
  const std::string hold =
      kind == Kind::kFlock
          ? "flock " + file + " sleep " + std::to_string(seconds)
          : "/usr/bin/python3 -c \"import fcntl,time;f=open('" + file +
                "','a');fcntl.lockf(f,fcntl.LOCK_EX);print('held',flush=True);time.sleep(" +
                std::to_string(seconds) + ")\"";
  // Held: another flock attempt fails, or the Python holder has said so. At
  // most ten seconds, for a busy machine.
  const std::string is_held =
      kind == Kind::kFlock ? "! flock -n " + file + " true" : "grep -q held " + out;
  // setsid gives the holder a process group of its own, numbered by its pid, so the destructor's
  // negative pid also ends the sleep that flock started. 200 tries of 0.05 s make the ten seconds.
  const std::string command = "setsid " + hold + " </dev/null >" + out + " 2>&1 & echo $! > " +
                              pid_file_ + "; i=0; until " + is_held +
                              "; do i=$((i+1)); [ $i -gt 200 ] && exit 1; sleep 0.05; done";
  held_ = std::system(command.c_str()) == 0;
}

LockHolder::~LockHolder() {
  const std::string command = "kill -- -$(cat " + pid_file_ + ") 2>/dev/null; sleep 0.1";
  std::system(command.c_str());
}

}  // namespace refyears::testing
