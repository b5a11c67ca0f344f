// Reports an exception that nothing caught (or any other call of std::terminate) before
// the program ends.
#pragma once

#include <exception>
#include <memory>

namespace quellorn::platform::error_reporting {

class TerminateHandler {
public:
    // Installs the handler; the handler that was there before runs after the report.
    static std::unique_ptr<TerminateHandler> install();
    ~TerminateHandler();  // puts the earlier handler back

    TerminateHandler(const TerminateHandler&) = delete;
    TerminateHandler& operator=(const TerminateHandler&) = delete;

private:
    TerminateHandler() = default;
};

}  // namespace quellorn::platform::error_reporting
