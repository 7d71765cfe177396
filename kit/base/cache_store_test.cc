#include "base/cache_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit_support.h"

namespace nolpkit {
namespace {

namespace fs = std::filesystem;

// The entries of folder (the store names them by their key's digest, after "e-").
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("e-", 0) == 0) found.push_back(e.path());
  return found;
}

TEST(CacheStoreTest, KeepsWhatIsPutForItsKeyAlone) {
  kittest::TempFolder temp;
  const fs::path folder = temp.path() / "made/below/nolpkit";
  CacheStore store;
  std::string why;
  ASSERT_TRUE(store.Open(folder, 1 << 20, &why)) << why;
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);
  const std::string body("one\0two\n", 8);
  ASSERT_TRUE(store.Put("key one", body));
  std::string got;
  EXPECT_TRUE(store.Get("key one", 100, &got));
  EXPECT_EQ(got, body);
  EXPECT_FALSE(store.Get("key two", 100, &got));
  EXPECT_FALSE(store.Get("key one", 7, &got)) << "a body larger than asked is not read";
  // Another kit opening the same folder finds it; a Put of the key replaces it.
  CacheStore other;
  ASSERT_TRUE(other.Open(folder, 1 << 20, &why)) << why;
  EXPECT_TRUE(other.Get("key one", 100, &got));
  ASSERT_TRUE(other.Put("key one", "again"));
  EXPECT_TRUE(store.Get("key one", 100, &got));
  EXPECT_EQ(got, "again");
  ASSERT_EQ(Entries(folder).size(), 1u);
  EXPECT_EQ(fs::status(Entries(folder)[0]).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// Whatever stands at an entry's place but the entry itself is a miss, and the next Put
// replaces it where it can (a file, a link: never followed).
TEST(CacheStoreTest, DamagedOrForeignEntryIsNeverTrusted) {
  struct Damage {
    const char* what;
    std::function<void(const fs::path& entry, const fs::path& folder)> make;
    bool replaced;
  };
  const std::vector<Damage> damages = {
      {"cut short", [](const fs::path& e, const fs::path&) { fs::resize_file(e, 60); }, true},
      {"empty", [](const fs::path& e, const fs::path&) { fs::resize_file(e, 0); }, true},
      {"a byte of the body changed",
       [](const fs::path& e, const fs::path&) {
         std::string bytes = kittest::ReadWhole(e);
         bytes.back() ^= 1;
         kittest::WriteWhole(e, bytes);
       },
       true},
      {"a byte more",
       [](const fs::path& e, const fs::path&) {
         kittest::WriteWhole(e, kittest::ReadWhole(e) + "x");
       },
       true},
      {"another header",
       [](const fs::path& e, const fs::path&) {
         std::string bytes = kittest::ReadWhole(e);
         bytes[0] = 'N';
         kittest::WriteWhole(e, bytes);
       },
       true},
      {"another key's entry under its name",
       [](const fs::path& e, const fs::path& folder) {
         CacheStore s;
         std::string why;
         ASSERT_TRUE(s.Open(folder, 1 << 20, &why));
         ASSERT_TRUE(s.Put("a foreign key", "the body"));
         for (const fs::path& p : Entries(folder))
           if (p != e) fs::rename(p, e);
       },
       true},
      {"a link to a good entry elsewhere",
       [](const fs::path& e, const fs::path& folder) {
         fs::rename(e, folder.parent_path() / "kept");
         fs::create_symlink(folder.parent_path() / "kept", e);
       },
       true},
      {"a folder",
       [](const fs::path& e, const fs::path&) {
         fs::remove(e);
         fs::create_directory(e);
       },
       false},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    kittest::TempFolder temp;
    const fs::path folder = temp.path() / "nolpkit";
    CacheStore store;
    std::string why, got;
    ASSERT_TRUE(store.Open(folder, 1 << 20, &why)) << why;
    ASSERT_TRUE(store.Put("the key", "the body of the entry"));
    ASSERT_EQ(Entries(folder).size(), 1u);
    const fs::path entry = Entries(folder)[0];
    d.make(entry, folder);
    EXPECT_FALSE(store.Get("the key", 1 << 10, &got)) << got;
    EXPECT_EQ(store.Put("the key", "the body again"), d.replaced);
    EXPECT_EQ(store.Get("the key", 1 << 10, &got), d.replaced);
    if (d.replaced) {
      EXPECT_EQ(got, "the body again");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
    }
    if (fs::exists(folder.parent_path() / "kept")) {
      EXPECT_EQ(kittest::ReadWhole(folder.parent_path() / "kept").find("again"), std::string::npos)
          << "a link is never written through";
    }
  }
}

TEST(CacheStoreTest, RefusesAFolderOthersMayWriteOrALink) {
  kittest::TempFolder temp;
  std::string why;
  fs::create_directory(temp.path() / "open");
  fs::permissions(temp.path() / "open", fs::perms::all);
  CacheStore store;
  EXPECT_FALSE(store.Open(temp.path() / "open", 1 << 20, &why));
  EXPECT_NE(why.find("writable by others"), std::string::npos) << why;
  fs::create_directory(temp.path() / "real");
  fs::create_symlink(temp.path() / "real", temp.path() / "link");
  EXPECT_FALSE(store.Open(temp.path() / "link", 1 << 20, &why));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.Put("k", "v"));
  std::string got;
  EXPECT_FALSE(store.Get("k", 10, &got));
  EXPECT_FALSE(store.Open("relative/nolpkit", 1 << 20, &why));
}

TEST(CacheStoreTest, TrimDropsTheEntriesUsedLongestAgo) {
  kittest::TempFolder temp;
  const fs::path folder = temp.path() / "nolpkit";
  CacheStore store;
  std::string why, got;
  const std::string body(1000, 'b');
  ASSERT_TRUE(store.Open(folder, 5000, &why)) << why;
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(store.Put("key " + std::to_string(k), body));
  // Ages by hand: key 0 the oldest, key 7 the newest, but key 1 used just now. An entry
  // holds its key, by which it is found here.
  for (int k = 0; k < 8; ++k) {
    const std::string key = "key " + std::to_string(k);
    const fs::file_time_type when =
        fs::file_time_type::clock::now() - std::chrono::hours(k == 1 ? 0 : 100 - k);
    for (const fs::path& e : Entries(folder))
      if (kittest::ReadWhole(e).find(key) != std::string::npos) fs::last_write_time(e, when);
  }
  // A temporary file a killed kit left two hours ago goes; an entry of another form stays.
  kittest::WriteWhole(folder / ".partial-0123456789abcdef", "half");
  fs::last_write_time(folder / ".partial-0123456789abcdef",
                      fs::file_time_type::clock::now() - std::chrono::hours(2));
  kittest::WriteWhole(folder / "notes.txt", std::string(100000, 'n'));
  store.Trim();
  std::vector<std::string> kept;
  for (int k = 0; k < 8; ++k)
    if (store.Get("key " + std::to_string(k), 2000, &got)) kept.push_back(std::to_string(k));
  // Each entry is its body, its key and a header: four fit in 5000 bytes.
  EXPECT_EQ(kept, (std::vector<std::string>{"1", "5", "6", "7"}));
  EXPECT_FALSE(fs::exists(folder / ".partial-0123456789abcdef"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

// Kits at once: four processes put the same keys over and over, each with bodies of
// its own, while this one reads them; every read finds a whole entry of one writer, and
// no temporary file is left.
TEST(CacheStoreTest, KitsWritingAtOnceShareItSafely) {
  kittest::TempFolder temp;
  const fs::path folder = temp.path() / "nolpkit";
  std::string why;
  CacheStore reader;
  ASSERT_TRUE(reader.Open(folder, 1ull << 30, &why)) << why;
  auto bodyOf = [](int writer, int key) {
    return std::string(20000 + 1000 * key, static_cast<char>('a' + writer));
  };
  std::vector<pid_t> writers;
  for (int w = 0; w < 4; ++w) {
    pid_t child = fork();
    if (child == 0) {
      CacheStore store;
      std::string ignored;
      bool ok = store.Open(folder, 1ull << 30, &ignored);
      for (int round = 0; ok && round < 150; ++round)
        for (int key = 0; ok && key < 4; ++key)
          ok = store.Put("key " + std::to_string(key), bodyOf(w, key));
      _exit(ok ? 0 : 1);
    }
    writers.push_back(child);
  }
  // Reads for as long as any writer runs (and a while at least: a loaded machine may
  // start them late), so that the reads meet the writes.
  std::vector<int> statuses(writers.size(), -1);
  auto running = [&] {
    bool any = false;
    for (std::size_t i = 0; i < writers.size(); ++i) {
      if (statuses[i] == -1 && waitpid(writers[i], &statuses[i], WNOHANG) != writers[i])
        statuses[i] = -1;
      any = any || statuses[i] == -1;
    }
    return any;
  };
  int found = 0;
  for (int round = 0; round < 400 || running(); ++round)
    for (int key = 0; key < 4; ++key) {
      std::string got;
      if (!reader.Get("key " + std::to_string(key), 1 << 20, &got)) continue;
      ++found;
      ASSERT_FALSE(got.empty());
      const int writer = got[0] - 'a';
      ASSERT_TRUE(writer >= 0 && writer < 4);
      ASSERT_EQ(got, bodyOf(writer, key));
    }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int key = 0; key < 4; ++key) {
    std::string got;
    EXPECT_TRUE(reader.Get("key " + std::to_string(key), 1 << 20, &got));
  }
  EXPECT_GT(found, 0);
  std::size_t files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(e.path().filename().string().rfind(".partial-", 0), std::string::npos);
  }
  EXPECT_EQ(files, 4u);
}

TEST(CacheStoreTest, FolderIsXdgsOrHomes) {
  const std::string xdg = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CACHE_HOME", "/somewhere", 1);
  EXPECT_EQ(CacheFolder(), fs::path("/somewhere/nolpkit"));
  setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: as if unset
  setenv("HOME", "/home/setter", 1);
  EXPECT_EQ(CacheFolder(), fs::path("/home/setter/.cache/nolpkit"));
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(CacheFolder(), fs::path("/home/setter/.cache/nolpkit"));
  setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("NOLPKIT_CACHE_MIB", "3", 1);
  EXPECT_EQ(CacheBound(), 3u << 20);
  setenv("NOLPKIT_CACHE_MIB", "-3", 1);
  EXPECT_EQ(CacheBound(), CacheDefaultBytes);
  unsetenv("NOLPKIT_CACHE_MIB");
}

}  // namespace
}  // namespace nolpkit
