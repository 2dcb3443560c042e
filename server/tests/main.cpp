/*
 * Readies libsodium, ignores SIGPIPE and registers the shared PostgreSQL cluster before GoogleTest
 * runs the tests.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>

#include "server_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (sodium_init() < 0) return 1;
  signal(SIGPIPE, SIG_IGN);
  srvtest::cluster = new srvtest::Cluster;
  ::testing::AddGlobalTestEnvironment(srvtest::cluster);
  return RUN_ALL_TESTS();
}
