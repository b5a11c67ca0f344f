/*
 * Tests the key binding file through the shell functions directly, without the command layer.
 * write_raw and read_raw bypass the code under test, so bytes are planted and inspected
 * independently of it. Tests that write use their own TempDir, which removes itself at the end.
 * Together they cover the exact layout, the round trip, the error texts and a write that fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "shell/keybindings.hpp"

namespace fs = std::filesystem;
using quellorn::shell::Keybinding;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "kb-test-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        // A folder left without write permission could not be emptied, so the permission is added
        // first. The error_code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

void write_raw(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string read_raw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(KeybindingsFile, WriterMatchesTheFixtureThePageReads) {
    const std::vector<Keybinding> bindings = {
        {"default.hive.close", "hive.new", "Mod+Shift+W", std::nullopt},
        {"user.split", "panes.split-down", "Mod+J W", "terminal.focused"},
        {"user.unicode", "palette.open", "Mod+\\", "global"},
    };
    // The expected bytes are a fixture file, so a change of layout has to change that file too.
    // The third binding holds a single backslash, which must be escaped.
    EXPECT_EQ(quellorn::shell::format_bindings_file(bindings), read_raw(fs::path(QUELLORN_UI_FIXTURES) / "keybindings.json"));
    EXPECT_EQ(quellorn::shell::format_bindings_file({}), "[]");
}

TEST(KeybindingsFile, WriteThenReadKeepsEveryBindingAndCreatesFolders) {
    TempDir dir;
    // Neither a nor b exists yet, so the write has to create both.
    const auto file = dir.path / "a" / "b" / "keybindings.json";
    const std::vector<Keybinding> bindings = {{"x", "palette.open", "Mod+K", std::nullopt},
                                              {"y", "hive.new", "Mod+Ä", "editor.focused"}};
    ASSERT_TRUE(quellorn::shell::write_bindings_file(file, bindings));
    EXPECT_EQ(quellorn::shell::read_bindings_file(file).value(), bindings);
    EXPECT_EQ(read_raw(file).back(), ']');
    // Only the file itself is left behind, no temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    // The shorter text must replace the old one entirely, with no rest of the longer list after
    // it.
    ASSERT_TRUE(quellorn::shell::write_bindings_file(file, {}));
    EXPECT_EQ(read_raw(file), "[]");
}

TEST(KeybindingsFile, ReadingAnswersTheDocumentedTexts) {
    TempDir dir;
    const auto file = dir.path / "keybindings.json";
    // A missing file reads as an empty list, not as an error.
    EXPECT_EQ(quellorn::shell::read_bindings_file(file).value(), std::vector<Keybinding>{});

    struct Case {
        std::string text;
        std::string result;  // "" = read fine
    };
    // Columns count from 1 and name the byte where reading stopped: 4 is the x, 28 the closing
    // brace, 44 the last quote of the second "chord". The byte 0xff never occurs in UTF-8, and ed
    // a0 80 would encode a surrogate, which UTF-8 forbids.
    const Case cases[] = {
        {" \n[]\n ", ""},
        {R"([{"id":"a","command":"c","chord":"K","when":null,"extra":[1]}])", ""},
        {R"([["a","c","K",null]])", ""},
        {"[] x", "parse: trailing characters at line 1 column 4"},
        {R"([{"command":"c","chord":"K"}])", "parse: missing field `id` at line 1 column 28"},
        {R"([{"id":"a","command":"c","chord":"K","chord":"L"}])", "parse: duplicate field `chord` at line 1 column 44"},
        {"[\"\xff\"]", "io: stream did not contain valid UTF-8"},
        {"[\"\xed\xa0\x80\"]", "io: stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        write_raw(file, c.text);
        auto r = quellorn::shell::read_bindings_file(file);
        if (c.result.empty()) {
            ASSERT_TRUE(r) << c.text << " -> " << r.error();
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(r.error(), c.result) << c.text;
        }
    }
}

TEST(KeybindingsFile, AFailedWriteKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    const auto file = dir.path / "keybindings.json";
    ASSERT_TRUE(quellorn::shell::write_bindings_file(file, {{"x", "c", "K", std::nullopt}}));
    const auto before = read_raw(file);
    // Without write permission on the folder no entry can be created or replaced in it, while the
    // existing file stays readable.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    auto r = quellorn::shell::write_bindings_file(file, {});
    // Restored before the assertions, because a failing ASSERT leaves the test at once.
    fs::permissions(dir.path, fs::perms::owner_all);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "io: Permission denied");
    EXPECT_EQ(read_raw(file), before);
}
