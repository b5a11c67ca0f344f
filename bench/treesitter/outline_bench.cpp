// The outline of a generated TypeScript file of about 1 MB, cold (a fresh parse
// cache: read, hash, parse, query, sort) and cached (read and hash only), each
// printed as a ratio to the bare parse of the same text with the tree-sitter
// runtime alone, measured side by side in the same run. The plain read of the
// file is measured too, since a cached answer still reads it.
// Usage: outline_bench [bytes] [rounds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <tree_sitter/api.h>

#include "fs/file_bytes.hpp"
#include "treesitter/languages.hpp"
#include "treesitter/outline_file.hpp"
#include "treesitter/parse_cache.hpp"
#include "treesitter/source_file.hpp"
#include "../support/median_time.hpp"

namespace {

using namespace quellorn;

// Classes, interfaces, functions and constants in turn, the mix of an ordinary module.
std::string generate_typescript(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "export interface Shape" + n + " {\n  area(): number;\n  name: string;\n}\n\n";
        text += "export class Circle" + n + " implements Shape" + n + " {\n  name = \"circle\";\n" +
                "  constructor(private radius: number) {}\n  area(): number {\n" +
                "    return Math.PI * this.radius * this.radius;\n  }\n}\n\n";
        text += "export function scale" + n + "(shape: Shape" + n + ", factor: number): number {\n" +
                "  const area = shape.area();\n  return area * factor * factor;\n}\n\n";
        text += "const limit" + n + " = (value: number) => Math.min(value, " + n + ");\n\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;

    std::string folder = (std::filesystem::temp_directory_path() / "quellorn-outline-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    const std::string path = folder + "/module.ts";
    const std::string source = generate_typescript(bytes);
    std::ofstream(path, std::ios::binary) << source;

    const TSLanguage* grammar = treesitter::language_by_name("typescript")->grammar();
    const double bare = bench::median_ms(rounds, [&] {
        TSParser* parser = ts_parser_new();
        ts_parser_set_language(parser, grammar);
        TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(), static_cast<std::uint32_t>(source.size()));
        ts_tree_delete(tree);
        ts_parser_delete(parser);
    });

    std::size_t items = 0;
    const double cold = bench::median_ms(rounds, [&] {
        treesitter::ParseCache fresh;
        auto result = treesitter::outline_file(fresh, path, path);
        if (!result) std::abort();
        items = (*result)->items.size();
    });

    treesitter::ParseCache cache;
    if (!treesitter::outline_file(cache, path, path)) std::abort();
    const double cached = bench::median_ms(rounds * 10, [&] {
        if (!treesitter::outline_file(cache, path, path)) std::abort();
    });
    const double read = bench::median_ms(rounds * 10, [&] {
        if (!fs::read_regular_file(path, treesitter::kMaxSourceBytes)) std::abort();
    });

    std::printf("outline of %zu bytes of TypeScript (%zu items), median of %d rounds\n", source.size(), items, rounds);
    std::printf("  bare parse (runtime alone)   %8.2f ms\n", bare);
    std::printf("  outline, cold                %8.2f ms   ratio to bare parse %.2f\n", cold, cold / bare);
    std::printf("  outline, cached              %8.3f ms   ratio to bare parse %.3f\n", cached, cached / bare);
    std::printf("  read of the file alone       %8.3f ms   cached minus read %.3f ms\n", read, cached - read);
    std::filesystem::remove_all(folder);
    return 0;
}
