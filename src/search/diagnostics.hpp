// Warnings of the search area (target "quellorn_desktop_lib::search::rg"): a
// ripgrep that could not be started, output that could not be read or parsed.
// The program writes them to standard error; tests give their own sink.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quellorn::search {

struct WarningField {
    std::string_view name;
    std::string_view value;
};

using WarningSink = std::function<void(std::string_view message, std::initializer_list<WarningField> fields)>;

// "WARN quellorn_desktop_lib::search::rg: <message> name=value ..." on standard error.
WarningSink standard_warnings();

}  // namespace quellorn::search
