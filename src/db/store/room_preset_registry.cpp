/*
 * Builds the registry of built-in room presets from JSON text and refuses the whole file at the
 * first rule it breaks. Control runs from `room_presets_load`, which only reads the file, to
 * `room_presets_validate`, which decodes it, checks version and preset count, and then takes the
 * presets one by one. For each preset the id is checked before the content, so that later messages
 * can quote it. The content check ties the two halves of a preset together: the terminal panes in
 * its layout must equal the sum of its CLI counts.
 */
#include "db/store/room_preset_registry.hpp"


#include <set>
#include <string>

#include "db/store/records_json.hpp"
#include "db/store/text_rules.hpp"
#include "json/decode.hpp"
#include "util/text_file.hpp"

namespace quellorn::store {

namespace {


// Accepts only lower-case ASCII letters, digits and hyphens: "room-2" passes, "Room_2" fails at
// its first letter. The underscore being refused keeps built-in ids apart from user ids, which
// start with "rp_".
bool is_kebab_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// `std::to_string` has no 128-bit overload. Digits come out lowest first and are put in front: 120
// yields 0, 2, 1 and so "120". Zero needs its own branch, since the loop would leave the text
// empty.
std::string decimal(unsigned __int128 n) {
    if (n == 0) return "0";
    std::string digits;
    while (n > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    }
    return digits;
}

// Checks 4 to 9 of one preset; their failures are reported inside "invalid preset '<id>'".
std::optional<std::string> preset_content_error(const RoomPreset& preset) {
    if (is_blank(preset.name)) return "name is empty";
    if (is_blank(preset.description)) return "description is empty";
    if (preset.default_cli_distribution.empty()) return "default_cli_distribution must not be empty";
    for (const auto& entry : preset.default_cli_distribution) {
        if (is_blank(entry.cli_id)) return "default_cli_distribution entry has empty cli_id";
        // This must come before the sum below, where the cast to an unsigned type would turn a
        // negative count into a huge number.
        if (entry.count < 1)
            return "default_cli_distribution entry for '" + entry.cli_id + "' must have count >= 1";
    }
    // A layout that is not an object gets the same message as an object without "root".
    const json::Value* root = preset.layout_json.is_object() ? preset.layout_json.find("root") : nullptr;
    if (root == nullptr) return "layout_json missing root node";

    // Every count is positive here, but their sum may pass the 64-bit range: add
    // with a check in a wider type so that a huge total is reported, not wrapped.
    unsigned __int128 total = 0;
    for (const auto& entry : preset.default_cli_distribution) {
        if (__builtin_add_overflow(total, static_cast<unsigned __int128>(entry.count), &total))
            return std::string("default_cli_distribution total is too large");
    }
    const std::uint64_t panes = count_terminal_panes(*root);
    // Compared in the wide type so that the total is not cut down. Three terminal panes match
    // counts of 2 and 1; with counts of 2 and 2 the message reports 3 against 4.
    if (static_cast<unsigned __int128>(panes) != total)
        return "terminal/agent pane count (" + std::to_string(panes) + ") must equal default_cli_distribution total (" +
               decimal(total) + ")";
    return std::nullopt;
}

}  // namespace

// The pointer leads into `presets_`, so it must not outlive the registry.
const RoomPreset* RoomPresetRegistry::find(std::string_view id) const {
    for (const auto& preset : presets_)
        if (preset.id == id) return &preset;
    return nullptr;
}

std::uint64_t count_terminal_panes(const json::Value& node) {
    if (!node.is_object()) return 0;
    const json::Value* type = node.find("type");
    if (type == nullptr || !type->is_string()) return 0;
    if (type->as_string() == "split") {
        const json::Value* children = node.find("children");
        if (children == nullptr || !children->is_array()) return 0;
        std::uint64_t total = 0;
        // Recurses as deep as the splits are nested. A split holding a terminal pane, a pane with
        // another widget and a split of two terminal panes gives 1 + 0 + 2 = 3.
        for (const auto& child : children->as_array()) total += count_terminal_panes(child);
        return total;
    }
    if (type->as_string() == "pane") {
        const json::Value* widget = node.find("widget");
        // The conditional binds last, so the whole chain of tests decides between 1 and 0.
        return widget != nullptr && widget->is_string() && widget->as_string() == "terminal" ? 1 : 0;
    }
    return 0;
}

std::expected<RoomPresetRegistry, ErrorChain> room_presets_validate(std::string_view text) {
    auto file = json::read_text<RoomPresetsFile>(text);
    if (!file) return std::unexpected(ErrorChain::caused("parse room-presets.json", file.error().to_string()));

    if (file->schema_version != kRoomPresetsSchemaVersion)
        return std::unexpected(ErrorChain::of("room-presets.json schema_version " +
                                              std::to_string(file->schema_version) + " unsupported (expected " +
                                              std::to_string(kRoomPresetsSchemaVersion) + ")"));
    if (file->presets.size() < kMinBuiltinRoomPresets)
        return std::unexpected(ErrorChain::of("room-presets.json must declare at least " +
                                              std::to_string(kMinBuiltinRoomPresets) + " built-in presets (found " +
                                              std::to_string(file->presets.size()) + ")"));

    std::set<std::string, std::less<>> seen;
    for (auto& preset : file->presets) {
        if (!is_kebab_id(preset.id))
            return std::unexpected(ErrorChain::of("room-presets.json preset id '" + preset.id + "' must be kebab-case"));
        // `insert` reports false in `second` when the id is already present, so the later of two
        // equal ids ends the load.
        if (!seen.insert(preset.id).second)
            return std::unexpected(ErrorChain::of("room-presets.json preset id '" + preset.id + "' duplicated"));
        if (!preset.is_builtin)
            return std::unexpected(
                ErrorChain::of("room-presets.json preset '" + preset.id + "' must have is_builtin: true"));
        if (auto error = preset_content_error(preset))
            return std::unexpected(ErrorChain::caused("invalid preset '" + preset.id + "'", std::move(*error)));
        // Settles what `presets()` promises to its callers.
        preset.is_builtin = true;
        preset.created_at.reset();
    }
    return RoomPresetRegistry(std::move(file->presets));
}

std::expected<RoomPresetRegistry, ErrorChain> room_presets_load(const std::filesystem::path& path) {
    auto text = util::read_utf8_file(path);
    if (!text) return std::unexpected(ErrorChain::caused("read room presets file " + path.string(), text.error()));
    return room_presets_validate(*text);
}

}  // namespace quellorn::store
