/*
 * Drives the key binding commands through the dispatch harness and checks both their JSON answers
 * and the bytes on disk. Each test creates its ConfigHome before the harness, so the commands find
 * a fresh folder through XDG_CONFIG_HOME. That variable belongs to the whole process, so these
 * tests must not overlap with others in the same process that use it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"

namespace fs = std::filesystem;

namespace {

// Points the config folder at a fresh folder for the test, and back afterwards.
class ConfigHome {
public:
    ConfigHome() {
        std::string tmpl = (fs::temp_directory_path() / "kb-cmd-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer.
        root_ = ::mkdtemp(tmpl.data());
        // The text is copied because setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~ConfigHome() {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path file() const { return root_ / "quellorn" / "keybindings.json"; }

private:
    fs::path root_;
    std::optional<std::string> old_;
};

std::string read_raw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(KeybindingCommands, WriteStoresThePrettyFileAndReadGivesItBack) {
    ConfigHome home;
    quellorn::testing::DispatchHarness h(quellorn::app::commands::keybinding_commands());
    EXPECT_EQ(h.call("read_user_bindings").json, "[]");

    // The second binding is sent as an array and stored as an object, its places following id,
    // command, chord, when.
    auto w = h.call("write_user_bindings",
                    R"({"bindings":[{"id":"a","command":"hive.new","chord":"Mod+J W"},["b","x","F2","editor.focused"]]})");
    ASSERT_TRUE(w.ok) << w.json;
    EXPECT_EQ(w.json, "null");
    EXPECT_EQ(read_raw(home.file()),
              "[\n  {\n    \"id\": \"a\",\n    \"command\": \"hive.new\",\n    \"chord\": \"Mod+J W\"\n  },\n"
              "  {\n    \"id\": \"b\",\n    \"command\": \"x\",\n    \"chord\": \"F2\",\n    \"when\": \"editor.focused\"\n  }\n]");
    EXPECT_EQ(h.call("read_user_bindings").json,
              R"([{"id":"a","command":"hive.new","chord":"Mod+J W"},{"id":"b","command":"x","chord":"F2","when":"editor.focused"}])");
}

TEST(KeybindingCommands, FailuresArePlainTexts) {
    ConfigHome home;
    quellorn::testing::DispatchHarness h(quellorn::app::commands::keybinding_commands());
    fs::create_directories(home.file().parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the read.
    std::ofstream(home.file()) << "[{\"id\":\"a\"}]";
    auto r = h.call("read_user_bindings");
    EXPECT_FALSE(r.ok);
    // Column 11 is the closing brace, where the object ends without a command.
    EXPECT_EQ(r.json, R"("parse: missing field `command` at line 1 column 11")");

    auto w = h.call("write_user_bindings", R"({"bindings":[{"id":"a"}]})");
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(read_raw(home.file()), "[{\"id\":\"a\"}]");
}
