// Finding out whether an agent CLI of the registry is installed: its executable
// on PATH or, failing that, in the folders where the usual installers put such
// tools; then one run of its version command under a deadline. Every problem
// ends in one of four statuses; detection itself never fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::cli {

enum class HostPlatform { MacOs, Linux };

struct DetectOptions {
    std::optional<std::filesystem::path> home_dir;
    std::chrono::nanoseconds probe_timeout = std::chrono::seconds(2);
    std::int64_t now_ms = 0;  // the detected_at of every record of the run
    HostPlatform platform = HostPlatform::Linux;
    // Where bare names are looked up; the program's PATH unless a caller sets it.
    std::string search_path;
};

// The options of a detection command started now: the user's home, two seconds,
// the wall clock, Linux and this process's PATH.
DetectOptions detect_options_now();

// Wall-clock milliseconds since the Unix epoch; 0 before it.
std::int64_t unix_millis_now();

inline constexpr std::string_view kInstalled = "installed";
inline constexpr std::string_view kNotInstalled = "not_installed";
inline constexpr std::string_view kTimeout = "timeout";
inline constexpr std::string_view kVersionUnparseable = "version-unparseable";
inline constexpr std::string_view kSourcePath = "path";
inline constexpr std::string_view kSourceCurated = "curated-location";

struct CliDetection {
    std::string cli_id;
    std::string display_name;
    std::string status;
    std::optional<std::string> binary_path;
    std::optional<std::string> version;
    std::optional<std::string> source;
    std::int64_t detected_at = 0;

    friend bool operator==(const CliDetection&, const CliDetection&) = default;
};
void write_json(std::string& out, const CliDetection& detection);

// The folders searched, in order, when no name is on PATH.
std::vector<std::filesystem::path> curated_cli_locations(HostPlatform platform,
                                                         const std::optional<std::filesystem::path>& home_dir);
// The files tried for `name` in `folder`: only folder/name on Linux and macOS.
std::vector<std::filesystem::path> cli_binary_candidates(HostPlatform platform, const std::filesystem::path& folder,
                                                         const std::string& name);

// The result of one version probe.
struct VersionProbeOutcome {
    enum class Kind { Ok, NonZeroExit, Timeout, SpawnError, Unparseable };
    Kind kind = Kind::SpawnError;
    std::string version;  // Ok only
};

// The version in a probe's output: stdout, a line feed and stderr, searched with
// `version_regex` (leftmost match; group 1 when it took part, else the whole
// match), trimmed. Nothing when there is no match or it is blank.
std::optional<std::string> extract_version(const std::string& version_regex, const std::string& stdout_bytes,
                                           const std::string& stderr_bytes);

CliDetection detect_cli(const CliRegistryEntry& entry, const DetectOptions& options);

// Every entry at once, each on its own thread; answered in registry order. An
// entry whose detection failed unexpectedly is left out.
std::vector<CliDetection> detect_all_clis(const std::vector<CliRegistryEntry>& entries, const DetectOptions& options);

}  // namespace quellorn::cli
