/*
 * Finds each registered CLI's executable and runs its version command to decide a status.
 * detect_cli looks on the search path first, then in the curated folders, and hands the first file
 * found to probe_cli_version, which turns the probe's outcome into a record. detect_all_clis runs
 * this for many entries in parallel, on copies of the entry and options, so the detections share
 * no mutable state here. Ordinary failures become statuses in the record, not exceptions.
 */
#include "services/cli_detection/cli_detection.hpp"

#include <re2/re2.h>
#include <sys/stat.h>

#include <future>

#include "json/writer.hpp"
#include "platform/xdg_dirs.hpp"
#include "pty/executable_lookup.hpp"
#include "services/cli_detection/version_probe.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace quellorn::cli {

namespace {

RE2::Options engine_options() {
    RE2::Options options;
    // A bad expression shows through ok(), so RE2 need not log it.
    options.set_log_errors(false);
    return options;
}

bool names_regular_file(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts while a directory or a
    // dangling link does not. Execute permission is not looked at; a file that cannot be run shows
    // up in the probe.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CliDetection record_for(const CliRegistryEntry& entry, const DetectOptions& options, std::string_view status) {
    // Path, version and source start out empty; probe_cli_version fills in those that its outcome
    // supports.
    return CliDetection{entry.id, entry.display_name, std::string(status), std::nullopt, std::nullopt, std::nullopt,
                        options.now_ms};
}

VersionProbeOutcome probe_version(const CliRegistryEntry& entry, const DetectOptions& options,
                                  const std::string& executable) {
    const ProbeRun run = run_version_probe(executable, entry.version_cmd, options.probe_timeout);
    switch (run.end) {
        case ProbeRun::End::Timeout: return {VersionProbeOutcome::Kind::Timeout, {}};
        case ProbeRun::End::SpawnError: return {VersionProbeOutcome::Kind::SpawnError, {}};
        case ProbeRun::End::Exited: break;
    }
    // Output is read only after a successful exit, so a version-like number in an error message is
    // not taken for the version.
    if (!run.success) return {VersionProbeOutcome::Kind::NonZeroExit, {}};
    auto version = extract_version(entry.version_regex, run.out, run.err);
    if (!version) return {VersionProbeOutcome::Kind::Unparseable, {}};
    return {VersionProbeOutcome::Kind::Ok, std::move(*version)};
}

CliDetection probe_cli_version(const CliRegistryEntry& entry, const DetectOptions& options,
                               const std::string& executable, std::string_view source) {
    const VersionProbeOutcome outcome = probe_version(entry, options, executable);
    CliDetection record = record_for(entry, options, kNotInstalled);
    switch (outcome.kind) {
        case VersionProbeOutcome::Kind::Ok:
            record.status = kInstalled;
            record.binary_path = util::utf8_lossy(executable);
            record.version = outcome.version;
            record.source = std::string(source);
            break;
        case VersionProbeOutcome::Kind::Timeout:
        case VersionProbeOutcome::Kind::Unparseable:
            // The executable was found but its version is unknown, so path and source are kept and
            // the version stays empty.
            record.status = outcome.kind == VersionProbeOutcome::Kind::Timeout ? kTimeout : kVersionUnparseable;
            record.binary_path = util::utf8_lossy(executable);
            record.source = std::string(source);
            break;
        case VersionProbeOutcome::Kind::NonZeroExit:
        // A command that fails or cannot start leaves the record as not installed, without a path,
        // although a file was found.
        case VersionProbeOutcome::Kind::SpawnError: break;
    }
    return record;
}

}  // namespace

std::int64_t unix_millis_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, which becomes 0.
    return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

DetectOptions detect_options_now() {
    DetectOptions options;
    // Without a known home the option stays empty, and curated_cli_locations leaves out the
    // folders below it.
    if (auto home = platform::home_dir()) options.home_dir = *home;
    options.probe_timeout = std::chrono::seconds(2);
    options.now_ms = unix_millis_now();
    options.platform = HostPlatform::Linux;
    options.search_path = pty::process_search_path();
    return options;
}

void write_json(std::string& out, const CliDetection& detection) {
    json::ObjectWriter(out)
        .field("cli_id", detection.cli_id)
        .field("display_name", detection.display_name)
        .field("status", detection.status)
        .field("binary_path", detection.binary_path)
        .field("version", detection.version)
        .field("source", detection.source)
        .field("detected_at", detection.detected_at)
        .end();
}

std::vector<std::filesystem::path> curated_cli_locations(HostPlatform platform,
                                                         const std::optional<std::filesystem::path>& home_dir) {
    // The order is the priority, since detect_cli stops at the first file it finds: folders below
    // the home come before the system-wide ones.
    std::vector<std::filesystem::path> folders;
    if (home_dir) {
        for (const char* below : {".local/bin", ".cargo/bin", ".volta/bin", ".asdf/shims", ".bun/bin", ".npm-global/bin"})
            folders.push_back(*home_dir / below);
    }
    if (platform == HostPlatform::Linux) {
        folders.emplace_back("/usr/local/bin");
        folders.emplace_back("/snap/bin");
    } else {
        folders.emplace_back("/usr/local/bin");
        folders.emplace_back("/opt/homebrew/bin");
        folders.emplace_back("/opt/local/bin");
    }
    return folders;
}

std::vector<std::filesystem::path> cli_binary_candidates(HostPlatform, const std::filesystem::path& folder,
                                                         const std::string& name) {
    return {folder / name};
}

std::optional<std::string> extract_version(const std::string& version_regex, const std::string& stdout_bytes,
                                           const std::string& stderr_bytes) {
    const RE2 expression(version_regex, engine_options());
    if (!expression.ok()) return std::nullopt;
    // The line feed keeps the streams apart: stdout "1.2" and stderr "3" would otherwise read as
    // "1.23". The lossy conversion gives RE2 the valid UTF-8 it expects by default.
    const std::string text = util::utf8_lossy(stdout_bytes) + "\n" + util::utf8_lossy(stderr_bytes);
    const int groups = expression.NumberOfCapturingGroups();
    // One slot more than there are groups, because slot 0 holds the whole match.
    std::vector<re2::StringPiece> matches(static_cast<std::size_t>(groups) + 1);
    if (!expression.Match(text, 0, text.size(), RE2::UNANCHORED, matches.data(), groups + 1)) return std::nullopt;
    // A group that took no part has null data. On "tool v1.4", the expression v(\d+\.\d+) picks
    // "1.4"; without the parentheses the whole match "v1.4" is picked.
    const re2::StringPiece picked = groups >= 1 && matches[1].data() != nullptr ? matches[1] : matches[0];
    const std::string_view trimmed = util::trim(std::string_view(picked.data(), picked.size()));
    if (trimmed.empty()) return std::nullopt;
    // Copied, because the view points into `text`, which ends with this function.
    return std::string(trimmed);
}

CliDetection detect_cli(const CliRegistryEntry& entry, const DetectOptions& options) {
    // An expression that does not compile could never read a version: nothing is run.
    if (!RE2(entry.version_regex, engine_options()).ok()) return record_for(entry, options, kVersionUnparseable);

    // Names are tried in registry order, and the first one found settles the result: if its probe
    // fails or times out, neither the other names nor the curated folders are tried.
    for (const auto& name : entry.detect_binaries) {
        if (auto found = pty::find_executable(name, options.search_path))
            return probe_cli_version(entry, options, *found, kSourcePath);
    }
    const auto folders = curated_cli_locations(options.platform, options.home_dir);
    // Names are the outer loop, so the first name is looked for in every folder before the second
    // name is tried at all.
    for (const auto& name : entry.detect_binaries) {
        for (const auto& folder : folders) {
            for (const auto& candidate : cli_binary_candidates(options.platform, folder, name)) {
                if (names_regular_file(candidate))
                    return probe_cli_version(entry, options, candidate.string(), kSourceCurated);
            }
        }
    }
    return record_for(entry, options, kNotInstalled);
}

std::vector<CliDetection> detect_all_clis(const std::vector<CliRegistryEntry>& entries, const DetectOptions& options) {
    std::vector<std::future<CliDetection>> running;
    running.reserve(entries.size());
    for (const auto& entry : entries) {
        try {
            // The launch policy forces a thread of its own for each entry; the default policy
            // could defer the work until get() and run the probes one after another. Entry and
            // options are captured by value, so a task does not depend on the caller's objects.
            running.push_back(std::async(std::launch::async, [entry, options] { return detect_cli(entry, options); }));
        } catch (const std::system_error&) {
            // No thread for this one: it is left out, like a detection that failed.
        }
    }
    // Awaited in registry order, so the list comes out in registry order
    // whichever probe finished first.
    std::vector<CliDetection> results;
    for (auto& task : running) {
        try {
            // get() waits for the task and rethrows what it threw; such an entry is dropped. The
            // list can therefore be shorter than `entries`, so match records by cli_id, not by
            // position.
            results.push_back(task.get());
        } catch (const std::exception&) {
        }
    }
    return results;
}

}  // namespace quellorn::cli
