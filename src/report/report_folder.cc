#include "report/report_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace refyears::report {

namespace {

std::string Cause(int code) { return std::strerror(code); }

// Calls `visit` with the name of every entry of the folder but "." and "..";
// false with errno set when the folder cannot be read.
bool EachEntry(const std::string& dir, const std::function<void(const std::string&)>& visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
  if (!folder) return false;
  while (const dirent* entry = readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes a report folder: its files, then the folder. A folder inside it is
// left, and so is the folder then; false with errno set when anything stays.
bool RemoveReport(const std::string& dir) {
  int failed = 0;
  const bool read = EachEntry(dir, [&](const std::string& name) {
    const std::string path = dir + "/" + name;
    if (IsFolder(path)) {
      failed = ENOTEMPTY;
    } else if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      failed = errno;
    }
  });
  if (!read) return false;
  if (rmdir(dir.c_str()) == 0) return true;
  if (failed != 0) errno = failed;
  return false;
}

void SplitPath(std::string path, std::string* parent, std::string* base) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *parent = ".";
    *base = path;
  } else {
    *parent = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

// Whether `dir` is the current folder (where the tables are) or a folder
// above it.
bool HoldsTheTables(const struct stat& dir) {
  std::string up = ".";
  for (int depth = 0; depth < 256; ++depth, up += "/..") {
    struct stat level, parent;
    if (stat(up.c_str(), &level) != 0) return false;
    if (level.st_dev == dir.st_dev && level.st_ino == dir.st_ino) return true;
    if (stat((up + "/..").c_str(), &parent) != 0 ||
        (parent.st_dev == level.st_dev && parent.st_ino == level.st_ino)) {
      return false;  // the root
    }
  }
  return false;
}

// Removes the folders that reports killed while they wrote left beside
// `base` (".<base>.new-<pid>" and ".<base>.old-<pid>" of a process that is
// gone).
void RemoveLeftovers(const std::string& parent, const std::string& base) {
  const std::string prefix = "." + base + ".";
  EachEntry(parent, [&](const std::string& name) {
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) return;
    const std::string kind = name.substr(prefix.size(), 4), digits = name.substr(prefix.size() + 4);
    if ((kind != "new-" && kind != "old-") || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
    if (pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) RemoveReport(parent + "/" + name);
  });
}

}  // namespace

ReportFolder::~ReportFolder() {
  if (!staging_.empty()) RemoveReport(staging_);
}

bool ReportFolder::Begin(const std::string& target, std::string* error) {
  std::string parent, base;
  SplitPath(target, &parent, &base);
  if (base.empty() || base == "." || base == "..") {
    *error = target + ": the report needs a folder of its own; choose one with --out";
    return false;
  }
  target_ = parent == "." && target.find('/') == std::string::npos ? base : parent + "/" + base;
  struct stat info;
  // A link to a folder: the report replaces the folder it names.
  if (lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::unique_ptr<char, void (*)(void*)> resolved(realpath(target_.c_str(), nullptr), std::free);
    if (resolved) {
      target_ = resolved.get();
      SplitPath(target_, &parent, &base);
    }
  }
  if (lstat(target_.c_str(), &info) == 0) {
    if (stat(target_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      *error = target + ": cannot create the report folder: a file of that name is in the way";
      return false;
    }
    if (HoldsTheTables(info)) {
      *error = target +
               ": is the folder of the tables (or one above it); the report needs a folder of its "
               "own, since it replaces its folder whole: choose one with --out";
      return false;
    }
    std::string inner;
    EachEntry(target_, [&](const std::string& name) {
      if (inner.empty() && IsFolder(target_ + "/" + name)) inner = name;
    });
    if (!inner.empty()) {
      *error = target_ + "/" + inner +
               ": a folder inside the report folder; the report replaces its folder whole, so "
               "move it out first (or choose another folder with --out)";
      return false;
    }
  }
  RemoveLeftovers(parent, base);
  staging_ = parent + "/." + base + ".new-" + std::to_string(getpid());
  RemoveReport(staging_);  // none, unless this process wrote one before
  if (mkdir(staging_.c_str(), 0755) != 0) {
    *error = target + ": cannot create the report folder beside it: " + Cause(errno);
    staging_.clear();
    return false;
  }
  return true;
}

bool ReportFolder::Commit(std::string* error, std::string* warning) {
  auto fail = [&](const std::string& what, int code) {
    *error = what + ": " + Cause(code) + "; the earlier report stays as it was";
    return false;
  };
  struct stat earlier;
  if (lstat(target_.c_str(), &earlier) != 0) {
    if (errno != ENOENT) return fail(target_ + ": cannot be reached", errno);
    if (rename(staging_.c_str(), target_.c_str()) != 0) {
      return fail(target_ + ": the report cannot be put in place", errno);
    }
    staging_.clear();
    return true;
  }
  // The user's own files of the earlier folder go on in the new one.
  int failed = 0;
  std::string failed_name;
  const bool read = EachEntry(target_, [&](const std::string& name) {
    const std::string kept = staging_ + "/" + name;
    struct stat written;
    if (failed != 0 || lstat(kept.c_str(), &written) == 0) return;  // the report writes it anew
    if (link((target_ + "/" + name).c_str(), kept.c_str()) != 0) {
      failed = errno;
      failed_name = name;
    }
  });
  if (!read) return fail(target_ + ": cannot be read", errno);
  if (failed != 0) return fail(target_ + "/" + failed_name + ": cannot be kept", failed);
  chmod(staging_.c_str(), earlier.st_mode & 07777);

  // One step where the file system can swap two names; else two renames, in
  // between which the folder is missing but never mixed.
  std::string replaced = staging_;
  if (renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return fail(target_ + ": the report cannot be put in place", errno);
    }
    std::string parent, base;
    SplitPath(target_, &parent, &base);
    replaced = parent + "/." + base + ".old-" + std::to_string(getpid());
    if (rename(target_.c_str(), replaced.c_str()) != 0) {
      return fail(target_ + ": the report cannot be put in place", errno);
    }
    if (rename(staging_.c_str(), target_.c_str()) != 0) {
      const int code = errno;
      rename(replaced.c_str(), target_.c_str());
      return fail(target_ + ": the report cannot be put in place", code);
    }
  }
  staging_.clear();
  if (!RemoveReport(replaced)) {
    *warning = replaced + ": the earlier report cannot be removed: " + Cause(errno);
  }
  return true;
}

}  // namespace refyears::report
