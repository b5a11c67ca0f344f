/*
 * Checks what a failed start tells the user, first as plain text and then through a real process.
 * The text tests compare complete titles and bodies, so a change of wording has to be made here
 * too. The display tests run a helper program in its "error-dialog" mode: one without a display,
 * where stderr carries the message, and one under Xvfb, where xdotool finds the window and presses
 * Return. That last test depends on its order of steps, since the server must be up before the
 * dialog and the window must exist before a key is sent.
 */
#include "platform/instance/error_dialog.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace quellorn::platform {
namespace {

TEST(ErrorDialogText, ResourceFailuresNameTheFileAndCarryTheChain) {
    const std::string chain = join_error_chain({"schema version 3 unsupported", "expected 1"});
    EXPECT_EQ(chain, "schema version 3 unsupported: expected 1");

    const auto cli = cli_registry_error_text(chain);
    // The three escaped bytes are an em dash in UTF-8. The space after \x94 also ends the escape,
    // which would otherwise swallow any hex digit that follows.
    EXPECT_EQ(cli.title, "Quellorn \xE2\x80\x94 CLI registry error");
    EXPECT_EQ(cli.body,
              "Quellorn cannot start because the bundled CLI capability registry failed to load.\n\n"
              "schema version 3 unsupported: expected 1");

    const auto rooms = room_preset_error_text("read room-presets.json: No such file or directory");
    EXPECT_EQ(rooms.title, "Quellorn \xE2\x80\x94 Room preset registry error");
    EXPECT_EQ(rooms.body,
              "Quellorn cannot start because the bundled Room preset registry failed to load.\n\n"
              "read room-presets.json: No such file or directory");
}

TEST(ErrorDialogText, ADatabaseThatCannotBeOpenedNamesItsFileWhenKnown) {
    const auto opened = database_error_text(
        "/home/ada/.local/share/quellorn/quellorn.db",
        "open local sqlite database (after recovery attempt): sqlite error: unable to open database file");
    EXPECT_EQ(opened.title, "Quellorn \xE2\x80\x94 Database error");
    EXPECT_EQ(opened.body,
              "Quellorn cannot start because its local database could not be opened.\n\n"
              "Database: /home/ada/.local/share/quellorn/quellorn.db\n\n"
              "open local sqlite database (after recovery attempt): sqlite error: unable to open database file");

    // An empty path drops the whole "Database:" paragraph, so the body goes straight from the
    // first sentence to the cause.
    const auto folder = database_error_text("", "resolve app_local_data_dir: /x/quellorn is not a folder");
    EXPECT_EQ(folder.body,
              "Quellorn cannot start because its local database could not be opened.\n\n"
              "resolve app_local_data_dir: /x/quellorn is not a folder");
}

TEST(ErrorDialogText, ChainJoinsEveryCauseOnOneLine) {
    // The separator goes between causes only: none gives an empty string, and a single one stands
    // without a colon.
    EXPECT_EQ(join_error_chain({}), "");
    EXPECT_EQ(join_error_chain({"only"}), "only");
    EXPECT_EQ(join_error_chain({"load cli-registry.json", "parse", "line 3: unexpected ','"}),
              "load cli-registry.json: parse: line 3: unexpected ','");
}

TEST(ShowBlockingError, WithoutADisplayWritesStderrAndReturns) {
    const auto child =
        test::run_child({{test::helper_path(), "error-dialog", "Quellorn \xE2\x80\x94 T", "line one\n\nchain: cause"},
                         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"GDK_BACKEND", std::nullopt}},
                         {}});
    EXPECT_EQ(child.exit_code, 0);
    // Just the start is compared, because libraries in the child may write lines of their own to
    // stderr afterwards.
    EXPECT_TRUE(child.err.starts_with("Quellorn \xE2\x80\x94 T\nline one\n\nchain: cause\n")) << child.err;
}

// Under a real X server the dialog appears with its title and holds the start-up until
// the user presses OK.
TEST(ShowBlockingError, WithADisplayBlocksUntilDismissed) {
    const std::string xvfb = test::find_program("Xvfb"), xdotool = test::find_program("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    // With -displayfd 1 Xvfb picks a free display number and writes it to stdout once it is ready,
    // so reading that line also waits for the server.
    test::Child server({{xvfb, "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {}, {}});
    const std::string display = ":" + server.read_line();
    ASSERT_NE(display, ":");
    const std::map<std::string, std::optional<std::string>> env{
        {"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"GDK_BACKEND", std::nullopt}};

    const std::string title = "Quellorn \xE2\x80\x94 Room preset registry error";
    test::Child dialog({{test::helper_path(), "error-dialog", title, "body text"}, env, {}});
    // With --sync the search waits until a window with this title exists, so no sleep is needed
    // after starting the dialog.
    const auto found = test::run_child({{xdotool, "search", "--sync", "--name", title}, env, {}});
    ASSERT_EQ(found.exit_code, 0) << found.err;
    // The search prints one window id per line; the first is enough.
    const std::string window = found.out.substr(0, found.out.find('\n'));
    // The window is up and the process still runs, which shows that the call blocks.
    EXPECT_FALSE(dialog.has_ended());

    // No window manager runs on this server, so the focus is set explicitly; the key press below
    // goes to whichever window has it.
    EXPECT_EQ(test::run_child({{xdotool, "windowfocus", "--sync", window}, env, {}}).exit_code, 0);
    EXPECT_EQ(test::run_child({{xdotool, "key", "Return"}, env, {}}).exit_code, 0);
    const auto result = dialog.wait();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.err.starts_with(title + "\nbody text\n")) << result.err;
    server.terminate();
}

}  // namespace
}  // namespace quellorn::platform
