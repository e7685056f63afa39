/*
 * Checks how a failure becomes an Error value, then a one-line message, and finally either an
 * answer from the installed handler or a QuitRun exception. The table tests cover the message
 * text, the mapping from errno to DOS codes, and the constructors that combine both. The
 * ErrorHandling tests pass such errors to RaiseError, whose outcome also depends on state outside
 * the error: the current handler and the CallLevel objects alive at that moment. Each of them
 * therefore sets its own handler, or none, before it raises.
 */
#include "storage/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace refyears {
namespace {

// Restores "no handler" after each test, whatever the test installed.
class ErrorHandling : public ::testing::Test {
 protected:
  // A handler outlives the test body and may hold references to its locals, such as calls in
  // ReturnsOnlyPermittedAnswers, so it has to go before another test raises an error.
  void TearDown() override { SetErrorHandler(nullptr); }
};

// The message: severity, subsystem/subcode with "???" for the missing ones,
// the description after two blanks, then the file or else the operation.
TEST(ErrorMessage, IsBuiltFromTheParts) {
  // Sets just the parts that appear in the text; the operating system code and the permitted
  // choices keep the defaults of Error.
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

// Several errno values share one DOS code, for example EACCES, EPERM, EROFS and EISDIR all give 5,
// so the mapping cannot be reversed. Where EAGAIN and EWOULDBLOCK are the same number, as on
// Linux, their two rows test the same input.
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

// One constructor per row of the error table, with its choices.
TEST(ErrorConstructors, FillTheTableRows) {
  // The constructors take errno, but os_code holds the mapped DOS code: EWOULDBLOCK goes in and 32
  // comes out. The last argument of CreateError and OpenError becomes can_default; read and write
  // errors offer a retry only.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.severity, Severity::kError);
    EXPECT_EQ(c.error.Message(), c.message);
    EXPECT_EQ(c.error.os_code, c.os_code);
    EXPECT_EQ(c.error.can_retry, c.can_retry);
    EXPECT_EQ(c.error.can_default, c.can_default);
  }
  // The message prints a filename and an operation in the same place, so only the fields
  // themselves show that "tc" was stored as the operation.
  EXPECT_EQ(DataWidthError("tc").operation, "tc");
  EXPECT_EQ(DataWidthError("tc").filename, "");
}

// The handler's answer comes back when the error permits it; anything else is Quit.
TEST_F(ErrorHandling, ReturnsOnlyPermittedAnswers) {
  // The last column is true just where the answer is kRetry with can_retry set, or kDefault with
  // can_default set. Quitting never returns, even when both choices are open.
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
    // CreateError permits a retry by itself, so the rows that forbid it must overwrite the field.
    error.can_retry = c.can_retry;
    int calls = 0;
    // The lambda refers to c and calls of this round; the next round replaces it before it could
    // be called again.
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
    // A refused answer leads straight to QuitRun; the handler is not asked a second time.
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(ErrorHandling, WithoutAHandlerEveryFailureQuits) {
  SetErrorHandler(nullptr);
  try {
    RaiseError(CreateError("data.dbf", 1004, EWOULDBLOCK, true));
    // Reached only if RaiseError returns, which would otherwise let the test pass without checking
    // anything.
    FAIL() << "RaiseError returned";
  } catch (const QuitRun& quit) {
    // EWOULDBLOCK appears as DOS error 32. No CallLevel is alive here, so the report ends after
    // the error line.
    EXPECT_EQ(quit.report(), "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)");
    EXPECT_STREQ(quit.what(), quit.report().c_str());
  }
}

TEST_F(ErrorHandling, SetErrorHandlerReturnsTheOneItReplaces) {
  SetErrorHandler([](const Error&) { return Choice::kRetry; });
  // The replaced handler stays callable on its own and can be installed again, which lets a caller
  // override the handler for a while and then restore it.
  ErrorHandler previous = SetErrorHandler([](const Error&) { return Choice::kDefault; });
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous(Error{}), Choice::kRetry);
  Error error = OpenError("cr.dbf", 1001, ENOENT, true);
  EXPECT_EQ(RaiseError(error), Choice::kDefault);
  SetErrorHandler(previous);
  EXPECT_EQ(RaiseError(error), Choice::kRetry);
}

// The report lists the call levels from the innermost outwards, each after CR LF.
TEST_F(ErrorHandling, QuitReportNamesTheActiveCallLevels) {
  Error error = CreateError("data.dbf", 1004, EWOULDBLOCK, true);
  EXPECT_EQ(QuitReport(error), "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)");
  {
    // A CallLevel counts as active from its construction to the end of its scope, so the nested
    // blocks decide which lines the report contains.
    CallLevel main_level("MAIN", 12);
    {
      CallLevel scopus("SCOPUS", 40);
      EXPECT_EQ(QuitReport(error),
                "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)"
                "\r\nCalled from SCOPUS(40)  \r\nCalled from MAIN(12)  ");
      SetErrorHandler([](const Error&) { return Choice::kQuit; });
      // Both levels are declared outside the try block, so unwinding to the catch does not end
      // them.
      try {
        RaiseError(WorkareaNotInUse("DBAPPEND"));
        FAIL() << "RaiseError returned";
      } catch (const QuitRun& quit) {
        // No "(DOS Error" part without an operating system error.
        EXPECT_EQ(quit.report(),
                  "\r\nError DBCMD/2001  Workarea not in use: DBAPPEND"
                  "\r\nCalled from SCOPUS(40)  \r\nCalled from MAIN(12)  ");
      }
    }
    // SCOPUS went out of scope with the inner block, including after the exception, and MAIN alone
    // remains.
    EXPECT_EQ(QuitReport(error),
              "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)"
              "\r\nCalled from MAIN(12)  ");
  }
  EXPECT_EQ(QuitReport(error), "\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)");
}

}  // namespace
}  // namespace refyears
