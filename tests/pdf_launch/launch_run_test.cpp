// Capture runs with the stand-in capture application.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "capture_launch.h"
#include "output_capture.h"
#include "port.h"
#include "test_support.h"

namespace morvane::pdf::standin {
namespace {

// One message box the launch tried to show, as catch_box saw it; the failure cases compare all
// three fields with the expected text, caption and warning flag.
struct Box {
    std::string text, caption;
    bool warning;
};
std::vector<Box> g_boxes;
// Installed as the message box hook in SetUp; a null caption is stored as "(none)" so the caption
// string is not built from a null pointer.
void catch_box(const char *text, const char *caption, bool warning) {
    g_boxes.push_back(Box{text, caption != nullptr ? caption : "(none)", warning});
}

// Texts and captions the failure cases expect word for word; of those cases, only the one with a
// non-executable application expects kProtected.
const char *kLocate = "Unable to locate Tandrel Kestrune, please reinstall.";
const char *kLocateCaption = "Unable to find Tandrel Kestrune";
const char *kGeneric =
    "Unable to launch Tandrel Kestrune, an error occured while trying to start the process.";
const char *kProtected =
    "Unable to launch Tandrel Kestrune. This can happen if you have Protected Mode enabled. "
    "Please disable Protected Mode and try again.";
const char *kLaunchCaption = "Unable to launch Tandrel Kestrune.";

class Run : public ::testing::Test {
  protected:
    // The order matters: the hook is in place before any launch, TMPDIR points at a fresh folder
    // that temp_entries can list, and STANDIN_CAPTURE_LOG makes the application record each run's
    // argv in dir/argv.log. FailuresToStartShowTheirMessage calls SetUp again for each case to
    // undo what the previous case broke.
    void SetUp() override {
        g_boxes.clear();
        port::set_message_box_hook(&catch_box);
        tmp = std::make_unique<TempDir>();
        setenv("TMPDIR", tmp->path().c_str(), 1);
        setenv("STANDIN_CAPTURE_LOG", (dir / "argv.log").c_str(), 1);
        unsetenv("STANDIN_CAPTURE_MODE");
        app = install_capture_app(dir / "apps");
        use_properties_for(dir / "appdata", app);
    }
    // Removes the hook so code run after this fixture no longer appends to g_boxes.
    void TearDown() override { port::set_message_box_hook(nullptr); }

    // Runs the capture and answers the standard-output text.
    std::string run(double ratio = 0.25) {
        OutputCapture out(1);
        // The checks after run() read the log and the capture at once, so they rely on the launch
        // having finished when this call returns.
        LaunchWithAspectRatio(&engine, ratio);
        return out.finish();
    }
    std::vector<std::string> temp_entries() { return list_dir(tmp->path()); }

  public:
    TempDir dir;
    std::unique_ptr<TempDir> tmp;
    std::string app;
    SigEngine engine{true};
};

// The ratio 0.333333 reaches the application as "0.33", with two decimals, and
// pending_aspect_ratio is back to 0 after the run.
TEST_F(Run, AWrittenCaptureIsKept) {
    EXPECT_EQ(run(0.333333), "");
    ASSERT_NE(GetCapturePath(&engine), nullptr);
    std::string path = GetCapturePath(&engine);
    EXPECT_GT(read_file(path).size(), 100u);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(engine.pending_aspect_ratio, 0);
    auto runs = read_argv_log(dir / "argv.log");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{app, "-p", "-e", "CSVExporter", "-o", path,
                                                 "--aspect-ratio", "0.33"}));
    // A private folder holding the file made from "MORVANEXXXXXX".
    ASSERT_EQ(temp_entries().size(), 1u);
    std::string folder = tmp->path() + "/" + temp_entries()[0];
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(path.rfind(folder + "/MORVANE", 0), 0u);
    // 13 characters follow the slash: the 7 of "MORVANE" and the 6 that replace "XXXXXX".
    EXPECT_EQ(path.size(), folder.size() + 1 + 13);
}

TEST_F(Run, NothingCapturedLeavesNoPathAndNoFile) {
    // Each mode makes the application end without a kept capture; the launch must then clear the
    // path, show no box and leave no folder in TMPDIR.
    for (const char *mode : {"empty", "delete", "exit"}) {
        setenv("STANDIN_CAPTURE_MODE", mode, 1);
        EXPECT_EQ(run(0), "") << mode;
        EXPECT_EQ(GetCapturePath(&engine), nullptr) << mode;
        EXPECT_TRUE(g_boxes.empty()) << mode;
        EXPECT_TRUE(temp_entries().empty()) << mode;
    }
    auto runs = read_argv_log(dir / "argv.log");
    ASSERT_EQ(runs.size(), 3u);
    // The six entries are the application, -p, -e, CSVExporter, -o and the path, so no
    // aspect-ratio pair is passed.
    EXPECT_EQ(runs[0].size(), 6u);  // ratio 0: no option
}

TEST_F(Run, ASecondRunClearsTheFirstPath) {
    run();
    ASSERT_NE(GetCapturePath(&engine), nullptr);
    std::string first = GetCapturePath(&engine);
    // The second run keeps nothing, yet the first run's path must not survive in the engine.
    setenv("STANDIN_CAPTURE_MODE", "empty", 1);
    run();
    EXPECT_EQ(GetCapturePath(&engine), nullptr);
    EXPECT_TRUE(exists(first));  // the earlier capture stays where it is
}

TEST_F(Run, FailuresToStartShowTheirMessage) {
    struct Case {
        const char *name;
        void (*prepare)(Run &);
        std::string stdout_line;
        const char *text;
        const char *caption;
    };
    // Each case breaks one thing before the launch: the APPDATA variable, the installed
    // application, its execute permission, or the temp folder. stdout_line is what the launch
    // prints for that failure, and it is empty where the launch prints nothing.
    const Case cases[] = {
        {"no application found", [](Run &) { unsetenv("APPDATA"); }, "", kLocate, kLocateCaption},
        {"application missing", [](Run &r) { unlink(r.app.c_str()); },
         "Failed to create Kestrune process: 2\n", kGeneric, kLaunchCaption},
        {"not executable", [](Run &r) { chmod(r.app.c_str(), 0644); },
         "Failed to create Kestrune process: 13\n", kProtected, kLaunchCaption},
        {"temp folder unusable",
         [](Run &r) { setenv("TMPDIR", (r.dir / "no/such/folder").c_str(), 1); }, "", kGeneric,
         kLaunchCaption},
    };
    for (const Case &c : cases) {
        SetUp();
        // A stale path seeded here proves that a failed launch clears capture_path instead of
        // keeping an earlier value.
        engine.capture_path = "/stale/capture";
        c.prepare(*this);
        EXPECT_EQ(run(), c.stdout_line) << c.name;
        EXPECT_EQ(GetCapturePath(&engine), nullptr) << c.name;
        ASSERT_EQ(g_boxes.size(), 1u) << c.name;
        EXPECT_EQ(g_boxes[0].text, c.text) << c.name;
        EXPECT_EQ(g_boxes[0].caption, c.caption) << c.name;
        EXPECT_TRUE(g_boxes[0].warning) << c.name;
        EXPECT_TRUE(temp_entries().empty()) << c.name;
        // No log file means the application never ran, even in the case where only the temp folder
        // was unusable.
        EXPECT_FALSE(exists(dir / "argv.log")) << c.name;
    }
}

TEST_F(Run, AnAwkwardApplicationPathReachesTheApplicationWhole) {
    // The folder name holds a space, single and double quotes and a "$(touch pwned)" text; the
    // application must still receive its path as one unaltered argument.
    std::string folder = dir / "x y/it's \"q\" $(touch pwned);";
    std::string odd = install_capture_app(folder);
    use_properties_for(dir / "appdata", odd);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // From dir, a file made relative to the working folder would land in dir, which the checks
    // below look at together with the old working folder; the folder is changed back before any
    // assertion that could end the test.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    run(4.0);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(GetCapturePath(&engine), nullptr);
    auto runs = read_argv_log(dir / "argv.log");
    ASSERT_EQ(runs.size(), 1u);
    // The ratio 4.0 is passed as "4.00".
    EXPECT_EQ(runs[0],
              (std::vector<std::string>{odd, "-p", "-e", "CSVExporter", "-o",
                                        GetCapturePath(&engine), "--aspect-ratio", "4.00"}));
    EXPECT_FALSE(exists(dir / "pwned"));
    EXPECT_FALSE(exists(folder + "/pwned"));
    EXPECT_FALSE(exists(std::string(cwd) + "/pwned"));
}

TEST_F(Run, ARegistryPathWithAControlCharacterIsNotFound) {
    // The registry reports the key as present, but the path ends in a newline; the launch must
    // treat it as not found and show the locate message.
    port::set_registry_for_tests(port::RegistryAnswer{port::RegistryKey::kPresent, app + "\n"});
    run();
    // The override is removed before any assertion, so a failing ASSERT does not leave it set for
    // later tests.
    port::set_registry_for_tests({});
    EXPECT_EQ(GetCapturePath(&engine), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, kLocate);
    EXPECT_TRUE(temp_entries().empty());
}

}  // namespace
}  // namespace morvane::pdf::standin
