/*
 * Runs SettingsStore against real SQLite files in a temporary folder and checks what it keeps,
 * reports and saves. The fixture gives each test its own folder; a test may plant a healthy,
 * damaged or foreign file there before opening the store on it. Results are then read from two
 * sides: through the store's getters, which answer from memory, and through RawDb, a separate
 * SQLite connection that sees only what was committed. Where a test needs to know what survives,
 * it ends the first store's scope and opens a second store on the same path. The full-disk case
 * runs in a child process, because it changes limits that hold for a whole process.
 */
#include "engine/storage/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::SettingsStore;
using Type = SettingsStore::Type;

// The C++ standard fixes the sequence mt19937 yields for a seed, so the same seed gives the same
// bytes on every run and a failure can be repeated. Different seeds keep planted files
// distinguishable from each other.
std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// Compares floats more strictly than ==, which takes 0.0f and -0.0f as equal: here they give 0 and
// 0x80000000. Copying with memcpy is the well-defined way to read a float's bits.
uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A plain connection of our own, to look at the file the way another program would.
struct RawDb {
  // Owned here and closed by the destructor. Closing a null handle does nothing in SQLite, so the
  // destructor needs no check.
  sqlite3* db = nullptr;
  explicit RawDb(const std::string& path) {
    // The CREATE flag lets rawFile() build a database at a path where nothing exists yet.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  ~RawDb() { sqlite3_close_v2(db); }
  // Takes several statements separated by semicolons, so a table and its rows can go in one
  // string. ASSERT_EQ leaves only this helper when it fails, not the calling test, and it compiles
  // here because the function returns void.
  void exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }
  // First column of the first row as text, "<none>" when there is no row.
  std::string text(const std::string& sql, const std::string& bindKey = {}) {
    // A statement that does not compile comes back as "<error: ...>", so the caller's comparison
    // fails and shows SQLite's own message.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return std::string("<error: ") + sqlite3_errmsg(db) + ">";
    // The test is for a '?' in the SQL and not for an empty bindKey, since "" is itself a key that
    // the tests use. SQLITE_STATIC makes no copy: bindKey must stay alive until the finalize
    // below.
    if (sql.find('?') != std::string::npos)
      sqlite3_bind_text(st, 1, bindKey.data(), static_cast<int>(bindKey.size()), SQLITE_STATIC);
    std::string out = "<none>";
    if (sqlite3_step(st) == SQLITE_ROW) {
      // The order matters: column_text converts the value to text, and column_bytes then gives the
      // length of that text. Building the string from the length keeps embedded NUL bytes. A
      // stored integer 3 comes out as "3", a stored real 779 as "779.0".
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out = p ? std::string(p, sqlite3_column_bytes(st, 0)) : "<null>";
    }
    sqlite3_finalize(st);
    return out;
  }
  // Reads a value only if SQLite stored it as a real. A missing row or another storage class gives
  // -12345.0, which no test expects, so a float saved as an integer or as text shows up as a
  // mismatch.
  double real(const std::string& sql, const std::string& key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    // The type is asked before column_double, because a conversion would hide how the value was
    // stored.
    double d = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_FLOAT
                   ? sqlite3_column_double(st, 0)
                   : -12345.0;
    sqlite3_finalize(st);
    return d;
  }
};

// Gives every test an empty folder of its own, so files, side files and moved copies from one test
// cannot be counted by another.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "herorun-settings-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, so it needs the string's
    // writable buffer; tmpl holds the final name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The error_code overloads report failure through ec instead of throwing, so trouble during
    // cleanup does not fail a test that has passed.
    std::error_code ec;
    // Folders get their write permission back first: entries inside a folder left at 0555, as the
    // read-only test does, could not be deleted otherwise.
    for (auto& e : fs::recursive_directory_iterator(dir_, ec))
      if (e.is_directory(ec)) chmod(e.path().c_str(), 0755);
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name = "settings.db") const { return dir_ + "/" + name; }
  std::string subdir(const std::string& name) const {
    fs::create_directories(dir_ + "/" + name);
    return dir_ + "/" + name;
  }
  // Files in `dir` whose names start with `prefix`, side files left out.
  static std::vector<std::string> movedFiles(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
      std::string name = e.path().filename().string();
      // A moved database may bring its -wal and -shm along. Leaving those out makes the result one
      // entry per damaged database, which the size checks rely on.
      bool side = name.size() > 4 && (name.ends_with("-wal") || name.ends_with("-shm"));
      if (name.rfind(prefix, 0) == 0 && !side) out.push_back(e.path().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to give the same result each
    // time.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Path of this test's folder without a trailing slash; file() and subdir() add the separator.
  std::string dir_;
};

TEST_F(SettingsStoreTest, EveryTypeRoundTripsExactlyAcrossReopen) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<std::string, int>> ints = {{"i.zero", 0},
                                                         {"i.minus", -1},
                                                         {"i.min", std::numeric_limits<int>::min()},
                                                         {"i.max", std::numeric_limits<int>::max()},
                                                         {"i.score", 123456}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"f.tenth", 0.1f},
      {"f.negzero", -0.0f},
      {"f.whole", 3.0f},  // must not come back as an int
      {"f.third", 1.0f / 3.0f},
      {"f.inf", inf},
      {"f.ninf", -inf},
      {"f.tiny", std::numeric_limits<float>::denorm_min()},
      {"f.max", std::numeric_limits<float>::max()},
      {"f.nan", std::numeric_limits<float>::quiet_NaN()}};
  // The text with a NUL is built with an explicit length of 3, since a plain literal would end at
  // "a". The quotes entry would break any SQL put together by pasting values into it.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"s.empty", ""},
      {"s.word", "hello"},
      {"s.unicode", "Héros — 日本語 🎮"},
      {"s.nul", std::string("a\0b", 3)},
      {"s.quotes", "it's \"fine\"\n\t'); DROP TABLE settings;--"},
      {"s.long", std::string(100000, 'x')}};

  {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    for (auto& [k, v] : ints) s.setInt(k, v);
    for (auto& [k, v] : floats) s.setFloat(k, v);
    for (auto& [k, v] : texts) s.setString(k, v);
  }
  SettingsStore s;
  // Starts as something other than empty to show that a successful open clears the string rather
  // than leaving it alone.
  std::string problem = "untouched";
  ASSERT_TRUE(s.open(file(), &problem));
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(s.problems().empty());
  EXPECT_EQ(s.all().size(), ints.size() + floats.size() + texts.size());
  // The default of 77 is not among the saved values, so a lost key cannot pass as a saved 0.
  for (auto& [k, v] : ints) EXPECT_EQ(s.getInt(k, 77), v) << k;
  for (auto& [k, v] : floats) {
    ASSERT_TRUE(s.hasKey(k)) << k;
    EXPECT_EQ(s.all().at(k).type, Type::Float) << k;
    // NaN is not equal to itself, so for it only being NaN is checked. The other floats are
    // compared by bits, which also catches a -0.0f that returns as 0.0f.
    if (std::isnan(v))
      EXPECT_TRUE(std::isnan(s.getFloat(k))) << k;
    else
      EXPECT_EQ(bitsOf(s.getFloat(k, 77)), bitsOf(v)) << k;
  }
  for (auto& [k, v] : texts) EXPECT_EQ(s.getString(k, "default"), v) << k;
}

TEST_F(SettingsStoreTest, WritingAnotherTypeReplacesTheValue) {
  using Setter = std::function<void(SettingsStore&, const std::string&)>;
  const std::vector<std::pair<Type, Setter>> setters = {
      {Type::Int, [](SettingsStore& s, const std::string& k) { s.setInt(k, 42); }},
      {Type::Float, [](SettingsStore& s, const std::string& k) { s.setFloat(k, 0.25f); }},
      {Type::Text, [](SettingsStore& s, const std::string& k) { s.setString(k, "abc"); }}};
  std::vector<std::tuple<std::string, Type, Type>> cases;
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    // Three types against each other without the equal pairs give six keys, such as one first
    // written as an int and then as a float.
    for (auto& [from, setFrom] : setters)
      for (auto& [to, setTo] : setters) {
        if (from == to) continue;
        std::string key =
            std::string(SettingsStore::typeName(from)) + "->" + SettingsStore::typeName(to);
        setFrom(s, key);
        setTo(s, key);
        cases.emplace_back(key, from, to);
      }
  }
  SettingsStore s;
  ASSERT_TRUE(s.open(file()));
  RawDb raw(file());
  for (auto& [key, from, to] : cases) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(s.hasKey(key));
    EXPECT_EQ(s.all().at(key).type, to);
    // Each getter is asked with a default that no setter writes. For a key that ended as a float,
    // getInt gives -7, getFloat 0.25 and getString "dflt": exactly one getter may find the value.
    EXPECT_EQ(s.getInt(key, -7), to == Type::Int ? 42 : -7);
    EXPECT_EQ(s.getFloat(key, -7.5f), to == Type::Float ? 0.25f : -7.5f);
    EXPECT_EQ(s.getString(key, "dflt"), to == Type::Text ? "abc" : "dflt");
    // One row per key shows that the new type took over the old row instead of being added beside
    // it. The type column holds the same word that typeName() returns.
    EXPECT_EQ(raw.text("SELECT count(*) FROM settings WHERE key = ?", key), "1");
    EXPECT_EQ(raw.text("SELECT type FROM settings WHERE key = ?", key),
              SettingsStore::typeName(to));
  }
}

TEST_F(SettingsStoreTest, AbsentKeysAndWrongTypesReadAsTheDefault) {
  SettingsStore s;
  ASSERT_TRUE(s.open(file()));
  EXPECT_FALSE(s.hasKey("missing"));
  EXPECT_EQ(s.getInt("missing"), 0);
  EXPECT_EQ(s.getFloat("missing"), 0.0f);
  EXPECT_EQ(s.getString("missing"), "");
  EXPECT_EQ(s.getInt("missing", 9), 9);
  EXPECT_EQ(s.getString("missing", "fallback"), "fallback");

  s.setInt("lives", 3);
  s.setString("name", "Ada");
  // There is no conversion between types: the int 3 read as a float gives the default 0.0f, not
  // 3.0f.
  EXPECT_EQ(s.getFloat("lives"), 0.0f);
  EXPECT_EQ(s.getString("lives"), "");
  EXPECT_EQ(s.getInt("name"), 0);
  EXPECT_EQ(s.getFloat("name", 1.5f), 1.5f);
  EXPECT_FALSE(s.hasKey("Lives"));  // keys are case-sensitive
  // Asked a second time because the reads above must not have created the key.
  EXPECT_FALSE(s.hasKey("missing"));
}

TEST_F(SettingsStoreTest, KeysWithQuotesSqlAndUnicodeAreJustKeys) {
  // The keys include near twins that a careless store would merge. The two that start with "nul"
  // differ only after the NUL byte, so cutting keys there would leave 16 entries instead of 17;
  // ignoring case would merge the three spellings of volume.
  const std::vector<std::string> keys = {"",
                                         "'",
                                         "\"",
                                         "''",
                                         "'); DROP TABLE settings;--",
                                         "x'); DROP TABLE x;--",
                                         "?1",
                                         ":key",
                                         "%s%n",
                                         "volume",
                                         "Volume",
                                         "VOLUME",
                                         "日本語のキー",
                                         "🎮 pad",
                                         std::string("nul\0inside", 10),
                                         std::string("nul\0other", 9),
                                         std::string(5000, 'k')};
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    // Values start at 100 and differ per key, so neither the default 0 nor a neighbour's value can
    // pass for the right one.
    for (size_t i = 0; i < keys.size(); ++i) s.setInt(keys[i], static_cast<int>(i) + 100);
  }
  SettingsStore s;
  ASSERT_TRUE(s.open(file()));
  EXPECT_TRUE(s.problems().empty());
  EXPECT_EQ(s.all().size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(s.getInt(keys[i]), static_cast<int>(i) + 100) << "key #" << i;
  RawDb raw(file());
  EXPECT_EQ(raw.text("SELECT count(*) FROM settings"), std::to_string(keys.size()));
}

TEST_F(SettingsStoreTest, EachWriteIsOnDiskWhenTheCallReturns) {
  SettingsStore s;
  ASSERT_TRUE(s.open(file()));
  const char* valueOf = "SELECT value FROM settings WHERE key = ?";

  s.setInt("lives", 3);
  // Each temporary RawDb opens after the write and closes at the end of the statement, so it can
  // only see what has been committed by then.
  EXPECT_EQ(RawDb(file()).text(valueOf, "lives"), "3");
  s.setFloat("volume", 0.1f);
  // Widening a float to double is exact, so the stored real must equal the widened 0.1f, which is
  // slightly different from the double 0.1.
  EXPECT_EQ(RawDb(file()).real(valueOf, "volume"), static_cast<double>(0.1f));
  s.setString("name", "Ada");
  EXPECT_EQ(RawDb(file()).text(valueOf, "name"), "Ada");
  s.setInt("lives", 2);
  EXPECT_EQ(RawDb(file()).text(valueOf, "lives"), "2");
  EXPECT_EQ(RawDb(file()).text("PRAGMA journal_mode"), "wal");

  // A crash now: only what is already in the file and its WAL survives.
  std::string copy = file("crashed.db");
  // The store is still open, so recent commits may sit in the WAL and not yet in the main file;
  // both are needed for a complete copy. The -shm file is left behind because SQLite rebuilds that
  // index from the WAL.
  fs::copy_file(file(), copy);
  fs::copy_file(file() + "-wal", copy + "-wal");
  SettingsStore after;
  ASSERT_TRUE(after.open(copy));
  EXPECT_TRUE(after.problems().empty());
  EXPECT_EQ(after.getInt("lives"), 2);
  EXPECT_EQ(bitsOf(after.getFloat("volume")), bitsOf(0.1f));
  EXPECT_EQ(after.getString("name"), "Ada");

  // Reads come from the copy in memory, not from the file.
  RawDb(file()).exec("UPDATE settings SET value = 99 WHERE key = 'lives'");
  // The file now says 99 and the store still answers 2: changes by another connection do not reach
  // an open store.
  EXPECT_EQ(s.getInt("lives"), 2);
}

TEST_F(SettingsStoreTest, AGroupReachesTheFileInOneCommitAtItsOuterEnd) {
  SettingsStore s;
  ASSERT_TRUE(s.open(file()));
  s.setInt("runs", 1);
  const char* valueOf = "SELECT value FROM settings WHERE key = ?";
  // SQLite changes this number for a connection when some other connection commits. Values are
  // comparable only within one connection, which is why `other` stays open for the whole test.
  const char* version = "PRAGMA data_version";
  RawDb other(file());
  const std::string v0 = other.text(version);
  int writes = 0;
  // Counts rows on their way to the file. The group makes four set calls on three keys, as runs is
  // set to 2 and then 3, so the count is 0 inside the group and 3 after it.
  s.beforeWrite = [&](const std::string&, const SettingsStore::Value&) { ++writes; };
  {
    SettingsStore::Group run(s);
    s.setInt("runs", 2);
    s.setFloat("gold", 12.5f);
    {
      SettingsStore::Group inner(s);  // nested: ends nothing
      s.setString("title", "First boss");
    }
    s.setInt("runs", 3);             // the latest value of a key is the one saved
    EXPECT_EQ(s.getInt("runs"), 3);  // reads see it at once
    EXPECT_EQ(s.pendingCount(), 3u);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(other.text(valueOf, "runs"), "1");
    EXPECT_EQ(other.text(valueOf, "title"), "<none>");
    // An unchanged number shows that nothing at all was committed yet, even though the inner group
    // has already ended.
    EXPECT_EQ(other.text(version), v0);
  }
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_EQ(other.text(valueOf, "runs"), "3");
  EXPECT_EQ(other.real(valueOf, "gold"), 12.5);
  EXPECT_EQ(other.text(valueOf, "title"), "First boss");
  // Outside a group each write is on disk when the call returns again.
  s.setInt("runs", 4);
  EXPECT_EQ(other.text(valueOf, "runs"), "4");
  // A group that wrote nothing commits nothing.
  const std::string v1 = other.text(version);
  { SettingsStore::Group idle(s); }
  EXPECT_EQ(other.text(version), v1);
}

TEST_F(SettingsStoreTest, AnEmptyFileIsTakenAsNewSettings) {
  // SQLite accepts a file of zero bytes as an empty database, so it must be used in place and not
  // moved away as damaged.
  writeFile(file(), "");
  SettingsStore s;
  std::string problem;
  ASSERT_TRUE(s.open(file(), &problem));
  EXPECT_EQ(problem, "");
  s.setInt("lives", 3);
  SettingsStore again;
  ASSERT_TRUE(again.open(file()));
  EXPECT_EQ(again.getInt("lives"), 3);
  // The prefix has no trailing dash here, so it would catch a moved file whatever follows the
  // word.
  EXPECT_TRUE(movedFiles(dir_, "settings.db.damaged").empty());
}

// Each maker leaves something at `path` that is not a settings file we can trust.
using Damage = std::function<void(const std::string& path)>;

// Returns the bytes of a healthy settings file. The inner scope closes the store before the read,
// as SQLite normally folds the WAL into the main file when the last connection closes. 300 values
// of 200 bytes make 60000 bytes, enough for well over ten pages of 4096, so the callers have
// something to cut or overwrite.
std::string realDatabase(const std::string& path) {
  {
    SettingsStore s;
    s.open(path);
    for (int i = 0; i < 300; ++i) s.setString("key" + std::to_string(i), std::string(200, 'v'));
  }
  return readFile(path);
}

// The connection closes on return, so the caller finds a finished file.
void rawFile(const std::string& path, const std::string& sql) {
  RawDb db(path);
  db.exec(sql);
}

TEST_F(SettingsStoreTest, DamagedFileIsKeptAsideAndFreshSettingsStart) {
  // The cases go from files that are not SQLite at all, through broken pages, to sound databases
  // whose table or rows do not fit. All must end the same way: the old file moved aside and an
  // empty store that saves.
  const std::vector<std::pair<std::string, Damage>> cases = {
      {"random bytes", [](const std::string& p) { writeFile(p, randomBytes(8192, 7)); }},
      {"text file", [](const std::string& p) { writeFile(p, "volume = 0.8\nmusic = on\n"); }},
      {"truncated database",
       [](const std::string& p) {
         std::string db = realDatabase(p);
         writeFile(p, db.substr(0, db.size() / 2));
       }},
      {"cut inside the first page",
       [](const std::string& p) { writeFile(p, realDatabase(p).substr(0, 1000)); }},
      {"scribbled page",
       [](const std::string& p) {
         std::string db = realDatabase(p);
         std::string junk(64, '\xff');
         // Overwrites 64 bytes at offset 8192, where the third page begins if pages are 4096
         // bytes. The junk replaces the same number of bytes, so the file keeps its length and
         // only its content is wrong.
         db.replace(2 * 4096, junk.size(), junk);
         writeFile(p, db);
       }},
      {"another program's database",
       [](const std::string& p) {
         rawFile(p, "CREATE TABLE scores(name, points); INSERT INTO scores VALUES('a', 1);");
       }},
      {"settings table of another layout",
       [](const std::string& p) {
         rawFile(p, "CREATE TABLE settings(name TEXT, val); INSERT INTO settings VALUES('a', 1);");
       }},
      {"settings table without a unique key",
       [](const std::string& p) {
         rawFile(p,
                 "CREATE TABLE settings(key TEXT, type TEXT, value);"
                 "INSERT INTO settings VALUES('a', 'int', 1);");
       }},
      {"row of a type that is no word",
       [](const std::string& p) {
         // The word 'Bool!' makes the file count as damaged, whereas the unknown but plain word
         // 'blob' in the newer-build test is accepted and kept.
         rawFile(p,
                 "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value);"
                 "INSERT INTO settings VALUES('music', 'Bool!', 1);");
       }},
      {"int row holding text",
       [](const std::string& p) {
         rawFile(p,
                 "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value);"
                 "INSERT INTO settings VALUES('lives', 'int', 'three');");
       }},
      {"row whose key and type hold line breaks and control characters",
       [](const std::string& p) {
         // char(10) and char(13) are line breaks, and char(27) followed by [2J clears a terminal.
         // Such text in a row must not reach the one-line report unaltered.
         rawFile(p,
                 "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value);"
                 "INSERT INTO settings VALUES('a' || char(10) || 'b' || char(27) || '[2J', "
                 "'x' || char(13) || char(10) || 'y', 1);");
       }},
  };
  for (auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    std::string dir = subdir(name);
    std::string path = dir + "/settings.db";
    damage(path);
    // Read before the store opens the path, because opening moves the file away.
    std::string original = readFile(path);
    {
      SettingsStore s;
      std::string problem;
      EXPECT_TRUE(s.open(path, &problem));
      EXPECT_TRUE(s.persistent());
      ASSERT_EQ(s.problems().size(), 1u);
      EXPECT_EQ(problem, s.problems()[0]);
      // The parameter is an unsigned char on purpose: where char is signed, the bytes of a
      // non-ASCII letter would be negative and count as below 0x20.
      EXPECT_TRUE(std::none_of(problem.begin(), problem.end(), [](unsigned char c) {
        return c < 0x20 || c == 0x7f;
      })) << problem;
      EXPECT_NE(problem.find(path + " could not be read"), std::string::npos) << problem;
      EXPECT_NE(problem.find("started with fresh settings"), std::string::npos) << problem;
      EXPECT_TRUE(s.all().empty());

      auto moved = movedFiles(dir, "settings.db.damaged-");
      ASSERT_EQ(moved.size(), 1u);
      EXPECT_NE(problem.find("kept it as " + moved[0]), std::string::npos) << problem;
      // Compared with == inside EXPECT_TRUE so that a failure prints this short message and not
      // kilobytes of binary data.
      EXPECT_TRUE(readFile(moved[0]) == original) << "moved copy differs from the original";
      s.setInt("after", 5);
    }
    SettingsStore again;
    ASSERT_TRUE(again.open(path));
    // The [0] is evaluated only when the check fails, and then there is an entry to show.
    EXPECT_TRUE(again.problems().empty()) << again.problems()[0];
    EXPECT_EQ(again.all().size(), 1u);
    EXPECT_EQ(again.getInt("after"), 5);
  }
}

// A file a newer build wrote: rows of a type this build does not know and a column it does not
// know stay as they are, everything it does know is read and saved, and it says so once.
TEST_F(SettingsStoreTest, ANewerBuildsFileIsReadAsFarAsItIsUnderstoodAndKept) {
  struct Case {
    const char* name;
    const char* sql;
    const char* says;  // part of the one line said
  } cases[] = {
      {"a row of a newer type",
       "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) "
       "WITHOUT ROWID;"
       "INSERT INTO settings VALUES('gold', 'float', 777.0), ('skin', 'blob', x'00ff'),"
       "('name', 'text', 'Ada');",
       "of a kind this build does not know"},
      {"a table with a newer NOT NULL column",
       "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value, "
       "synced INTEGER NOT NULL) WITHOUT ROWID;"
       "INSERT INTO settings VALUES('gold', 'float', 777.0, 1), ('name', 'text', 'Ada', 0);",
       "takes no new settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = subdir(c.name);
    const std::string path = dir + "/settings.db";
    rawFile(path, c.sql);
    {
      SettingsStore s;
      std::string problem;
      ASSERT_TRUE(s.open(path, &problem)) << problem;
      EXPECT_TRUE(movedFiles(dir, "settings.db.damaged-").empty()) << "nothing set aside";
      EXPECT_EQ(s.getFloat("gold"), 777.0f);
      EXPECT_EQ(s.getString("name"), "Ada");
      s.setFloat("gold", 778);
      s.setInt("best", 42);  // a new row
      s.setString("skin", "red");
      s.setFloat("gold", 779);
      EXPECT_EQ(s.getFloat("gold"), 779.0f);
      // Setting skin over the row of unknown type may add a line of its own saying that skin is
      // kept. Those lines are taken off, and exactly one other line must remain, however many
      // writes followed.
      ASSERT_EQ(s.problems().size() - std::count_if(s.problems().begin(), s.problems().end(),
                                                    [](const std::string& l) {
                                                      return l.find("skin is kept") !=
                                                             std::string::npos;
                                                    }),
                1u)
          << ::testing::PrintToString(s.problems());
      EXPECT_NE(s.problems()[0].find(c.says), std::string::npos) << s.problems()[0];
    }
    EXPECT_TRUE(movedFiles(dir, "settings.db.damaged-").empty());
    RawDb db(path);
    // The ".0" shows that gold is still stored as a real; an integer would read "779".
    EXPECT_EQ(db.text("SELECT value FROM settings WHERE key = 'gold'"), "779.0");
    EXPECT_EQ(db.text("SELECT value FROM settings WHERE key = 'name'"), "Ada");
    if (std::string(c.name) == "a row of a newer type") {
      EXPECT_EQ(db.text("SELECT type || ':' || hex(value) FROM settings WHERE key = 'skin'"),
                "blob:00FF")
          << "the newer build's row is as it was";
      EXPECT_EQ(db.text("SELECT value FROM settings WHERE key = 'best'"), "42");
    } else {
      // Saving gold must change only its value: the 1 in the column this build does not know is
      // still there, so the row was not rebuilt without it.
      EXPECT_EQ(db.text("SELECT synced FROM settings WHERE key = 'gold'"), "1");
      // A new row would need a value for synced, which is NOT NULL without a default. So best
      // stays in memory and no row appears, while existing rows can still be updated.
      EXPECT_EQ(db.text("SELECT count(*) FROM settings WHERE key = 'best'"), "0");
    }
  }
}

TEST_F(SettingsStoreTest, SideFilesOfADamagedFileTravelWithIt) {
  const std::string wal = randomBytes(5000, 11);
  writeFile(file(), randomBytes(8192, 3));
  // A WAL belongs to the database it was written for. Left behind, it would lie beside the fresh
  // file under the name SQLite looks for, so it has to move with the old one.
  writeFile(file() + "-wal", wal);
  writeFile(file() + "-shm", randomBytes(32768, 5));
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    ASSERT_EQ(s.problems().size(), 1u);
    auto moved = movedFiles(dir_, "settings.db.damaged-");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(readFile(moved[0] + "-wal") == wal) << "WAL did not travel with the copy";
    s.setString("name", "Ada");
  }
  SettingsStore again;
  ASSERT_TRUE(again.open(file()));
  EXPECT_TRUE(again.problems().empty());
  // Only the value written after the move may be here; nothing from the old files may leak into
  // the fresh ones.
  EXPECT_EQ(again.all().size(), 1u);
  EXPECT_EQ(again.getString("name"), "Ada");
}

TEST_F(SettingsStoreTest, DamageTwiceKeepsBothCopies) {
  const std::string first = randomBytes(4096, 1), second = "not a database either";
  writeFile(file(), first);
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
  }
  writeFile(file(), second);  // very likely within the same second as the first
  {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    EXPECT_EQ(s.problems().size(), 1u);
  }
  auto moved = movedFiles(dir_, "settings.db.damaged-");
  ASSERT_EQ(moved.size(), 2u);
  // Sorted names need not tell which file was damaged first, so each content is searched for in
  // both copies.
  std::vector<std::string> contents = {readFile(moved[0]), readFile(moved[1])};
  EXPECT_NE(std::find(contents.begin(), contents.end(), first), contents.end());
  EXPECT_NE(std::find(contents.begin(), contents.end(), second), contents.end());
}

// Whatever was wrong with the place, the store must keep working from memory.
void expectWorksInMemory(SettingsStore& s) {
  // Counted beforehand because a store that could not open its file already holds one line. The 60
  // writes below must add none.
  size_t lines = s.problems().size();
  for (int i = 0; i < 20; ++i) {
    s.setInt("lives", i);
    s.setFloat("volume", i * 0.1f);
    s.setString("name", std::string("n").append(std::to_string(i)));
  }
  EXPECT_EQ(s.problems().size(), lines);  // no line per write
  EXPECT_EQ(s.getInt("lives"), 19);
  // The same expression as in the last round, so the floats are equal without a tolerance.
  EXPECT_EQ(s.getFloat("volume"), 19 * 0.1f);
  EXPECT_EQ(s.getString("name"), "n19");
  // Holds only if the store was empty on entry; callers must not set other keys first.
  EXPECT_EQ(s.all().size(), 3u);
}

TEST_F(SettingsStoreTest, UnusablePlaceRunsOnMemoryWithOneLine) {
  writeFile(file("plain"), "I am a file, not a folder");
  subdir("folder");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"parent is a regular file", file("plain") + "/settings.db"},
      {"missing folder", file("no/such/folder") + "/settings.db"},
      {"path is a folder", file("folder")},
      {"no path at all", ""}};
  for (auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    SettingsStore s;
    std::string problem;
    EXPECT_FALSE(s.open(path, &problem));
    EXPECT_FALSE(s.persistent());
    ASSERT_EQ(s.problems().size(), 1u);
    EXPECT_EQ(problem, s.problems()[0]);
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    // rfind with position 0 matches only at the start, so this asks whether the line begins with
    // these words.
    EXPECT_EQ(problem.rfind("settings: cannot save", 0), 0u) << problem;
    EXPECT_NE(problem.find(path + " ("), std::string::npos) << problem;
    expectWorksInMemory(s);
  }
  // The store must leave the place as it found it: the folder is not renamed as a damaged file,
  // the missing parents are not created and the regular file keeps its content.
  EXPECT_TRUE(fs::is_directory(file("folder")));  // never taken for a damaged file
  EXPECT_FALSE(fs::exists(file("no")));
  EXPECT_EQ(readFile(file("plain")), "I am a file, not a folder");
}

TEST_F(SettingsStoreTest, ReadOnlyFolderRunsOnMemoryWithOneLine) {
  std::string dir = subdir("locked");
  // 0555 takes away write permission, so neither the database nor its side files can be created
  // there. TearDown restores it.
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  // As root the folder stays writable, and then the file simply works.
  bool writable = access(dir.c_str(), W_OK) == 0;
  SettingsStore s;
  std::string problem;
  // Both outcomes are covered: open succeeds without a line where the folder is still writable,
  // and otherwise fails with exactly one.
  EXPECT_EQ(s.open(dir + "/settings.db", &problem), writable);
  EXPECT_EQ(s.problems().size(), writable ? 0u : 1u) << problem;
  expectWorksInMemory(s);
}

// A reader may keep what it worked out from the values for as long as the revision stays: it
// must move with every change a read could see, and never come back to one seen before.
TEST_F(SettingsStoreTest, TheRevisionMovesWithEveryChangeAReadCouldSee) {
  SettingsStore s;
  ASSERT_TRUE(s.open(file()));
  struct Step {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  // The steps depend on their order, since each starts from the state the last one left. "The same
  // value again" moves nothing only because best is already 5, and the first setFloat changes the
  // type while the figure stays 6.
  const std::vector<Step> steps = {
      {"a new key", [&] { s.setInt("best", 5); }, true},
      {"the same value again", [&] { s.setInt("best", 5); }, false},
      {"another value", [&] { s.setInt("best", 6); }, true},
      {"another type, same figure", [&] { s.setFloat("best", 6); }, true},
      {"a float of other bits", [&] { s.setFloat("best", -0.0f); }, true},
      {"text", [&] { s.setString("name", "Ada"); }, true},
      {"the same text", [&] { s.setString("name", "Ada"); }, false},
      {"inside a group",
       [&] {
         SettingsStore::Group g(s);
         s.setInt("gold", 1);
       },
       true},
      {"opened again", [&] { ASSERT_TRUE(s.open(file())); }, true},
      {"in memory", [&] { s.openInMemory(); }, true},
  };
  // Holds every revision seen so far, the starting one included. Comparing with all of them, not
  // just the last, catches a counter that starts over when the store is opened again or switched
  // to memory.
  std::vector<uint64_t> seen{s.revision()};
  for (const Step& st : steps) {
    const uint64_t before = s.revision();
    st.act();
    if (st.moves) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), s.revision()), 0) << st.what;
      seen.push_back(s.revision());
    } else {
      EXPECT_EQ(s.revision(), before) << st.what;
    }
  }
  // Another store's values are other values.
  SettingsStore other;
  other.openInMemory();
  // A reader that remembers only a revision must not mistake one store for another, so revisions
  // may not repeat across stores either.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), other.revision()), 0);
}

TEST_F(SettingsStoreTest, InMemoryStoreNeverWrites) {
  SettingsStore s;
  s.openInMemory();
  EXPECT_FALSE(s.persistent());
  expectWorksInMemory(s);
  EXPECT_TRUE(s.problems().empty());
  // The fixture's folder is empty at the start, so any database or side file created in it would
  // show here.
  EXPECT_TRUE(fs::is_empty(dir_));
}

// In a child process: a file size limit of 0 makes every write() to the file fail, the way a
// full disk does. Reports failures on stderr and through the exit code.
[[noreturn]] void fullDiskChild(const std::string& path) {
  // A gtest check failing in the child would not count in the parent's results, so this one prints
  // the reason and ends the process with code 1. _Exit runs no destructors or exit handlers.
  auto check = [](bool ok, const std::string& what) {
    if (!ok) {
      std::fprintf(stderr, "FAILED: %s\n", what.c_str());
      std::_Exit(1);
    }
  };
  {
    SettingsStore s;
    check(s.open(path), "open");
    s.setInt("before", 1);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // write() returns an error instead, and the store can handle it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    // Only the soft limit goes to 0. An ordinary process may raise it again up to the hard limit,
    // but could not undo a lowered hard limit.
    none.rlim_cur = 0;
    check(setrlimit(RLIMIT_FSIZE, &none) == 0, "setrlimit");
    // Twenty floats and one text make 21 failed writes on two keys, and the store must report them
    // with a single line.
    for (int i = 1; i <= 20; ++i) s.setFloat("volume", i * 0.05f);
    s.setString("name", "Ada");
    check(s.problems().size() == 1,
          "one line for 21 failed writes, got " + std::to_string(s.problems().size()));
    check(s.problems()[0].find("saving to " + path + " failed") != std::string::npos,
          s.problems()[0]);
    check(s.getFloat("volume") == 20 * 0.05f && s.getString("name") == "Ada",
          "memory keeps the new values");
    check(setrlimit(RLIMIT_FSIZE, &old) == 0, "restore limit");
    // This one write must also carry volume and name, which so far exist only in memory. Neither
    // is set again before the file is reopened below.
    s.setInt("after", 2);  // writing works again: what was held back goes with it
    check(s.problems().size() == 1, "no new line once writing works");
  }
  SettingsStore again;
  check(again.open(path) && again.problems().empty(), "reopen");
  check(again.getInt("before") == 1 && again.getInt("after") == 2, "ints saved");
  check(again.getFloat("volume") == 20 * 0.05f, "held back float saved");
  check(again.getString("name") == "Ada", "held back text saved");
  std::fprintf(stderr, "child ok\n");
  std::_Exit(0);
}

TEST_F(SettingsStoreTest, FullDiskIsReportedOnceAndSavedLater) {
  // In this style gtest starts the test program again for the child instead of only forking. The
  // ignored signal and the file size limit stay in that child and do not affect other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Needs both exit code 0 and "child ok" on stderr, which is printed only after the last check
  // has passed.
  EXPECT_EXIT(fullDiskChild(file()), ::testing::ExitedWithCode(0), "child ok");
}

}  // namespace
