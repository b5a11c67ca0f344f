/*
 * Treats paths as lists of names, so that folding and comparing work on whole names and not on
 * characters. Only canonicalize asks the file system; the other functions work on the text alone
 * and cannot tell whether a path exists or is a link.
 */
#include "fs/path_rules.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace quellorn::fs {

// Empty names and "." are dropped, so "//a/./b/" gives a and b. A ".." is kept for fold_dot_dot,
// and whether the text began with "/" is lost.
Components split_components(std::string_view text) {
    Components names;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('/', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view name = text.substr(i, end - i);
        if (!name.empty() && name != ".") names.emplace_back(name);
        i = end + 1;
    }
    return names;
}

std::string join_absolute(const Components& names) {
    if (names.empty()) return "/";
    std::string out;
    for (const auto& name : names) {
        out += '/';
        out += name;
    }
    return out;
}

Components fold_dot_dot(const Components& names) {
    Components folded;
    folded.reserve(names.size());
    for (const auto& name : names) {
        if (name == "..") {
            // At the top a ".." has nothing to remove and is dropped, as "/.." is "/": a, "..",
            // "..", b folds to b.
            if (!folded.empty()) folded.pop_back();
        } else {
            folded.push_back(name);
        }
    }
    return folded;
}

std::expected<std::string, int> canonicalize(const Components& names) {
    std::string text = join_absolute(fold_dot_dot(names));
    // A name holding NUL cannot exist; the system would see a shorter path.
    if (text.find('\0') != std::string::npos) return std::unexpected(EINVAL);
    // realpath allocates the result itself when given no buffer, hence the free; it fails if a
    // name on the path does not exist.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(text.c_str(), nullptr), &std::free);
    if (!real) return std::unexpected(errno);
    return std::string(real.get());
}

// Compares name by name, so "/a/bc" is not within "/a/b", while a path is within itself. A ".."
// counts as an ordinary name, so both paths must be folded beforehand.
bool is_within(std::string_view root, std::string_view path) {
    Components root_names = split_components(root);
    Components path_names = split_components(path);
    if (path_names.size() < root_names.size()) return false;
    for (std::size_t i = 0; i < root_names.size(); ++i)
        if (root_names[i] != path_names[i]) return false;
    return true;
}

std::string parent_of(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string_view file_name_of(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

}  // namespace quellorn::fs
