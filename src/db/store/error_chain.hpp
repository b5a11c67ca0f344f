// An error with its causes, outermost message first, as start-up shows it in
// its blocking dialog: the messages joined by ": ".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellorn::store {

struct [[nodiscard]] ErrorChain {
    std::vector<std::string> messages;

    static ErrorChain of(std::string message) { return {{std::move(message)}}; }
    static ErrorChain caused(std::string message, std::string cause) { return {{std::move(message), std::move(cause)}}; }

    // The same error inside a further, outer message.
    ErrorChain within(std::string outer) const {
        ErrorChain wrapped{{std::move(outer)}};
        wrapped.messages.insert(wrapped.messages.end(), messages.begin(), messages.end());
        return wrapped;
    }

    std::string joined(std::string_view separator = ": ") const {
        std::string out;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (i > 0) out += separator;
            out += messages[i];
        }
        return out;
    }

    friend bool operator==(const ErrorChain&, const ErrorChain&) = default;
};

}  // namespace quellorn::store
