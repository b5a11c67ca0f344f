/*
 * Checks that version_id_from_os_release picks VERSION_ID out of os-release text and that
 * os_version finds something on the machine running the tests.
 */
#include "host/os_info.hpp"

#include <gtest/gtest.h>

namespace quellorn::host {
namespace {

TEST(OsInfo, VersionIdIsReadFromOsRelease) {
    struct Case {
        const char* text;
        const char* version;
    };
    // Either kind of quote and a carriage return are stripped, the key must match whole, the first
    // of two entries wins, and a missing one gives an empty string.
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "12"},
        {"NAME=Fedora\nVERSION_ID=40\n", "40"},
        {"VERSION_ID='22.04'\r\n", "22.04"},
        {"NAME=Arch Linux\nBUILD_ID=rolling\n", ""},
        {"VERSION_ID_LIKE=9\nVERSION_ID=9.4\n", "9.4"},
        {"VERSION_ID=\"1\"\nVERSION_ID=\"2\"\n", "1"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(version_id_from_os_release(c.text), c.version) << c.text;
}

TEST(OsInfo, ThisMachineHasAVersion) { EXPECT_FALSE(os_version().empty()); }

}  // namespace
}  // namespace quellorn::host
