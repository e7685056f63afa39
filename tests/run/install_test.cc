// The installation: cmake --install of the build, with a prefix and staged
// under DESTDIR as `make install` does it, puts every program and its man
// page in place, and the installed refyears runs from any folder by its name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Shell;

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

TEST(Install, EveryProgramAndItsManPageUnderPrefixAndDestdir) {
  for (const char* prefix : {"/usr/local", "/opt/refyears"}) {
    SCOPED_TRACE(prefix);
    ScratchDir stage;
    auto install = Shell(
        "DESTDIR=" + stage.path() + " cmake --install " REFYEARS_BUILD_DIR " --prefix " + prefix,
        stage.path());
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

    const std::string root = stage.path() + prefix;
    for (const char* program :
         {"refyears", "refyears-convert", "refyears-report", "refyears-fetch"}) {
      SCOPED_TRACE(program);
      const bool built = FileExists(std::string(REFYEARS_BUILD_DIR) + "/" + program);
      if (std::string(program) == "refyears") {
        EXPECT_TRUE(built);
      }
      EXPECT_EQ(IsExecutableFile(root + "/bin/" + program), built);
      const std::string page = root + "/share/man/man1/" + program + ".1";
      EXPECT_EQ(FileExists(page), built);
      if (!built) continue;
      EXPECT_EQ(ReadFile(page), ReadFile(testing::SourceDir() + "/man/" + program + ".1"));
      // The page formats without a warning.
      auto man = Shell("groff -man -Tutf8 -ww -z " + page, stage.path());
      EXPECT_EQ(man.exit_code, 0) << man.err;
      EXPECT_EQ(man.err, "");
    }
    // Nothing lands outside the prefix.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stage.path())) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(entry.path().string().rfind(root + "/", 0), 0u) << entry.path();
      }
    }
  }
}

TEST(Install, TheInstalledProgramRunsByItsNameInAnyFolder) {
  ScratchDir stage;
  auto install = Shell("DESTDIR=" + stage.path() +
                           " cmake --install " REFYEARS_BUILD_DIR " --prefix /usr/local >/dev/null",
                       stage.path());
  ASSERT_EQ(install.exit_code, 0) << install.err;
  ScratchDir analysis;
  testing::WriteFile("scopus.ris", ReadFile(testing::SourceDir() + "/examples/scopus.ris"));
  const std::string path = "PATH=" + stage.path() + "/usr/local/bin:/usr/bin:/bin; ";
  auto run = Shell(path + "printf 19502000 | refyears", analysis.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_GT(ReadFile("median.dbf").size(), 162u);  // rows, not only the header
  EXPECT_EQ(Shell(path + "command -v refyears", analysis.path()).out,
            stage.path() + "/usr/local/bin/refyears\n");
}

}  // namespace
}  // namespace refyears
