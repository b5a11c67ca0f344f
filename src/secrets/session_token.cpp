/*
 * Reads, stores and deletes one token in the Secret Service through libsecret's blocking calls.
 * All three operations address the entry with the same schema and attributes, so a change to
 * either would make an existing entry unreachable. Each call builds its own attribute table and
 * reports failures as text; smart pointers release the GLib and libsecret objects on every return
 * path.
 */
#include "secrets/session_token.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "util/text.hpp"

namespace quellorn::secrets {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct HashTableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

const SecretSchema* token_schema() {
    // Static because callers receive a pointer to it. With SECRET_SCHEMA_NONE the schema's name
    // takes part in matching too, not just the two attributes.
    static const SecretSchema schema = {
        kTokenService.data(),
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The attributes that address the one entry: a fresh table for each call.
AttributesPtr entry_attributes() {
    // Created without destroy functions, so the table does not free its keys and values, which are
    // static strings. The casts only satisfy GLib's non-const parameters.
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(kTokenService.data()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(kTokenAccount.data()));
    return attributes;
}

std::string error_text(GError* raw, std::string_view fallback) {
    // Takes ownership of `raw`, which may be null; the message is copied before the error is
    // freed.
    ErrorPtr error(raw);
    if (error && error->message) return error->message;
    return std::string(fallback);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_session_token() {
    GError* error = nullptr;
    auto attributes = entry_attributes();
    ValuePtr value(secret_password_lookupv_binary_sync(token_schema(), attributes.get(), nullptr, &error));
    // Must come before the null test: a null value means "no entry" only when no error was set.
    if (error) return std::unexpected(error_text(error, "secret service lookup failed"));
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Built with the explicit length, so a zero byte inside the token does not cut it short.
    return std::optional<std::string>(std::string(bytes, length));
}

std::expected<void, std::string> store_session_token(std::string_view token) {
    // Trimming serves this test only; the token is stored with its surrounding whitespace.
    if (util::trim(token).empty()) return std::unexpected("token is empty");
    GError* error = nullptr;
    auto attributes = entry_attributes();
    // The size is passed because a string_view need not end in a zero byte.
    ValuePtr value(secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain"));
    const gboolean stored = secret_password_storev_binary_sync(token_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                               "Quellorn session token", value.get(), nullptr, &error);
    // A refusal may come without an error object; error_text then supplies the fallback text.
    if (error || !stored) return std::unexpected(error_text(error, "secret service refused to store the token"));
    return {};
}

std::expected<void, std::string> delete_session_token() {
    GError* error = nullptr;
    auto attributes = entry_attributes();
    // FALSE without an error means there was nothing to remove.
    (void)secret_password_clearv_sync(token_schema(), attributes.get(), nullptr, &error);
    if (error) return std::unexpected(error_text(error, "secret service clear failed"));
    return {};
}

}  // namespace quellorn::secrets
