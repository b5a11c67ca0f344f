/*
 * Draws the window icon by testing sample points against three hexagons around one centre and
 * averaging the hits into each pixel's colour and alpha.
 */
#include "config/window_icon.hpp"

#include <cmath>

namespace quellorn::config {

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kAmber{245, 165, 36};
constexpr Rgb kDark{28, 25, 23};
constexpr double kCentre = kWindowIconSize / 2.0;

// A hexagon with a vertex at the top and one at the bottom, `radius` from centre to vertex.
bool inside_hexagon(double x, double y, double radius) {
    static const double kSqrt3 = std::sqrt(3.0);
    // abs() folds the shape onto one quarter. There the upright side lies at radius * sqrt(3) / 2,
    // and the slanted edge runs from the vertex (0, radius) to (radius * sqrt(3) / 2, radius / 2).
    const double dx = std::abs(x - kCentre);
    const double dy = std::abs(y - kCentre);
    return dx <= radius * kSqrt3 / 2 && kSqrt3 * dy + dx <= kSqrt3 * radius;
}

}  // namespace

std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> draw_window_icon() {
    // 4 x 4 samples a pixel give the edges a smooth alpha instead of jagged steps.
    constexpr int kSamples = 4;
    std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> rgba{};
    for (int py = 0; py < kWindowIconSize; ++py) {
        for (int px = 0; px < kWindowIconSize; ++px) {
            Rgb sum{0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = px + (sx + 0.5) / kSamples;
                    const double y = py + (sy + 0.5) / kSamples;
                    if (!inside_hexagon(x, y, 15.5)) continue;
                    // Dark between radius 5 and 10; amber inside 5 and from 10 out to 15.5.
                    const bool in_ring = inside_hexagon(x, y, 10.0) && !inside_hexagon(x, y, 5.0);
                    const Rgb& colour = in_ring ? kDark : kAmber;
                    sum = {sum.r + colour.r, sum.g + colour.g, sum.b + colour.b};
                    ++covered;
                }
            }
            std::uint8_t* pixel = &rgba[static_cast<std::size_t>(py * kWindowIconSize + px) * 4];
            // An untouched pixel keeps its zero fill, fully transparent, and the divisions below
            // never see 0.
            if (covered == 0) continue;
            // Dividing by the covered samples, not by 16, keeps the colour straight: a
            // half-covered amber edge is still 245, 165, 36.
            pixel[0] = static_cast<std::uint8_t>(std::lround(sum.r / covered));
            pixel[1] = static_cast<std::uint8_t>(std::lround(sum.g / covered));
            pixel[2] = static_cast<std::uint8_t>(std::lround(sum.b / covered));
            // 8 of 16 samples give 127.5, rounded to 128.
            pixel[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
        }
    }
    return rgba;
}

}  // namespace quellorn::config
