/*
 * Passes the command line to runMain and returns its exit status.
 */
#include "app/session.h"

int main(int argc, char** argv) {
  return app::runMain(argc, argv);
}
