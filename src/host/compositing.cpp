/*
 * Decides whether compositing is worthwhile by finding out if a display's OpenGL runs on the
 * processor. display_is_software() turns a GDK display into an initialized EGL display, and
 * egl_display_is_software() asks that display's device first and its renderer name second. An
 * empty optional means "could not tell" all the way up, and compositing_wanted() weighs it against
 * the choice read from the environment.
 */
#include "host/compositing.hpp"

#include <EGL/eglext.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <array>

namespace quellorn::host {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without pulling in a GL header

// Matches whole space-separated words, since one extension name can be the beginning of another.
// Looking for "ab" in "abc ab", the hit at 0 fails because 'c' follows it; the hit at 4 has a
// space before it and ends the list, so it counts.
bool has_word(std::string_view list, std::string_view word) {
    for (std::size_t at = list.find(word); at != std::string_view::npos; at = list.find(word, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const std::size_t end = at + word.size();
        if (starts && (end == list.size() || list[end] == ' ')) return true;
    }
    return false;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// Case is ignored, so "OFF" and "off" are the same; "true" or an empty value gives Auto.
CompositingChoice compositing_choice(const char* env_value) {
    if (env_value == nullptr) return CompositingChoice::Auto;
    const std::string value = lower(env_value);
    if (value == "on" || value == "1") return CompositingChoice::On;
    if (value == "off" || value == "0") return CompositingChoice::Off;
    return CompositingChoice::Auto;
}

bool is_software_device(std::string_view egl_device_extensions) {
    return has_word(egl_device_extensions, "EGL_MESA_device_software");
}

// Searches for a part of the name, because drivers put further details around it.
bool is_software_renderer(std::string_view gl_renderer) {
    const std::string name = lower(gl_renderer);
    // Mesa's rasterizers on the processor; "software rasterizer" is the name of the old
    // classic swrast driver.
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.find(software) != std::string::npos) return true;
    }
    return false;
}

std::optional<std::string> egl_renderer(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) return std::nullopt;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // The first extension allows a context to be current without a surface, the second allows
    // creating one without choosing a config. Both are used below, so lacking either ends the
    // attempt before any state is touched.
    if (extensions == nullptr || !has_word(extensions, "EGL_KHR_surfaceless_context") ||
        !has_word(extensions, "EGL_KHR_no_config_context"))
        return std::nullopt;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    if (get_string == nullptr) return std::nullopt;

    // The thread's bound API and current context are put back as they were.
    const EGLenum api = eglQueryAPI();
    // Read before eglBindAPI below, because EGL reports the current context for the API bound at
    // that moment.
    const EGLDisplay was_display = eglGetCurrentDisplay();
    const EGLContext was_context = eglGetCurrentContext();
    const EGLSurface was_draw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface was_read = eglGetCurrentSurface(EGL_READ);
    std::optional<std::string> renderer;
    if (eglBindAPI(EGL_OPENGL_ES_API)) {
        const std::array<EGLint, 3> attributes{EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes.data());
        if (context != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                // The string belongs to the driver, so it is copied while the context is still
                // current.
                if (const unsigned char* name = get_string(kGlRenderer); name != nullptr)
                    renderer = std::string(reinterpret_cast<const char*>(name));
                // Released first, as EGL puts off destroying a context that is still current.
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
        }
    }
    // With no earlier context there is nothing to restore: the temporary one has already been
    // released.
    if (was_context != EGL_NO_CONTEXT) eglMakeCurrent(was_display, was_draw, was_read, was_context);
    eglBindAPI(api);
    return renderer;
}

std::optional<bool> egl_display_is_software(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) return std::nullopt;
    // eglGetProcAddress may return an address for a function the display does not support, so the
    // query's own result and a nonzero device are checked as well.
    auto query_display = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
    auto query_device = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    if (query_display != nullptr && query_device != nullptr && query_display(display, EGL_DEVICE_EXT, &device) &&
        device != 0) {
        // A device that returns its extension list settles the question either way: without the
        // software word the answer is false, and the renderer is not consulted.
        if (const char* extensions = query_device(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
            extensions != nullptr)
            return is_software_device(extensions);
    }
    if (auto renderer = egl_renderer(display)) return is_software_renderer(*renderer);
    return std::nullopt;
}

std::optional<bool> display_is_software(GdkDisplay* display) {
    if (display == nullptr) return std::nullopt;
    EGLDisplay egl = EGL_NO_DISPLAY;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        egl = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        egl = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display), nullptr);
#endif
    // A display that is neither X11 nor Wayland leaves `egl` unset and ends here. Initializing an
    // EGL display that is already initialized is harmless.
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return std::nullopt;
    return egl_display_is_software(egl);
}

bool compositing_wanted(CompositingChoice choice, const std::optional<bool>& software_display) {
    switch (choice) {
        case CompositingChoice::On: return true;
        case CompositingChoice::Off: return false;
        case CompositingChoice::Auto: break;
    }
    // An unknown display counts as hardware: empty or false gives true, and only a known software
    // display gives false.
    return !software_display.value_or(false);
}

}  // namespace quellorn::host
