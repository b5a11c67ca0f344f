// The program's 32-pixel icon, drawn in code so that no image file has to be decoded
// before the first window exists.
#pragma once

#include <array>
#include <cstdint>

namespace quellorn::config {

inline constexpr int kWindowIconSize = 32;

// A honeycomb cell: an amber hexagon with a dark ring and an amber core, on a transparent
// background. Straight (not premultiplied) RGBA, rows from the top.
std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> draw_window_icon();

}  // namespace quellorn::config
