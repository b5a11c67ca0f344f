// The program from its entry to its exit.
#pragma once

namespace quellorn::app {

// Configures error reporting, builds the configuration, hands over to a running
// instance or becomes the instance, runs the window's event loop, and returns the
// process exit status.
int run(int argc, char** argv);

}  // namespace quellorn::app
