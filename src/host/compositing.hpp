// Whether the web view composites the page with OpenGL. Where OpenGL is drawn on the
// processor (Mesa's llvmpipe or softpipe: no graphics card, as on a virtual display,
// in most VMs and remote desktops) compositing is the dearest part of a frame: every
// layer goes through a software rasterizer, and a page that changes while data
// streams in (search hits, a list growing) gets frames of 50-150 ms. Without it the
// page is painted straight into the window's image, which costs less there. With a
// graphics card compositing stays on.
#pragma once

#include <EGL/egl.h>
#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <string_view>

namespace quellorn::host {

// QUELLORN_COMPOSITING: "on" or "off" decides; anything else, or unset, leaves it to
// the display's OpenGL.
enum class CompositingChoice { Auto, On, Off };
CompositingChoice compositing_choice(const char* env_value);

// What a display's OpenGL is known to be, from the strings its driver gives.
bool is_software_device(std::string_view egl_device_extensions);
bool is_software_renderer(std::string_view gl_renderer);

// The OpenGL renderer's name of an initialized EGL display, read through a context
// without a surface; nothing when no such context can be made.
std::optional<std::string> egl_renderer(EGLDisplay display);

// Whether an initialized EGL display draws on the processor: from its device when the
// driver tells, else from its renderer's name; nothing when neither can be read.
std::optional<bool> egl_display_is_software(EGLDisplay display);

// The same for the EGL display of a GDK display (X11 or Wayland), before WebKit starts
// drawing. The EGL display is left initialized: the driver it loaded is the one WebKit
// loads next, and ending a display that WebKit shares would end it under WebKit.
std::optional<bool> display_is_software(GdkDisplay* display);

// Compositing is on unless chosen off, or left to a display known to draw in software.
bool compositing_wanted(CompositingChoice choice, const std::optional<bool>& software_display);

}  // namespace quellorn::host
