#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace refyears {
namespace {

// Restores "no handler" after each test, whatever the test installed.
class ErrorHandling : public ::testing::Test {
 protected:
  void TearDown() override { SetErrorHandler(nullptr); }
};

// The message: severity, subsystem/subcode with "???" for the missing ones,
// the description after two blanks, then the file or else the operation.
TEST(ErrorMessage, IsBuiltFromTheParts) {
  auto make = [](Severity severity, std::string subsystem, int subcode, std::string description,
                 std::string filename, std::string operation) {
    Error e;
    e.severity = severity;
    e.subsystem = std::move(subsystem);
    e.subcode = subcode;
    e.description = std::move(description);
    e.filename = std::move(filename);
    e.operation = std::move(operation);
    return e;
  };
  struct {
    Error error;
    std::string expected;
  } cases[] = {
      {make(Severity::kError, "DBFNTX", 1004, "Create error", "data.dbf", ""),
       "Error DBFNTX/1004  Create error: data.dbf"},
      {make(Severity::kError, "DBFNTX", 1004, "Create error", "data.dbf", "DBCREATE"),
       "Error DBFNTX/1004  Create error: data.dbf"},
      {make(Severity::kError, "DBCMD", 2001, "Workarea not in use", "", "DBAPPEND"),
       "Error DBCMD/2001  Workarea not in use: DBAPPEND"},
      {make(Severity::kWarning, "TERM", 2013, "Create error", "temp.txt", ""),
       "Warning TERM/2013  Create error: temp.txt"},
      {make(Severity::kError, "", 0, "", "", ""), "Error \?\?\?/\?\?\?"},
      {make(Severity::kError, "", 0, "", "x.dbf", ""), "Error \?\?\?/\?\?\?: x.dbf"},
      {make(Severity::kError, "BASE", 0, "Argument error", "", ""),
       "Error BASE/\?\?\?  Argument error"},
      {make(Severity::kError, "", 1021, "", "", "rpy"), "Error \?\?\?/1021: rpy"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.Message(), c.expected);
}

TEST(DosError, MapsPosixErrors) {
  struct {
    int errno_value;
    int expected;
  } cases[] = {
      {0, 0},        {ENOENT, 2},   {ENOTDIR, 3}, {ELOOP, 3},   {ENAMETOOLONG, 3},
      {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5},  {EPERM, 5},   {EROFS, 5},
      {EISDIR, 5},   {EBADF, 6},    {ENOMEM, 8},  {EAGAIN, 32}, {EWOULDBLOCK, 32},
      {EBUSY, 32},   {ETXTBSY, 32}, {EEXIST, 80}, {EINVAL, 87}, {ENOSPC, 112},
      {EDQUOT, 112}, {EFBIG, 112},  {EIO, 29},    {EXDEV, 31},  {ENOTSUP, 31},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosError(c.errno_value), c.expected) << "errno " << c.errno_value;
}

// One constructor per row of the README's table "Errors and exit codes", with
// its choices.
TEST(ErrorConstructors, FillTheTableRows) {
  struct {
    const char* name;
    Error error;
    std::string message;
    int os_code;
    bool can_retry, can_default;
  } cases[] = {
      {"table create", CreateError("data.dbf", 1004, EWOULDBLOCK, true),
       "Error DBFNTX/1004  Create error: data.dbf", 32, true, true},
      {"memo create", CreateError("ti.dbt", 1005, EACCES, false),
       "Error DBFNTX/1005  Create error: ti.dbt", 5, true, false},
      {"index create", CreateError("rpy.ntx", 1006, ENOSPC, true),
       "Error DBFNTX/1006  Create error: rpy.ntx", 112, true, true},
      {"open", OpenError("cr.dbf", 1001, ENOENT, true), "Error DBFNTX/1001  Open error: cr.dbf", 2,
       true, true},
      {"read", ReadError("cr.dbf", 1010, EIO), "Error DBFNTX/1010  Read error: cr.dbf", 29, true,
       false},
      {"write", WriteError("cr.dbf", 1011, ENOSPC), "Error DBFNTX/1011  Write error: cr.dbf", 112,
       true, false},
      {"no table", WorkareaNotInUse("DBAPPEND"), "Error DBCMD/2001  Workarea not in use: DBAPPEND",
       0, false, false},
      {"too wide", DataWidthError("tc"), "Error DBFNTX/1021  Data width error: tc", 0, false, true},
      {"no field", FieldNotFound("FIELDGET abs"), "Error DBCMD/1003  Field not found: FIELDGET abs",
       0, false, false},
      {"bad key", InvalidKey("rpy.ntx"), "Error DBFNTX/1007  Invalid key: rpy.ntx", 0, false, true},
      {"export read",
       FileError({.subsystem = kBaseFiles,
                  .subcode = subcode::kFileRead,
                  .action = FileAction::kRead,
                  .file = "scopus.ris",
                  .errno_value = EISDIR}),
       "Error BASE/2011  Read error: scopus.ris", 5, true, false},
      {"alternate create",
       FileError({.subsystem = kTerminal,
                  .subcode = subcode::kFileCreate,
                  .action = FileAction::kCreate,
                  .file = "temp.txt",
                  .errno_value = EACCES,
                  .can_default = true}),
       "Error TERM/2013  Create error: temp.txt", 5, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.severity, Severity::kError);
    EXPECT_EQ(c.error.Message(), c.message);
    EXPECT_EQ(c.error.os_code, c.os_code);
    EXPECT_EQ(c.error.can_retry, c.can_retry);
    EXPECT_EQ(c.error.can_default, c.can_default);
  }
  EXPECT_EQ(DataWidthError("tc").operation, "tc");
  EXPECT_EQ(DataWidthError("tc").filename, "");
}

// The ask-and-retry loop runs the attempt again for each Retry, hands the
// errno of each failure to the error it raises, and ends at success, Default
// or Quit; the named call level is innermost only while the handler runs.
TEST_F(ErrorHandling, RetryWhileAskedRepeatsUntilSuccessOrAnotherAnswer) {
  struct {
    const char* name;
    std::vector<Choice> answers;  // one per failure raised
    int failures;                 // attempts that fail before one succeeds
    bool succeeds, quits;
  } cases[] = {
      {"succeeds at once", {}, 0, true, false},
      {"two retries", {Choice::kRetry, Choice::kRetry}, 2, true, false},
      {"default after a retry", {Choice::kRetry, Choice::kDefault}, 5, false, false},
      {"quit", {Choice::kQuit}, 5, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t raised = 0;
    std::string report;
    SetErrorHandler([&](const Error& error) {
      EXPECT_EQ(error.Message(), "Error DBFNTX/1001  Open error: cr.dbf");
      EXPECT_EQ(error.os_code, 2);
      report = QuitReport(error);
      return raised < c.answers.size() ? c.answers[raised++] : Choice::kQuit;
    });
    int attempts = 0;
    auto run = [&] {
      return RetryWhileAsked([&] { return ++attempts > c.failures ? 0 : ENOENT; },
                             [](int code) { return OpenError("cr.dbf", 1001, code, true); },
                             "FOPEN");
    };
    if (c.quits) {
      EXPECT_THROW(run(), QuitRun);
    } else {
      EXPECT_EQ(run(), c.succeeds);
    }
    EXPECT_EQ(raised, c.answers.size());
    EXPECT_EQ(attempts, static_cast<int>(c.answers.size()) + (c.succeeds ? 1 : 0));
    if (!c.answers.empty()) {
      EXPECT_NE(report.find("\r\nCalled from FOPEN(0)  "), std::string::npos);
    }
  }
  EXPECT_EQ(QuitReport(Error{}).find("Called from"), std::string::npos);  // the level is gone
}

// The handler's answer comes back when the error permits it; anything else is Quit.
TEST_F(ErrorHandling, ReturnsOnlyPermittedAnswers) {
  struct {
    bool can_retry, can_default;
    Choice answer;
    bool returns;
  } cases[] = {
      {true, true, Choice::kRetry, true},      {true, true, Choice::kDefault, true},
      {true, true, Choice::kQuit, false},      {true, false, Choice::kRetry, true},
      {true, false, Choice::kDefault, false},  {false, true, Choice::kRetry, false},
      {false, true, Choice::kDefault, true},   {false, false, Choice::kRetry, false},
      {false, false, Choice::kDefault, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "retry " << c.can_retry << " default " << c.can_default
                                      << " answer " << static_cast<int>(c.answer));
    Error error = CreateError("data.dbf", 1004, EACCES, c.can_default);
    error.can_retry = c.can_retry;
    int calls = 0;
    SetErrorHandler([&](const Error& seen) {
      ++calls;
      EXPECT_EQ(seen.Message(), "Error DBFNTX/1004  Create error: data.dbf");
      return c.answer;
    });
    if (c.returns) {
      EXPECT_EQ(RaiseError(error), c.answer);
    } else {
      EXPECT_THROW(RaiseError(error), QuitRun);
    }
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(ErrorHandling, WithoutAHandlerEveryFailureQuits) {
  SetErrorHandler(nullptr);
  try {
    RaiseError(CreateError("data.dbf", 1004, EWOULDBLOCK, true));
    FAIL() << "RaiseError returned";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.report(), "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)\r\n");
    EXPECT_STREQ(quit.what(), quit.report().c_str());
  }
}

TEST_F(ErrorHandling, SetErrorHandlerReturnsTheOneItReplaces) {
  SetErrorHandler([](const Error&) { return Choice::kRetry; });
  ErrorHandler previous = SetErrorHandler([](const Error&) { return Choice::kDefault; });
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous(Error{}), Choice::kRetry);
  Error error = OpenError("cr.dbf", 1001, ENOENT, true);
  EXPECT_EQ(RaiseError(error), Choice::kDefault);
  SetErrorHandler(previous);
  EXPECT_EQ(RaiseError(error), Choice::kRetry);
}

// The report lists the call levels from the innermost outwards, each after
// CR LF, and ends with a line end.
TEST_F(ErrorHandling, QuitReportNamesTheActiveCallLevels) {
  Error error = CreateError("data.dbf", 1004, EWOULDBLOCK, true);
  EXPECT_EQ(QuitReport(error), "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)\r\n");
  {
    CallLevel main_level("MAIN", 12);
    {
      CallLevel scopus("SCOPUS", 40);
      EXPECT_EQ(QuitReport(error),
                "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)"
                "\r\nCalled from SCOPUS(40)  \r\nCalled from MAIN(12)  \r\n");
      SetErrorHandler([](const Error&) { return Choice::kQuit; });
      try {
        RaiseError(WorkareaNotInUse("DBAPPEND"));
        FAIL() << "RaiseError returned";
      } catch (const QuitRun& quit) {
        // No "(DOS Error" part without an operating system error.
        EXPECT_EQ(quit.report(),
                  "\r\nError DBCMD/2001  Workarea not in use: DBAPPEND"
                  "\r\nCalled from SCOPUS(40)  \r\nCalled from MAIN(12)  \r\n");
      }
    }
    EXPECT_EQ(QuitReport(error),
              "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)"
              "\r\nCalled from MAIN(12)  \r\n");
  }
  EXPECT_EQ(QuitReport(error), "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)\r\n");
}

// A helper of a procedure: its calls note no line of any level.
void Helper() { NoteCall(CallSite::Here()); }

// A procedure: called from `caller`, it makes one call of its own (noted at
// `*own_call`) and then calls a helper.
std::string ProcedureReport(int* own_call, CallSite caller = CallSite::Here()) {
  CallLevel level("PROCEDURE", caller);
  *own_call = __LINE__ + 1;
  NoteCall(CallSite::Here());
  Helper();
  return QuitReport(WorkareaNotInUse("DBAPPEND"));
}

// Each procedure's level shows the line of the call it is making: the
// caller's line where it called the procedure, the procedure's own line
// where it made its last call; a helper's call changes neither.
TEST_F(ErrorHandling, CallLevelsShowTheLinesOfTheCallsInProgress) {
  CallLevel outer("OUTER", CallSite{});
  int own_call = 0;
  const int call_of_procedure = __LINE__ + 1;
  const std::string report = ProcedureReport(&own_call);
  EXPECT_EQ(report,
            "\r\nError DBCMD/2001  Workarea not in use: DBAPPEND\r\nCalled from PROCEDURE(" +
                std::to_string(own_call) + ")  \r\nCalled from OUTER(" +
                std::to_string(call_of_procedure) + ")  \r\n");
  // An engine operation's level keeps its fixed line, and a call noted from
  // a function with no level changes nothing.
  CallLevel operation("DBCREATE", 0);
  Helper();
  EXPECT_NE(QuitReport(Error{}).find("Called from DBCREATE(0)  \r\nCalled from OUTER(" +
                                     std::to_string(call_of_procedure) + ")  \r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace refyears
