/*
 * Set-up and inspection helpers for the error-reporting tests. ScopedEnv and TempDir change the
 * process environment and the disk in their constructors and undo that in their destructors, so a
 * test holds them as locals or members for as long as it needs the change. The free functions read
 * back what the code under test left behind: an envelope, files in a folder, or running threads.
 */
#include "test_support.hpp"

#include <stdexcept>

namespace quellorn::testing {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // Copied before setenv runs, because the pointer from getenv may not survive a change. An
    // unset variable leaves previous_ empty, which differs from one set to "".
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellorn-er-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Envelope parse_envelope(const std::string& body) {
    Envelope envelope;
    const auto first = body.find('\n');
    // If the first search fails, first + 1 wraps round to 0 and this one fails too, so the check
    // below catches both.
    const auto second = body.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos) throw std::runtime_error("not an envelope");
    envelope.header = nlohmann::json::parse(body.substr(0, first));
    envelope.item_header = nlohmann::json::parse(body.substr(first + 1, second - first - 1));
    const std::size_t length = envelope.item_header.at("length").get<std::size_t>();
    envelope.payload = body.substr(second + 1, length);
    // substr cuts short without complaint, so a truncated body shows up as a size mismatch.
    if (envelope.payload.size() != length) throw std::runtime_error("payload shorter than its length");
    envelope.event = nlohmann::json::parse(envelope.payload);
    return envelope;
}

std::vector<std::filesystem::path> files_ending(const std::filesystem::path& folder, const std::string& suffix) {
    std::vector<std::filesystem::path> found;
    // With ec, a folder that cannot be opened gives an empty result instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().string().ends_with(suffix)) found.push_back(entry.path());
    return found;
}

std::size_t thread_count() {
    std::size_t count = 0;
    // Linux keeps one entry here for each thread of the process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

}  // namespace quellorn::testing
