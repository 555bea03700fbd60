// The main of every GoogleTest program of the project, in place of
// GoogleTest's own: no error box of the system ever waits for a click, a
// crash prints its address, and a program whose tests were all skipped
// says why and ends with kEverySkippedExitCode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_program.h"

namespace {

// Keeps the message of the first skipped test.
class FirstSkip : public testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.skipped() && reason.empty()) {
      const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
      std::string message = result.message() != nullptr ? result.message() : "";
      for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
      reason = (test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() + ": " : "") +
               (message.empty() ? "skipped without a reason" : message);
    }
  }
  std::string reason;
};

}  // namespace

int main(int argc, char** argv) {
  test_program::reportCrashesWithoutBoxes();
  testing::InitGoogleTest(&argc, argv);
  auto* firstSkip = new FirstSkip;  // owned by GoogleTest's listener list
  testing::UnitTest::GetInstance()->listeners().Append(firstSkip);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  if (result == 0 && tests.test_to_run_count() > 0 && tests.skipped_test_count() == tests.test_to_run_count()) {
    std::printf("%s%s\n", test_program::kEverySkipped, firstSkip->reason.c_str());
    std::fflush(stdout);
    return test_program::kEverySkippedExitCode;
  }
  return result;
}
