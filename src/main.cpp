/*
 * Passes the command line to app::run, whose result becomes the exit status.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return quellorn::app::run(argc, argv); }
