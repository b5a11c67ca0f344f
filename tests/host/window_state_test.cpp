/*
 * Tests saving and loading window states as JSON, with one object per window label, in a temporary
 * folder made for each test. Writing creates the missing folder, keeps the entries of other
 * windows and puts the new file in place by a rename. Reading gives a state only when the label's
 * entry is usable as a whole, apart from fields that may be absent. Several tests first place raw
 * text in the file to see how both calls cope with it.
 */
#include "host/window_state.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace quellorn::host {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class WindowStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quellorn-window-state-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // The "config" folder is not created here, so a first save has to make it.
        file_ = dir_ / "config" / std::string(kWindowStateFileName);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write_raw(const std::string& text) {
        fs::create_directories(file_.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the test reads it.
        std::ofstream(file_, std::ios::binary) << text;
    }
    std::string read_raw() const {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(WindowStateFile, RoundTripsEveryFieldAndCreatesTheFolder) {
    WindowState state;
    state.width = 1500;
    state.height = 950;
    state.x = -20;
    state.y = 35;
    state.maximized = true;
    state.visible = true;
    state.decorated = false;
    state.fullscreen = true;
    ASSERT_TRUE(write_window_state(file_, "main", state).has_value());
    EXPECT_EQ(read_window_state(file_, "main"), state);
    // The exact text pins the compact form and the alphabetical order of the keys; a negative
    // position is valid and kept.
    EXPECT_EQ(read_raw(),
              R"({"main":{"decorated":false,"fullscreen":true,"height":950,"maximized":true,"visible":true,"width":1500,"x":-20,"y":35}})");

    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The mask leaves the permission bits: only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the state file is left behind: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(WindowStateFile, AStateWithoutPositionStaysWithoutOneAndOtherWindowsAreKept) {
    write_raw(R"({"other":{"width":800,"height":600}})");
    WindowState state;
    state.width = 1440;
    state.height = 900;
    ASSERT_TRUE(write_window_state(file_, "main", state).has_value());
    const auto read = read_window_state(file_, "main");
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->x.has_value());
    EXPECT_EQ(*read, state);
    // The other window's entry has just a size, and it must still be readable after "main" was
    // added beside it.
    ASSERT_TRUE(read_window_state(file_, "other").has_value());
    EXPECT_EQ(read_window_state(file_, "other")->width, 800);
}

TEST_F(WindowStateFile, AMissingOrDamagedFileGivesNoStateInsteadOfABrokenWindow) {
    EXPECT_FALSE(read_window_state(file_, "main").has_value());  // no file at all
    // The cases run from text that does not parse, through wrong shapes and a missing label or
    // width, to bad values such as a width of 0, -5 or 1e9. A wrongly typed optional field, like x
    // or maximized, rejects the whole entry instead of taking its default. The s suffix on the
    // last case keeps the bytes after the embedded zero, which a plain literal would lose on
    // conversion.
    const std::vector<std::string> damaged{
        "",
        "{\"main\":{\"width\":1440,",
        "[1,2]",
        "{\"main\":[1440,900]}",
        "{\"other\":{\"width\":1440,\"height\":900}}",
        "{\"main\":{\"height\":900}}",
        "{\"main\":{\"width\":0,\"height\":900}}",
        "{\"main\":{\"width\":-5,\"height\":900}}",
        "{\"main\":{\"width\":\"1440\",\"height\":900}}",
        "{\"main\":{\"width\":1e9,\"height\":900}}",
        "{\"main\":{\"width\":1440,\"height\":900,\"x\":\"10\",\"y\":5}}",
        "{\"main\":{\"width\":1440,\"height\":900,\"maximized\":\"yes\"}}",
        "{\"main\":{\"width\":1440,\"height\":900}}\0garbage"s,
    };
    for (const std::string& text : damaged) {
        write_raw(text);
        EXPECT_FALSE(read_window_state(file_, "main").has_value()) << text;
    }
    // A damaged file is simply replaced by the next save.
    WindowState state;
    state.width = 1300;
    state.height = 820;
    ASSERT_TRUE(write_window_state(file_, "main", state).has_value());
    EXPECT_EQ(read_window_state(file_, "main"), state);
}

TEST_F(WindowStateFile, MissingFlagsTakeTheirDefaults) {
    write_raw(R"({"main":{"width":1280.4,"height":800,"x":3}})");
    const auto read = read_window_state(file_, "main");
    ASSERT_TRUE(read.has_value());
    // A fractional size is accepted and becomes a whole number, here 1280.4 to 1280.
    EXPECT_EQ(read->width, 1280);
    EXPECT_FALSE(read->x.has_value());  // half a position is no position
    EXPECT_FALSE(read->maximized);
    // Visible is the one flag that defaults to true.
    EXPECT_TRUE(read->visible);
    EXPECT_FALSE(read->decorated);
    EXPECT_FALSE(read->fullscreen);
}

TEST_F(WindowStateFile, AFileThatCannotBeWrittenIsReportedAndTheOldStateKept) {
    write_raw("{}");
    // The temporary file cannot be created where a file stands in for the folder.
    const fs::path blocked = file_ / std::string(kWindowStateFileName);
    WindowState state;
    state.width = 1440;
    state.height = 900;
    auto written = write_window_state(blocked, "main", state);
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(written.error().find("cannot write"), std::string::npos);
    EXPECT_EQ(read_raw(), "{}");
}

}  // namespace
}  // namespace quellorn::host
