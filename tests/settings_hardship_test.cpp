// The settings store on a bad day, with the real thing each time: another process holding the
// lock, a small file system that fills up, places only an ordinary user cannot write, a WAL
// spoiled after it was written. Nothing the game was told is saved may be lost in silence.
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/storage/settings_store.h"
#include "state/world.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::SettingsStore;

// Puts the SQLite-backed settings store through real failures and checks that values stay readable
// in memory, that failed writes wait as pending, and that trouble is told in a line and not
// repeated for each write. The helpers make the failures: a forked child that holds the lock, a
// tiny tmpfs, a child without root's rights, and children that end without a clean close. Most
// tests open a store, break something, write, and then read the path through a second store,
// because only that shows what reached the disk. The last two watch when the WAL is folded back
// and how many commits a frame makes.
int linesWith(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

// Another process holding the write lock (BEGIN EXCLUSIVE) until it is told to let go; with
// `shutOut`, in SQLite's exclusive locking mode, which keeps readers out too.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path, bool shutOut = false) {
    if (pipe(go_) != 0 || pipe(ready_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      if (shutOut) sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
      char ok = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      if (write(ready_[1], &ok, 1) != 1) _exit(1);
      char c;
      if (read(go_[0], &c, 1) < 0) _exit(1);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    char ok = 0;
    locked_ = read(ready_[0], &ok, 1) == 1 && ok;
  }
  ~LockHolder() {
    release();
    for (int fd : {go_[0], go_[1], ready_[0], ready_[1]}) close(fd);
  }
  bool locked() const { return locked_; }
  void release() {
    if (pid_ <= 0) return;
    if (write(go_[1], "x", 1) != 1) kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int go_[2] = {-1, -1}, ready_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST(SettingsHardship, LockHeldByAnotherProcessHoldsWritesAndSavesThemLater) {
  const TempDir tmp;
  const std::string path = tmp.path + "/settings.db";
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(path));
    s.setInt("before", 1);
    LockHolder lock(path);
    ASSERT_TRUE(lock.locked());
    const auto t0 = std::chrono::steady_clock::now();
    // Twenty writes to one key: all fail against the lock, but only the newest value, 200, has to
    // be kept.
    for (int i = 1; i <= 20; ++i) s.setFloat("gold", i * 10.0f);
    s.setInt("best", 4242);
    s.setString("name", "Ada");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A second's wait on the lock for each write would be 22 s here, inside frames.
    EXPECT_LT(seconds, 5.0);
    ASSERT_EQ(s.problems().size(), 1u) << "one line for 22 failed writes";
    EXPECT_NE(s.problems()[0].find("database is locked"), std::string::npos) << s.problems()[0];
    EXPECT_EQ(s.getFloat("gold"), 200.0f);
    // Pending changes are counted by key: gold once in spite of its twenty writes, plus best and
    // name.
    EXPECT_EQ(s.pendingCount(), 3u);
    lock.release();
    // No more writes: leaving is the retry.
  }
  // The first store has been destroyed by now, so these values can only come from the file.
  SettingsStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_TRUE(again.problems().empty());
  EXPECT_EQ(again.getInt("before"), 1);
  EXPECT_EQ(again.getFloat("gold"), 200.0f);
  EXPECT_EQ(again.getInt("best"), 4242);
  EXPECT_EQ(again.getString("name"), "Ada");
}

TEST(SettingsHardship, AGroupCommittedUnderAnotherProgramsLockIsHeldAndSavedLater) {
  const TempDir tmp;
  const std::string path = tmp.path + "/settings.db";
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(path));
    LockHolder lock(path);
    ASSERT_TRUE(lock.locked());
    {
      // The group commits when it goes out of scope, so the failure happens at the closing brace
      // and all three keys become pending together.
      SettingsStore::Group run(s);
      s.setInt("runs", 7);
      s.setInt("best", 4242);
      s.setFloat("gold", 90);
    }
    ASSERT_EQ(s.problems().size(), 1u);
    EXPECT_NE(s.problems()[0].find("database is locked"), std::string::npos) << s.problems()[0];
    EXPECT_EQ(s.pendingCount(), 3u);
    lock.release();
    {
      // Only gold is written here, yet the commit also takes the keys still waiting from the
      // failed group. That is how runs and best get into the file, while gold ends at 95 and not
      // 90.
      SettingsStore::Group next(s);
      s.setFloat("gold", 95);
    }
    EXPECT_EQ(s.pendingCount(), 0u);
    // The successful retry adds no line; the one from the first failure stays.
    EXPECT_EQ(s.problems().size(), 1u);
  }
  SettingsStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(again.getInt("runs"), 7);
  EXPECT_EQ(again.getInt("best"), 4242);
  EXPECT_EQ(again.getFloat("gold"), 95.0f);
}

TEST(SettingsHardship, ALockThatOutlastsTheLastTrySaysWhatIsLost) {
  const TempDir tmp;
  const std::string path = tmp.path + "/settings.db";
  SettingsStore s;
  ASSERT_TRUE(s.open(path));
  LockHolder lock(path);
  ASSERT_TRUE(lock.locked());
  s.setInt("best", 4242);
  s.setString("name", "Ada");
  EXPECT_FALSE(s.flush(50));
  // The first line comes from the failed write and the second from the flush that gave up.
  ASSERT_EQ(s.problems().size(), 2u);
  const std::string& lost = s.problems()[1];
  EXPECT_NE(lost.find("2 changes could not be saved"), std::string::npos) << lost;
  EXPECT_NE(lost.find("best, name"), std::string::npos) << lost;
  // The same two keys are still unsaved, so a second failing flush returns false again but has
  // nothing new to tell.
  EXPECT_FALSE(s.flush(50));
  EXPECT_EQ(s.problems().size(), 2u) << "said once";
  lock.release();
  // Giving up did not drop the changes: they stayed pending, and the flush succeeds once the lock
  // is gone.
  EXPECT_TRUE(s.flush());
  SettingsStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(again.getInt("best"), 4242);
}

// A small tmpfs of our own: a real ENOSPC, a real read-only remount. Needs root (or the
// capability to mount); elsewhere the tests that use it say why they skip.
class SmallDisk {
 public:
  explicit SmallDisk(const char* options = "size=256k") {
    if (geteuid() != 0) {
      why_ = "mounting a small tmpfs needs root";
      return;
    }
    if (mount("tmpfs", dir_.path.c_str(), "tmpfs", 0, options) != 0) {
      why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& dir() const { return dir_.path; }
  void fill() {
    FILE* f = std::fopen((dir_.path + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  void unfill() { std::remove((dir_.path + "/filler").c_str()); }
  bool remountReadOnly() {
    return mount(nullptr, dir_.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST(SettingsHardship, DiskFullDuringPlayIsSaidOnceAndSavedWhenThereIsRoom) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string path = disk.dir() + "/settings.db";
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(path));
    s.setInt("before", 1);
    disk.fill();
    s.setFloat("gold", 777);
    s.setInt("best", 4242);
    s.setString("name", std::string(3000, 'a'));  // needs new pages, not just the WAL's room
    // A second value for a key that may already be waiting: the later one, 778, must be what is
    // read now and saved in the end.
    s.setFloat("gold", 778);
    ASSERT_EQ(s.problems().size(), 1u);
    EXPECT_NE(s.problems()[0].find("full"), std::string::npos) << s.problems()[0];
    EXPECT_EQ(s.getFloat("gold"), 778.0f);
    // No exact count, since some of the earlier writes may still have found room in the WAL.
    EXPECT_GT(s.pendingCount(), 0u);
    disk.unfill();
    // An ordinary write is the retry: once it succeeds, everything that waited has been saved with
    // it.
    s.setInt("after", 2);
    EXPECT_EQ(s.pendingCount(), 0u);
    EXPECT_EQ(s.problems().size(), 1u);
  }
  SettingsStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_TRUE(again.problems().empty());
  EXPECT_EQ(again.getFloat("gold"), 778.0f);
  EXPECT_EQ(again.getInt("best"), 4242);
  EXPECT_EQ(again.getString("name"), std::string(3000, 'a'));
  EXPECT_EQ(again.getInt("after"), 2);
}

// The same through the game: the player hears of it in the report, and leaving saves.
TEST(SettingsHardship, DiskFullDuringPlayReachesTheReportAndLeavingSaves) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = disk.dir();
  {
    app::Harness h(cfg);
    h.load("Menu");
    h.runFrames(3);
    disk.fill();
    h.command("set gold float 777");
    h.command("set best int 4242");
    h.command("set name text " + std::string(3000, 'a'));
    h.runFrames(5);
    const auto problems = h.report()["problems"].get<std::vector<std::string>>();
    // Three sets fail, but the report holds exactly one line about it.
    EXPECT_EQ(linesWith(problems, "saving to " + disk.dir() + "/settings.db failed"), 1)
        << ::testing::PrintToString(problems);
    // Room must be made before the harness goes out of scope, because its shutdown is the last
    // chance to save.
    disk.unfill();
  }
  SettingsStore again;
  ASSERT_TRUE(again.open(disk.dir() + "/settings.db"));
  EXPECT_EQ(again.getFloat("gold"), 777.0f);
  EXPECT_EQ(again.getInt("best"), 4242);
  EXPECT_EQ(again.getString("name"), std::string(3000, 'a'));
}

// A cleanly closed file in a place that cannot take writes is still the player's progress.
TEST(SettingsHardship, FullOrReadOnlyFileSystemAtStartStillReadsTheSavedValues) {
  for (const char* how : {"full disk", "read-only file system"}) {
    SCOPED_TRACE(how);
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = disk.dir() + "/settings.db";
    {
      SettingsStore s;
      ASSERT_TRUE(s.open(path));
      s.setFloat("gold", 777);
      s.setInt("best", 4242);
    }
    ASSERT_FALSE(fs::exists(path + "-wal")) << "closed cleanly";
    const std::string before = readFile(path);
    if (std::string(how) == "full disk")
      disk.fill();
    else
      ASSERT_TRUE(disk.remountReadOnly());
    SettingsStore s;
    std::string problem;
    EXPECT_FALSE(s.open(path, &problem));
    EXPECT_TRUE(s.readOnly());
    EXPECT_EQ(s.getFloat("gold"), 777.0f);
    EXPECT_EQ(s.getInt("best"), 4242);
    ASSERT_EQ(s.problems().size(), 1u);
    EXPECT_NE(problem.find(std::string(how) == "full disk" ? "the disk is full"
                                                           : "the file system is read-only"),
              std::string::npos)
        << problem;
    EXPECT_NE(problem.find("it is tried again now and then"), std::string::npos) << problem;
    s.setFloat("gold", 1);
    EXPECT_EQ(s.getFloat("gold"), 1.0f);
    EXPECT_EQ(readFile(path), before);
  }
}

// Reads one value straight from the file, as another program would: what is really on disk.
std::string onDisk(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  std::string out = "(none)";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// On a small volume the game's own saves must not fill it: a change of gold every 10 frames
// for 300 changes on 512 KiB, and every one of them reaches the file, the last one at exit.
TEST(SettingsHardship, TheGamesOwnSavesDoNotFillASmallVolume) {
  SmallDisk disk("size=512k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string path = disk.dir() + "/settings.db";
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = disk.dir();
  uintmax_t biggestWal = 0;
  std::vector<std::string> problems;
  {
    app::Harness h(cfg);
    h.load("Menu");
    for (int i = 1; i <= 300; ++i) {
      h.command("set gold float " + std::to_string(i));
      h.runFrames(10);
      std::error_code ec;
      biggestWal = std::max(biggestWal, fs::file_size(path + "-wal", ec));
      if (i == 150) {
        EXPECT_EQ(onDisk(path, "gold"), "150.0") << "saved as it goes";
      }
    }
    h.command("set gold float 301");  // the last change, in the frame the game closes
    h.runFrames(1);
    problems = h.report()["problems"].get<std::vector<std::string>>();
  }
  EXPECT_EQ(linesWith(problems, "settings:"), 0) << ::testing::PrintToString(problems);
  EXPECT_LT(biggestWal, 200u * 1024) << "the WAL stays short";
  SettingsStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_TRUE(again.problems().empty());
  EXPECT_EQ(again.getFloat("gold"), 301.0f);
}

// A full volume where the only room is the WAL's: the change held back in the last frame is
// written at exit once the WAL has given its space back (folding it in comes before the last
// write, not after).
TEST(SettingsHardship, LeavingFoldsTheWalInBeforeTheLastWrite) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string path = disk.dir() + "/settings.db";
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = disk.dir();
  {
    app::Harness h(cfg);
    h.load("Menu");
    h.runFrames(2);
    // A WAL with room in it, then nothing else free on the volume.
    for (int i = 0; i < 12; ++i)
      h.command("set k" + std::to_string(i) + " text " + std::string(2000, 'a' + i));
    h.runFrames(1);
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
    disk.fill();
    h.command("set gold float 777");
    h.runFrames(1);
  }
  EXPECT_EQ(onDisk(path, "gold"), "777.0");
}

// A file that cannot be written when the game starts (another program's lock, a full disk) is
// tried again: once the cause is gone the session's changes are saved, during play.
TEST(SettingsHardship, AFileThatCouldNotBeWrittenAtStartIsSavedToOnceItCanBe) {
  for (const char* cause : {"lock", "full disk"}) {
    SCOPED_TRACE(cause);
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = disk.dir() + "/settings.db";
    {
      SettingsStore s;
      ASSERT_TRUE(s.open(path));
      s.setFloat("gold", 777);
      s.setInt("best", 50);
    }
    auto cfg = app::Harness::testConfig();
    cfg.dataDir = disk.dir();
    std::unique_ptr<LockHolder> lock;
    if (std::string(cause) == "lock") {
      lock = std::make_unique<LockHolder>(path, true);
      ASSERT_TRUE(lock->locked());
    } else {
      disk.fill();
    }
    app::Harness h(cfg);
    EXPECT_FALSE(h.engine().settings().persistent());
    h.load("Menu");
    h.command("set best int 60");
    h.runFrames(5);
    if (lock)
      lock->release();
    else
      disk.unfill();
    std::this_thread::sleep_for(std::chrono::milliseconds(SettingsStore::kRetryMs + 100));
    h.command("set gold float 800");
    h.runFrames(2);
    h.command("scene shop");
    h.runFrames(2);
    EXPECT_TRUE(h.engine().settings().persistent());
    EXPECT_EQ(onDisk(path, "gold"), "800.0") << "saved during play";
    EXPECT_EQ(onDisk(path, "best"), "60");
    const auto problems = h.report()["problems"].get<std::vector<std::string>>();
    EXPECT_EQ(linesWith(problems, "can be written again"), 1) << ::testing::PrintToString(problems);
  }
}

// Root reads and writes whatever the file modes say, so these run in a child process as the
// unprivileged user 65534 (or as whoever runs the tests, when that is not root). The child
// prints what failed and exits 0 when all held, 77 when it could not drop its privileges.
int asOrdinaryUser(const std::function<void(std::vector<std::string>&)>& body, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The order matters: groups first, then the group id, then the user id, because a process that
    // has given up root may no longer change its groups.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0)) {
      const std::string why = std::string("cannot become uid 65534: ") + std::strerror(errno);
      if (write(fds[1], why.data(), why.size()) < 0) _exit(1);
      _exit(77);
    }
    std::vector<std::string> failures;
    // This runs in the child, where a failed EXPECT or a changed variable would never reach the
    // parent. The body therefore collects its failures as strings, which go back through the pipe.
    body(failures);
    std::string text;
    for (const auto& f : failures) text += f + "\n";
    if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
    _exit(failures.empty() ? 0 : 1);
  }
  // While the parent still held a write end, the loop below would never see the end of the data.
  close(fds[1]);
  char buf[4096];
  // All output is read before the wait; a child with more text than the pipe holds would otherwise
  // block on its write while the parent waited for it to exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that died from a signal has no exit code and gives -1, which counts as a failure like
  // any status but 0 and 77.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsHardship, ReadOnlyPlacesAreReadAndNameTheRealCause) {
  struct Case {
    const char* name;
    bool file;          // a saved file is there
    mode_t fileMode;    // its mode
    mode_t folderMode;  // the folder's mode
    const char* cause;  // in the line
  } cases[] = {
      {"read-only folder, cleanly closed file", true, 0644, 0555,
       "the folder cannot be written: Permission denied"},
      {"read-only file in a writable folder", true, 0444, 0777,
       "the file cannot be written: Permission denied"},
      {"read-only empty folder", false, 0, 0555, "the folder cannot be written: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir tmp;
    // The other user has to be able to pass through the outer directory to reach the data folder.
    ASSERT_EQ(chmod(tmp.path.c_str(), 0755), 0);
    const std::string dir = tmp.path + "/data";
    fs::create_directories(dir);
    const std::string path = dir + "/settings.db";
    if (c.file) {
      SettingsStore s;
      ASSERT_TRUE(s.open(path));
      s.setFloat("gold", 777);
      s.setInt("best", 4242);
    }
    if (c.file) {
      ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
      // The player's own file: only the mode says no.
      if (geteuid() == 0) {
        // With the owner changed, the owner bits decide: 0644 lets this user write the file, so in
        // the first case only the folder refuses, while 0444 makes the file itself refuse.
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      }
    }
    // The folder's mode comes last, because the store above needed a writable folder to create its
    // file.
    ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
    const std::string before = c.file ? readFile(path) : "";
    std::string out;
    const int status = asOrdinaryUser(
        [&](std::vector<std::string>& fail) {
          SettingsStore s;
          std::string problem;
          // For all three cases open() must return false, even where the saved values could be
          // read.
          if (s.open(path, &problem)) fail.push_back("opened for writing");
          if (s.problems().size() != 1) fail.push_back("not one line");
          if (problem.find(c.cause) == std::string::npos) fail.push_back("cause: " + problem);
          if (problem.find("No such file") != std::string::npos) fail.push_back(problem);
          if (c.file && (!s.readOnly() || s.getFloat("gold") != 777 || s.getInt("best") != 4242))
            fail.push_back("saved values not read: " + problem);
          if (c.file && problem.find("read the saved settings") == std::string::npos)
            fail.push_back("does not say the values were read: " + problem);
          s.setInt("best", 1);
          if (s.getInt("best") != 1) fail.push_back("memory lost a write");
        },
        &out);
    if (status == 77) GTEST_SKIP() << out;
    EXPECT_EQ(status, 0) << out;
    if (c.file) {
      EXPECT_EQ(readFile(path), before);
    }
    // Without write permission on the folder, a test run by an ordinary user could not delete its
    // contents afterwards.
    chmod(dir.c_str(), 0755);
  }
}

// ---- A WAL spoiled after it was written ---------------------------------------------------

// Saves `keys` (int 1, 2, 3...) in a child that then dies without closing, as a killed game
// does: everything stays in the WAL, one frame a save.
void saveAndDie(const std::string& path, const std::vector<std::string>& keys) {
  const pid_t pid = fork();
  if (pid == 0) {
    auto* s = new SettingsStore;  // never destroyed: no checkpoint, no clean close
    if (!s->open(path)) _exit(1);
    int n = 0;
    for (const auto& k : keys) s->setInt(k, ++n);
    // Leaves without destructors or a clean close, so the WAL stays beside the file as the last
    // save left it.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The same with SQLite alone, checkpointing (PASSIVE) after `before` saves: the saves after it
// start the WAL again from its top, and frames of the older generation stay behind them.
void saveRestartAndDie(const std::string& path, int before, int after) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // With automatic checkpoints off, the one asked for below is the only thing that lets the WAL
  // start over.
  sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
  for (int i = 0; i < before + after; ++i) {
    // With before = 5 and after = 2, k0 to k4 fill the WAL and are copied into the file; k5 and k6
    // then overwrite its first frames and the rest of the old ones remain behind them.
    if (i == before)
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Relies on the settings table being there already, so a store must have opened this path
    // before.
    const std::string sql = "INSERT OR REPLACE INTO settings VALUES('k" + std::to_string(i) +
                            "', 'int', " + std::to_string(i) + ")";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // Closing the last connection normally checkpoints and deletes the WAL; this setting keeps it
  // for the test to find.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close(db);
}

// A WAL header holds the page size as a big-endian number at byte 8, and each frame is a 24-byte
// header plus one page. Bytes 00 00 10 00 give 4096, so a frame takes 4120. The text must hold at
// least 12 bytes.
size_t walFrameSize(const std::string& wal) {
  const auto* p = reinterpret_cast<const unsigned char*>(wal.data() + 8);
  return 24 + (size_t{p[0]} << 24 | size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3]);
}

TEST(SettingsHardship, SpoiledWalIsSaidAndKeptAsideWhileACrashedSaveIsNot) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> leave;  // what was saved, left in the WAL
    std::function<void(std::string& wal)> spoil;
    bool damaged;
    std::vector<std::string> present, absent;
  };
  auto scribble = [](size_t frame) {  // frame 0 is the header
    return [frame](std::string& wal) {
      // Frame 2 with 4096-byte pages: 32 + 4120 + 24 + 64 = 4240, which is 64 bytes into that
      // frame's page. For the header, offset 20 hits the second salt and part of the checksum.
      // Either way the stored checksum no longer matches.
      const size_t at = frame == 0 ? 20 : 32 + (frame - 1) * walFrameSize(wal) + 24 + 64;
      wal.replace(at, 8, "scribble");
    };
  };
  const std::vector<std::string> four = {"a", "b", "c", "d"};
  auto leaveFour = [&](const std::string& p) { saveAndDie(p, four); };
  // SQLite stops at the first frame whose checksum fails, so spoiling the second of four also
  // loses the third and fourth. A bad last frame looks just like a crash in the middle of a save
  // and is no cause for alarm. Older frames behind a restarted WAL carry other salts and must not
  // be taken for damage either.
  const Case cases[] = {
      {"bytes scribbled over the second of four saves",
       leaveFour,
       scribble(2),
       true,
       {"a"},
       {"b", "c", "d"}},
      {"scribbled header", leaveFour, scribble(0), true, {}, {"a", "b", "c", "d"}},
      {"the last save cut off mid-frame (a crash while writing)",
       leaveFour,
       [](std::string& wal) { wal.resize(wal.size() - walFrameSize(wal) / 2); },
       false,
       {"a", "b", "c"},
       {"d"}},
      {"the last save half written over old bytes",
       leaveFour,
       scribble(4),
       false,
       {"a", "b", "c"},
       {"d"}},
      {"older frames after a restarted WAL",
       [](const std::string& p) { saveRestartAndDie(p, 5, 2); },
       [](std::string&) {},
       false,
       {"k0", "k4", "k5", "k6"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir tmp;
    const std::string path = tmp.path + "/settings.db";
    {
      SettingsStore s;
      ASSERT_TRUE(s.open(path));
      // This store closes cleanly, so "base" is in the main file and survives whatever happens to
      // the WAL.
      s.setInt("base", 1);
    }
    c.leave(path);
    std::string wal = readFile(path + "-wal");
    // 32 bytes is the WAL header alone; more than that means at least part of a frame was left to
    // spoil.
    ASSERT_GT(wal.size(), 32u);
    c.spoil(wal);
    // The temporary stream closes at the end of this statement, so the spoiled bytes are in place
    // before the store opens.
    std::ofstream(path + "-wal", std::ios::binary | std::ios::trunc) << wal;

    SettingsStore s;
    std::string problem;
    ASSERT_TRUE(s.open(path, &problem));
    EXPECT_EQ(s.getInt("base"), 1);
    for (const auto& k : c.present) EXPECT_TRUE(s.hasKey(k)) << k;
    for (const auto& k : c.absent) EXPECT_FALSE(s.hasKey(k)) << k;
    std::vector<std::string> copies;
    for (auto& e : fs::directory_iterator(tmp.path))
      if (e.path().filename().string().find(".damaged-") != std::string::npos)
        copies.push_back(e.path().string());
    if (c.damaged) {
      ASSERT_EQ(s.problems().size(), 1u);
      EXPECT_NE(problem.find("settings.db-wal is damaged"), std::string::npos) << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos);
      ASSERT_EQ(copies.size(), 2u) << "the file and its WAL";
      // Directory order is arbitrary; the checks below count on the database copy coming first and
      // the WAL copy second.
      std::sort(copies.begin(), copies.end());
      EXPECT_EQ(readFile(copies[1]), wal) << "the copy is the spoiled WAL as found";
      EXPECT_NE(problem.find(copies[0]), std::string::npos) << problem;
    } else {
      EXPECT_TRUE(s.problems().empty()) << problem;
      EXPECT_TRUE(copies.empty());
    }
    s.setInt("later", 7);
    // The first store is still open, so "later" is found without the help of a clean close. The
    // damage must not be told a second time either.
    SettingsStore again;
    ASSERT_TRUE(again.open(path));
    EXPECT_TRUE(again.problems().empty());
    EXPECT_EQ(again.getInt("later"), 7);
  }
}

// Scene changes fold the WAL back, so a game killed later has little in it to lose.
TEST(SettingsHardship, SceneChangesKeepTheWalShort) {
  const TempDir tmp;
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = tmp.path;
  app::Harness h(cfg);
  h.load("Menu");
  for (int i = 0; i < 50; ++i) h.command("set gold float " + std::to_string(i));
  h.runFrames(2);
  const std::string wal = tmp.path + "/settings.db-wal";
  EXPECT_GT(fs::file_size(wal), 0u);
  h.command("scene shop");
  h.runFrames(2);
  // file_size throws for a missing file, so this also shows that the WAL was emptied and not
  // deleted.
  EXPECT_EQ(fs::file_size(wal), 0u);
}

// Counts the commits that reached the file (the hook is a plain function: one counter).
int commitsSeen = 0;
// The hook is set for the whole class, not for one store, so commits by any store in the process
// count while it is installed.
void countCommit(const std::string&) {
  ++commitsSeen;
}

TEST(SettingsHardship, AMomentThatWritesSeveralKeysIsOneCommitOnDiskWhenTheFrameEnds) {
  struct Case {
    const char* name;
    const char* scene;
    std::function<void(app::Harness&)> act;  // the moment: it takes one frame
  } cases[] = {
      {"purchase", "shop",
       [](app::Harness& h) {
         h.command("set gold float 1000");
         h.command("tap BuyHp");
       }},
      {"run over", "play", [](app::Harness&) { game::world().run.heart = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir tmp;
    auto cfg = app::Harness::testConfig();
    cfg.dataDir = tmp.path;
    app::Harness h(cfg);
    for (const char* k : {"hp", "mana", "kaltor"})
      h.command(std::string("set ") + k + " float 100");
    h.command("set gold float 1000");
    game::world().run.score = 321;
    h.load(c.scene);
    h.runFrames(3);
    game::world().run.score = 321;
    c.act(h);
    std::vector<std::string> written;
    h.engine().settings().beforeWrite = [&](const std::string& key, const SettingsStore::Value&) {
      written.push_back(key);
    };
    commitsSeen = 0;
    SettingsStore::setCommitHook(countCommit);
    h.runFrames(1);
    SettingsStore::setCommitHook(nullptr);
    h.engine().settings().beforeWrite = nullptr;
    EXPECT_GE(written.size(), 3u);
    EXPECT_EQ(commitsSeen, 1);
    EXPECT_EQ(h.engine().settings().pendingCount(), 0u);
    // Another program reading the file now finds every one of them.
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((tmp.path + "/settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    for (const std::string& key : written) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_STATIC);
      ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << key;
      const auto& mem = h.engine().settings().all().at(key);
      if (mem.type == SettingsStore::Type::Float) {
        EXPECT_EQ(sqlite3_column_double(st, 0), static_cast<double>(mem.f)) << key;
      } else if (mem.type == SettingsStore::Type::Int) {
        EXPECT_EQ(sqlite3_column_int(st, 0), mem.i) << key;
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
  }
}

}  // namespace
