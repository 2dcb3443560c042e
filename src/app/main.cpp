/*
 * Passes the command line to runMain, which may exit the process without returning.
 */
#include "app/harness.h"

int main(int argc, char** argv) {
  return app::runMain(argc, argv);
}
