/*
 * Answers page requests on the private scheme from files embedded in the program. Registration
 * hands WebKit the serve callback and a small heap record pointing at the files and the policy.
 * For each request, serve checks the origin, resolves the path and finishes the request exactly
 * once, with either a 200 response or a not-found error.
 */
#include "host/asset_scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>

#include "host/glib_handles.hpp"

namespace quellorn::host {
namespace {

// Borrowed pointers only: WebKit owns this record and deletes it through the callback given at
// registration, but the two objects stay the caller's.
struct SchemeSource {
    const config::EmbeddedAssetSet* assets;
    const std::string* policy;
};

// The "%.*s" format carries the length because a string_view need not end in NUL.
void finish_not_found(WebKitURISchemeRequest* request, std::string_view what) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%.*s", static_cast<int>(what.size()), what.data()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto* source = static_cast<const SchemeSource*>(data);
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    // Only our one origin is served; "quellorn-app://elsewhere/..." is another origin.
    if (!is_asset_url(uri)) return finish_not_found(request, "unknown origin");

    const char* path = webkit_uri_scheme_request_get_path(request);
    // A null path is passed on as empty text, since building a string from a null pointer is
    // undefined.
    auto response = config::resolve_asset_request(*source->assets, path != nullptr ? path : "", *source->policy);
    if (!response) return finish_not_found(request, "no such file");

    // The body moves into GBytes without a copy; GLib frees it when WebKit is done.
    auto* body = new std::string(std::move(response->body));
    // The string must stay unchanged from here on, because the GBytes points straight into its
    // buffer.
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    // The stream holds its own reference, so dropping ours keeps the body alive until the stream
    // is gone. The length had to be read first.
    g_bytes_unref(bytes);

    auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(reply.get(), response->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (response->content_security_policy)
        soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace

std::string asset_url(std::string_view page) {
    std::string url(kAssetOrigin);
    url += '/';
    url += page;
    return url;
}

bool is_asset_url(std::string_view uri) {
    if (!uri.starts_with(kAssetOrigin)) return false;
    const std::string_view rest = uri.substr(kAssetOrigin.size());
    // "quellorn-app://localhost.evil/" or "...localhost:8080/" are other origins.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

void register_asset_scheme(WebKitWebContext* context, const config::EmbeddedAssetSet& assets,
                           const std::string& content_security_policy) {
    // The record is on the heap because requests arrive long after this function has returned.
    webkit_web_context_register_uri_scheme(
        context, kAssetScheme, &serve, new SchemeSource{&assets, &content_security_policy},
        [](gpointer p) { delete static_cast<SchemeSource*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so the page is a secure context (clipboard, crypto.subtle) and keeps its storage.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace quellorn::host
