// The built-in room presets: read once at start-up from the resource file
// "room-presets.json", checked, and kept read-only for the whole run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "db/store/error_chain.hpp"
#include "db/store/records.hpp"
#include "json/value.hpp"

namespace quellorn::store {

inline constexpr std::uint32_t kRoomPresetsSchemaVersion = 1;
inline constexpr std::size_t kMinBuiltinRoomPresets = 4;

class RoomPresetRegistry {
public:
    explicit RoomPresetRegistry(std::vector<RoomPreset> presets) : presets_(std::move(presets)) {}

    // In file order, each with is_builtin true and no created_at.
    const std::vector<RoomPreset>& presets() const { return presets_; }

    // The built-in with exactly this id, or nullptr.
    const RoomPreset* find(std::string_view id) const;

private:
    std::vector<RoomPreset> presets_;
};

// Reads, parses and checks the resource file. The first failing step ends the
// load; its chain is what start-up's blocking dialog shows, for example
// "parse room-presets.json: missing field `presets` at line 1 column 2".
[[nodiscard]] std::expected<RoomPresetRegistry, ErrorChain> room_presets_load(const std::filesystem::path& path);

// Parses and checks the file's text.
[[nodiscard]] std::expected<RoomPresetRegistry, ErrorChain> room_presets_validate(std::string_view text);

// Terminal panes below a layout node: a "split" adds up its `children` (0 when
// that is not an array), a "pane" counts 1 when its `widget` is "terminal",
// anything else 0.
std::uint64_t count_terminal_panes(const json::Value& node);

}  // namespace quellorn::store
