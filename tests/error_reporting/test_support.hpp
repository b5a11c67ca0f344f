// Helpers shared by the error-reporting tests: environment and folder set-up, envelopes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quellorn::testing {

// Sets (or, with nullopt, removes) an environment variable and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Envelope {
    nlohmann::json header;
    nlohmann::json item_header;
    std::string payload;
    nlohmann::json event;
};

// Splits an envelope body into its three lines, taking the payload by the item's length.
Envelope parse_envelope(const std::string& body);

// The files in `folder` whose name ends with `suffix`.
std::vector<std::filesystem::path> files_ending(const std::filesystem::path& folder, const std::string& suffix);

// The number of threads of this process.
std::size_t thread_count();

}  // namespace quellorn::testing
