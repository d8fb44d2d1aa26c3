// The program's start-up and exit, headless: with and without settings
// files, the refusal of a second copy, and the services it installs for the
// lower layers.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/startup.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "shell_fixture.h"

namespace {

using apptest::Exists;
using apptest::ReadBytes;
using apptest::Shell;
using apptest::WriteBytes;
namespace am = plat::automation;

// The hooks are registered before Start() because both dialogs open while it runs, and each hook
// presses control 1 to let the start carry on. Each counter must end at exactly 1, so a dialog
// shown twice fails as surely as one not shown.
TEST_F(Shell, StartWithoutSettingsFilesRunsBothDefaultsDialogsAndWritesThem) {
  int video = 0, printer = 0;
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) { ++video; am::PressControl(d, 1); });
  am::OnWindowOpen("PrinterDefaultsModal", [&](plat::Hwnd d) { ++printer; am::PressControl(d, 1); });
  Start();
  EXPECT_EQ(video, 1);
  EXPECT_EQ(printer, 1);
  ASSERT_TRUE(System());
  // Accepting both dialogs untouched must store the same bytes as default-constructed records.
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(PRINTERDEFAULTS(), VIDEODEFAULTS()));
  EXPECT_STREQ(System()->GetDataFolder(), "");
  // The clip folder is the data folder with "Clipfiles\\" added, so an empty data folder leaves it
  // relative to the current one. With "data\\" the next test gets "data\\Clipfiles\\".
  EXPECT_STREQ(System()->clipFolder, "Clipfiles\\");
  EXPECT_TRUE(plat::IsFolder("Clipfiles"));
  EXPECT_EQ(System()->preferences->undoLevels, 10);
  EXPECT_EQ(BillPrintFlags->flags[1], System()->printerDefaults.boxedFormat);
  EXPECT_TRUE(MainWindow && plat::IsWindowVisible(MainWindow->hwnd));
  EXPECT_EQ(&PrinterDefaults(), &System()->reportPrinterDefaults);
}

TEST_F(Shell, StartWithSettingsFilesReadsThemAndCleansTheFolder) {
  WriteSettings();
  // All zero bytes except the first, so the 'Q' found later in FunctionKeyMacros[0][0] must have
  // come from this file.
  std::string macros(kMacroFileSize, '\0');
  macros[0] = 'Q';
  WriteBytes(kFunctionKeyFile, macros);
  // A folder inside a folder with a file at the bottom: a plain rmdir would fail on it, so the
  // clean-up has to descend.
  mkdir("celldir", 0755);
  mkdir("celldir/inner", 0755);
  WriteBytes("celldir/inner/a", "x");
  WriteBytes("old.tmp", "x");
  WriteBytes("1.transfer", "x");
  int dialogs = 0;
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) { ++dialogs; am::PressControl(d, 1); });
  am::OnWindowOpen("PrinterDefaultsModal", [&](plat::Hwnd d) { ++dialogs; am::PressControl(d, 1); });
  // Taken before Start() so that the later comparison shows a normal start leaves the settings
  // file's bytes as they were.
  std::string settings = ReadBytes("Windows.def");
  Start();
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(System()->printerDefaults.leftMargin, 9);
  EXPECT_EQ(System()->videoDefaults.placements[6][4], 33);
  EXPECT_EQ(System()->preferences->undoLevels, 4);
  EXPECT_STREQ(HelpFilePath, "Help\\Tolvane.Hlp");
  EXPECT_STREQ(System()->GetDataFolder(), "data\\");
  EXPECT_STREQ(System()->templatesFolder, "data\\Templates\\");
  EXPECT_STREQ(System()->clipFolder, "data\\Clipfiles\\");
  EXPECT_TRUE(plat::IsFolder("data/Clipfiles"));
  EXPECT_EQ(FunctionKeyMacros[0][0], 'Q');
  EXPECT_EQ(MacroRecordKey, -1);
  EXPECT_FALSE(Exists("celldir"));
  EXPECT_FALSE(Exists("old.tmp"));
  EXPECT_FALSE(Exists("1.transfer"));
  EXPECT_EQ(ReadBytes("Windows.def"), settings);
  EXPECT_TRUE(am::HasText(MainWindow->hwnd, "Acme (Leeds)"));
}

TEST_F(Shell, SecondStartIsRefusedWithMinusOneAndRaisesTheFirstCopy) {
  std::string program = startFolder + "/../brondel";
  if (!Exists(program)) GTEST_SKIP() << "the program is not built beside the tests";
  WriteSettings();
  Start();
  // Minimised first, so that the window being restored later is a visible effect of the second
  // copy's request.
  plat::ShowWindow(MainWindow->hwnd, plat::kSwMinimize);
  am::PumpPending();
  ASSERT_TRUE(plat::IsIconic(MainWindow->hwnd));
  std::vector<plat::FolderEntry> before;
  plat::ListFolder(".", "*", &before);
  const int raisesBefore = am::HostRaises();
  // The error output goes to a file beside the test folder, not in it, so the redirection does not
  // add to the entries counted afterwards.
  std::string cmd = "BRONDEL_BACKEND=headless BRONDEL_SINGLE_COPY_DIR='" + folder + "' '" + program + "' 2>'" +
                    folder + ".second.err'";
  // This call blocks until the second copy has exited, so that copy must leave its request and
  // finish without waiting for an answer. The first copy picks the request up in
  // PollSingleCopyRequests below.
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // An exit status keeps the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(WEXITSTATUS(status), 255);
  // It says why nothing opened on its standard error.
  EXPECT_NE(ReadBytes(folder + ".second.err").find("already running"), std::string::npos);
  std::remove((folder + ".second.err").c_str());
  std::vector<plat::FolderEntry> after;
  plat::ListFolder(".", "*", &after);
  EXPECT_EQ(after.size(), before.size());  // it wrote nothing
  EXPECT_EQ(plat::PollSingleCopyRequests(1000), 1);
  am::PumpPending();
  EXPECT_FALSE(plat::IsIconic(MainWindow->hwnd));
  EXPECT_EQ(plat::GetForegroundWindow(), MainWindow->hwnd);
  EXPECT_EQ(am::HostRaises(), raisesBefore + 1);  // the host window comes to the front
}

// Under a file-size limit a write past it fails with EFBIG, reported as a
// refused write, instead of ending the program by SIGXFSZ.
TEST(ProcessSignals, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  char path[] = "/tmp/brondel-fsize-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The size limit and signal handling belong to a process, so a child takes them on and the test
  // runner keeps its own. The child reports by exit code: 3 for no limit set, 4 for no file
  // opened, 5 for the wrong outcome, 0 for success. It uses _exit so that exit handlers and
  // buffered output inherited from the parent do not run twice.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrepareProcessSignals();
    rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    RECFILE f;
    if (!f.Open(path, RF_CREATE)) _exit(4);
    // 12288 bytes against a limit of 4096, so the file cannot hold them all.
    const std::string bytes(3 * 4096, 'x');
    f.WriteBytes(bytes.data(), bytes.size());
    f.Flush();
    // Saved at once, since the calls that follow may change errno.
    const int cause = errno;
    const bool failed = !f.WriteOk();
    f.Close();
    _exit(failed && plat::WriteRefused(cause) && cause == EFBIG ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  unlink(path);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_STREQ(plat::WriteFailureCause(EFBIG), "The file has reached the largest size allowed");
}

TEST_F(Shell, LowerLayersReachTheSystemsRecordsAndMenusThroughTheSettingsServices) {
  // Before Start() the services still answer, with an empty data folder and 0 for a settings
  // write.
  EXPECT_STREQ(SystemServices().DataFolder(), "");
  EXPECT_EQ(SystemServices().WriteSettingsFile(), 0);
  // Kept to show at the end that EndModule() puts this same record back in place of the system's.
  VIDEODEFAULTS* standIn = &VideoDefaults();
  WriteSettings();
  Start();
  // Addresses are compared, not values: a change made through the service must land in the
  // system's own record.
  EXPECT_EQ(&VideoDefaults(), &System()->videoDefaults);
  EXPECT_EQ(&Preferences(), System()->preferences.get());
  EXPECT_EQ(&SearchState(), &System()->search);
  EXPECT_STREQ(SystemServices().DataFolder(), "data\\");
  EXPECT_STREQ(SystemServices().ClipFolder(), "data\\Clipfiles\\");
  EXPECT_STREQ(SystemServices().FirstText(), "Acme");
  // "Set Default Window Size" stores a placement and writes the file.
  VideoDefaults().placements[0][0] = 17;
  ASSERT_EQ(SystemServices().WriteSettingsFile(), 1);
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  // Reads the file into separate records, so the 17 must come from disk and not from memory.
  SYSFILE check("Windows.def", &p, &v, 0);
  EXPECT_EQ(v.placements[0][0], 17);
  // The worksheet menus pass menus 128 and 129 on the same way.
  SystemServices().SystemMenu(7);
  EXPECT_TRUE(CalculatorWindow);
  am::AnswerWhenOpens("SignOnModal", 1);
  SystemServices().HelpMenu(4);
  EndModule();
  EXPECT_EQ(&VideoDefaults(), standIn);
  EXPECT_EQ(CalculatorWindow, nullptr);
}

}  // namespace
