/*
 * Checks how the host decides whether to composite: a setting read from text is combined with what
 * is known about the display, which may be software, hardware or unknown. The parsing, name
 * matching and final decision are tested as plain tables that need no display. One further test
 * opens a real EGL display and compares two independent ways of recognising software drawing, by
 * the device and by the renderer's name. It is skipped where no such display can be had.
 */
#include "host/compositing.hpp"

#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace quellorn::host {
namespace {

TEST(Compositing, ChoiceIsReadFromTheEnvironmentValue) {
    struct Case {
        const char* value;
        CompositingChoice choice;
    };
    // Letter case is ignored but spaces are not trimmed, so "ON" means On while " on" falls back
    // to Auto. Unset, empty and unknown values also give Auto.
    const Case cases[] = {
        {nullptr, CompositingChoice::Auto}, {"", CompositingChoice::Auto},    {"auto", CompositingChoice::Auto},
        {"maybe", CompositingChoice::Auto}, {"on", CompositingChoice::On},    {"ON", CompositingChoice::On},
        {"1", CompositingChoice::On},       {"off", CompositingChoice::Off},  {"Off", CompositingChoice::Off},
        {"0", CompositingChoice::Off},      {" on", CompositingChoice::Auto},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compositing_choice(c.value), c.choice) << (c.value != nullptr ? c.value : "(unset)");
}

TEST(Compositing, SoftwareDevicesAndRenderersAreKnownByName) {
    struct Case {
        const char* text;
        bool software;
    };
    // The extension must match as a whole word in the space-separated list, wherever it stands. A
    // plain substring search would wrongly accept the names with "_like" appended or "X" in front.
    const Case devices[] = {
        {"EGL_MESA_device_software EGL_EXT_device_drm_render_node", true},
        {"EGL_EXT_device_drm_render_node EGL_MESA_device_software", true},
        {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", false},
        {"EGL_MESA_device_software_like", false},
        {"XEGL_MESA_device_software", false},
        {"", false},
    };
    for (const Case& c : devices) EXPECT_EQ(is_software_device(c.text), c.software) << c.text;
    // The AMD entry mentions LLVM although it is hardware, so "LLVM" alone must not count as a
    // sign of software; "llvmpipe" does.
    const Case renderers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (Intel(R) UHD Graphics 620)", false},
        {"", false},
    };
    for (const Case& c : renderers) EXPECT_EQ(is_software_renderer(c.text), c.software) << c.text;
}

TEST(Compositing, IsOffOnlyWhenChosenOffOrTheDisplayDrawsInSoftware) {
    struct Case {
        CompositingChoice choice;
        std::optional<bool> software;
        bool wanted;
    };
    // An explicit On or Off wins over whatever the display reports. Only Auto looks at it, and
    // there an unknown display is treated like hardware, so compositing stays on.
    const Case cases[] = {
        {CompositingChoice::Auto, std::nullopt, true}, {CompositingChoice::Auto, false, true},
        {CompositingChoice::Auto, true, false},        {CompositingChoice::On, true, true},
        {CompositingChoice::On, std::nullopt, true},   {CompositingChoice::Off, false, false},
        {CompositingChoice::Off, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compositing_wanted(c.choice, c.software), c.wanted)
            << static_cast<int>(c.choice) << " " << (c.software ? (*c.software ? "software" : "hardware") : "unknown");
}

// The display Mesa gives without a window system: the same driver as on screen, and
// no display server needed.
EGLDisplay surfaceless_display() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The query gives null where EGL has no client extensions, and strstr must not be handed a
    // null pointer.
    if (client == nullptr || std::strstr(client, "EGL_MESA_platform_surfaceless") == nullptr) return EGL_NO_DISPLAY;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
    return display;
}

TEST(Compositing, TheDevicesWordAgreesWithTheRenderersName) {
    EGLDisplay display = surfaceless_display();
    if (display == EGL_NO_DISPLAY) GTEST_SKIP() << "no EGL display without a window system here";
    // Remembered before the renderer is read, since finding its name may bind another API on this
    // thread; the check below compares against it.
    const EGLenum api = eglQueryAPI();
    const auto renderer = egl_renderer(display);
    ASSERT_TRUE(renderer.has_value());
    EXPECT_FALSE(renderer->empty());
    // The reading leaves the thread as it found it: no context current, the same API bound.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(eglQueryAPI(), api);
    // The expected side is an optional holding a value, so an unknown answer from the device fails
    // here too, not just a wrong one.
    EXPECT_EQ(egl_display_is_software(display), std::optional<bool>(is_software_renderer(*renderer))) << *renderer;
    eglTerminate(display);
}

TEST(Compositing, ADisplayThatCannotBeAskedIsUnknown) {
    // No display gives an empty result rather than false, which keeps "cannot tell" apart from
    // "hardware".
    EXPECT_EQ(display_is_software(nullptr), std::nullopt);
    EXPECT_EQ(egl_display_is_software(EGL_NO_DISPLAY), std::nullopt);
}

}  // namespace
}  // namespace quellorn::host
