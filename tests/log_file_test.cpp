/*
 * Runs eng::LogFile on real files in a temporary folder and reads them back as lines. A session is
 * one object: opened, written to, then destroyed at the end of its loop pass. Opening the same
 * path again shows what passes from one session to the next.
 */
#include "engine/objects/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(LogFile, EachSessionStartsWithOneLineAndLinesCarryTheGameTime) {
  TempDir dir;
  const std::string path = dir.path + "/herorun.log";
  for (int session = 0; session < 2; ++session) {
    eng::LogFile log;
    ASSERT_TRUE(log.open(path, "Hero Run 9.9, seed 7"));
    log.write("Can Move In Start = True", 0);
    log.write("boss", 12.5);
  }
  const auto lines = linesOf(path);
  // Two sessions of a header and two writes make 6 lines; the indexing below needs them all.
  ASSERT_EQ(lines.size(), 6u);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(lines[s * 3].rfind("=== ", 0), 0u) << lines[s * 3];
    EXPECT_NE(lines[s * 3].find(" UTC Hero Run 9.9, seed 7"), std::string::npos) << lines[s * 3];
    // The time fills nine characters with three decimals, so 0 gets four leading spaces and 12.5
    // three.
    EXPECT_EQ(lines[s * 3 + 1], "[    0.000] Can Move In Start = True");
    EXPECT_EQ(lines[s * 3 + 2], "[   12.500] boss");
  }
}

TEST(LogFile, NeverGrowsPastTheCapAndKeepsThePreviousFileOnce) {
  TempDir dir;
  const std::string path = dir.path + "/herorun.log";
  const std::string line(1000, 'x');
  for (int session = 0; session < 3; ++session) {
    eng::LogFile log;
    ASSERT_TRUE(log.open(path, std::string("s").append(std::to_string(session))));
    // Each line takes 1013 bytes with its time and line end, so a session writes about 810 kB and
    // three about 2.4 MB.
    for (int i = 0; i < 800; ++i) log.write(line, i);
  }
  namespace fs = std::filesystem;
  EXPECT_LE(fs::file_size(path), static_cast<uintmax_t>(eng::LogFile::kMaxBytes));
  ASSERT_TRUE(fs::exists(path + ".1"));
  EXPECT_LE(fs::file_size(path + ".1"), static_cast<uintmax_t>(eng::LogFile::kMaxBytes));
  EXPECT_FALSE(fs::exists(path + ".2"));
  // The newest lines are the last session's.
  const auto lines = linesOf(path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[  799.000] " + line);
}

TEST(LogFile, AFolderThatCannotBeWrittenLeavesTheLogClosed) {
  TempDir dir;
  eng::LogFile log;
  EXPECT_FALSE(log.open(dir.path + "/no/such/folder/herorun.log", "s"));
  EXPECT_FALSE(log.isOpen());
  log.write("dropped", 1);  // no crash
  // A place that opens but takes no bytes.
  EXPECT_FALSE(log.open("/dev/full", "s"));
  // /dev/full opens but fails writes, so open has to notice that its first line was not stored.
  EXPECT_FALSE(log.isOpen());
}

}  // namespace
