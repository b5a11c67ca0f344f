/*
 * Checks that text in the style of /proc/self/maps and of os-release is turned into modules and
 * values. Two tests give the parsers fixed text, so their results are the same on every machine.
 * The third takes the live list from loaded_modules and looks for the running executable in it,
 * which ties the parsing to what the kernel really reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/error_reporting/system_info.hpp"

namespace quellorn::platform::error_reporting {
namespace {

TEST(SystemInfoTest, ModulesAreTheFilesWithCode) {
    const std::string maps =
        "55d0c0a00000-55d0c0a10000 r--p 00000000 08:01 1001   /opt/my app/bin/quellorn (deleted)\n"
        "55d0c0a10000-55d0c0a80000 r-xp 00010000 08:01 1001   /opt/my app/bin/quellorn (deleted)\n"
        "55d0c0a80000-55d0c0a90000 rw-p 00080000 08:01 1001   /opt/my app/bin/quellorn (deleted)\n"
        "55d0c1000000-55d0c1200000 rw-p 00000000 00:00 0      [heap]\n"
        "7f0000000000-7f0000100000 r--s 00000000 08:01 2002   /home/someone/.cache/fontconfig/abc.cache-8\n"
        "7f0000200000-7f0000228000 r--p 00000000 08:01 3003   /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000228000-7f00003bd000 r-xp 00028000 08:01 3003   /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f00003bd000-7f0000415000 r--p 001bd000 08:01 3003   /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000500000-7f0000600000 rw-p 00000000 00:00 0 \n"
        "7ffc00000000-7ffc00002000 r-xp 00000000 00:00 0      [vdso]\n"
        "not a map line\n";
    // A module needs both a file path and an executable mapping. The font cache has a path but no
    // code, [vdso] has code but no file, and the malformed last line is skipped without an error.
    const auto modules = parse_modules(maps);
    ASSERT_EQ(modules.size(), 2u);
    // The path keeps its inner space but loses the " (deleted)" mark, which the kernel adds once
    // the file has been unlinked or replaced.
    EXPECT_EQ(modules[0].code_file, "/opt/my app/bin/quellorn");
    EXPECT_EQ(modules[0].image_addr, 0x55d0c0a00000u);
    // Size runs from the start of the file's first mapping to the end of its last: 0x55d0c0a90000
    // - 0x55d0c0a00000 = 0x90000.
    EXPECT_EQ(modules[0].image_size, 0x90000u);
    EXPECT_EQ(modules[1].code_file, "/usr/lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_EQ(modules[1].image_addr, 0x7f0000200000u);
    EXPECT_EQ(modules[1].image_size, 0x215000u);
}

TEST(SystemInfoTest, OwnModulesIncludeThisExecutable) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto modules = loaded_modules();
    const auto found = std::find_if(modules.begin(), modules.end(), [&](const Module& m) { return m.code_file == self; });
    ASSERT_NE(found, modules.end());
    // Relies on parse_modules being linked into the executable itself; its address must then fall
    // in the half-open range from image_addr to image_addr + image_size.
    const auto here = reinterpret_cast<std::uint64_t>(&parse_modules);
    EXPECT_GE(here, found->image_addr);
    EXPECT_LT(here, found->image_addr + found->image_size);
}

TEST(SystemInfoTest, ReadsOsReleaseValues) {
    const auto values = parse_os_release(
        "# comment\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\nVERSION_ID='12'\n"
        "NAME=\"Say \\\"hi\\\"\"\nBROKEN LINE\n");
    EXPECT_EQ(values.at("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(values.at("ID"), "debian");
    EXPECT_EQ(values.at("VERSION_ID"), "12");
    EXPECT_EQ(values.at("NAME"), "Say \"hi\"");
    // The comment and the line without "=" add no entry, which leaves four.
    EXPECT_EQ(values.size(), 4u);
}

}  // namespace
}  // namespace quellorn::platform::error_reporting
