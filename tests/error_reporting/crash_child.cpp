// Started by the crash tests: turns reporting on from its environment, then fails in the
// way its argument names.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/error_reporting/error_tracking.hpp"

namespace {

// Not inlined, so the faulting instruction sits in a frame of this program.
[[gnu::noinline]] void write_through_null() {
    // Both volatile: the compiler must neither see that the pointer is null nor drop the write.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto guard = quellorn::platform::init_error_tracking();
    if (!guard) return 3;
    if (std::strcmp(argv[1], "segv") == 0) write_through_null();
    if (std::strcmp(argv[1], "abort") == 0) std::abort();
    if (std::strcmp(argv[1], "throw") == 0) throw std::runtime_error("boom from the child");
    return 4;
}
