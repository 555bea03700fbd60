// A DLL placed in the installation folder under the name of one that a
// message box loads on demand (uxtheme.dll) must not run inside the launcher.
// The probe shows that a message box loads such a file from the program's
// folder when nothing restricts the search, and that the launcher's first
// call alone keeps it out; the launcher itself then runs with it planted.
#include <gtest/gtest.h>

#include "installation.h"

namespace e2e {
namespace {

const char kPlanted[] = "uxtheme.dll";
// Written by the planted DLL as it is loaded: the loading program's path.
const char kLoaded[] = "uxtheme.dll.loaded";

// Wine takes its own built-in uxtheme even when a file of that name lies in
// the program's folder. The test runs with WINEDLLOVERRIDES=uxtheme=n,b in its
// Linux environment (set by CMake: Wine reads it there, not from the
// environment block given to CreateProcess), so that Wine takes the file
// first, as Windows does.

class DllSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetErrorMode(SEM_NOGPFAULTERRORBOX); }
};

RunResult runProbe(const Installation& installation, const std::string& arguments) {
  installation.copyBuilt(BOX_PROBE_EXE, "probe.exe");
  installation.copyBuilt(PLANTED_DLL, kPlanted);
  std::string command = "\"" + installation.path("probe.exe") + "\"" + arguments;
  return finish(start(command, installation.dir(), {}));
}

TEST_F(DllSearch, AMessageBoxLoadsAPlantedDllFromTheProgramFolderWithoutTheRestriction) {
  Installation installation("dll-open");
  RunResult run = runProbe(installation, "");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.boxes.size(), 1u);
  ASSERT_TRUE(installation.exists(kLoaded)) << "the probe's message box did not load " << kPlanted
                                            << ": this test no longer shows anything";
  EXPECT_EQ(installation.read(kLoaded), installation.path("probe.exe"));
}

TEST_F(DllSearch, TheLaunchersFirstCallKeepsThePlantedDllOut) {
  Installation installation("dll-restricted");
  RunResult run = runProbe(installation, " --restrict");
  EXPECT_EQ(run.exitCode, 0u) << "2: SetDefaultDllDirectories missing or failed";
  EXPECT_EQ(run.boxes.size(), 1u);
  EXPECT_FALSE(installation.exists(kLoaded)) << installation.read(kLoaded);
}

TEST_F(DllSearch, TheLauncherRunsNormallyWithoutLoadingThePlantedDll) {
  Installation installation("dll-launcher");
  installation.copyLauncher();
  installation.copyJava();
  installation.write(kPropertyFile, "-jar client.jar\r\n");
  installation.copyBuilt(PLANTED_DLL, kPlanted);

  RunResult run = installation.runLauncher("");

  EXPECT_EQ(run.exitCode, 0u);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].title, "Information");
  EXPECT_NE(installation.read(kTraceLog).find("process created"), std::string::npos);
  EXPECT_FALSE(installation.exists(kLoaded)) << installation.read(kLoaded);
}

}  // namespace
}  // namespace e2e
