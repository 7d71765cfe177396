// nolpkit export on the real set: the package's layout, its SHA256SUMS as sha256sum
// checks them, the line-feed and the byte-exact copies, the zip's entries, the validator
// it carries compiled and run, the closing message, and the refusals that leave
// everything as it was. (Kattis' own verifier reads the packages in
// package_verify_test.cc.)
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "kit_support.h"
#include "package/package_layout.h"
#include "set/extra_tests.h"
#include "trial/sandbox.h"

namespace {

namespace fs = std::filesystem;
using Folder = kittest::TempFolder;
using kittest::ReadWhole;

// --unsafe where bubblewrap cannot start here: the kit's own solutions are run.
std::vector<std::string> SandboxOption() {
  nolpkit::SandboxOptions options;
  std::string why;
  return nolpkit::SandboxAvailable(options, &why) ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"--unsafe"};
}

std::vector<std::string> Export(const fs::path& out, std::vector<std::string> options) {
  std::vector<std::string> argv = {NOLPKIT_PATH, "export", out.string(), "-C",
                                   kittest::TestSet().string()};
  argv.insert(argv.end(), options.begin(), options.end());
  for (const std::string& o : SandboxOption()) argv.push_back(o);
  return argv;
}

std::string WithoutReturns(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Every regular file under root, as paths relative to it, sorted.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

kittest::RunResult Shell(const std::string& command, const fs::path& folder) {
  return kittest::RunShell(command, folder);
}

// The uuid that names the set: made from its 48 tests' digests alone, whatever the
// version and the supplementary tests.
std::string SetUuid() {
  std::string digests;
  for (int k = 1; k <= 48; ++k) {
    const std::string number = std::to_string(100 + k).substr(1);
    digests += nolpkit::Sha256Hex(ReadWhole(kittest::TestSet() / ("nolp.i" + number))) + " " +
               nolpkit::Sha256Hex(ReadWhole(kittest::TestSet() / ("nolp.o" + number))) + "\n";
  }
  return nolpkit::PackageUuid(digests);
}

// Compiles a package's validator and runs it on input: its exit status.
int RunValidator(const fs::path& package, const fs::path& input, const Folder& work) {
  fs::path program = work / "validator";
  if (!fs::exists(program)) {
    auto built = kittest::Run({NOLP_CXX, "-std=c++17", "-O2", "-o", program.string(),
                               (package / "input_validators/nolp/validator.cpp").string()});
    if (built.exitCode != 0) {
      ADD_FAILURE() << built.err;
      return -1;
    }
  }
  return Shell("'" + program.string() + "' < '" + input.string() + "'", ".").exitCode;
}

// One package with its zip, exported once for the tests that only read it, by an owner
// whose umask keeps everything to himself: the zip's modes must not follow it.
class ExportedPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(kittest::TestSet().empty());
    parent_ = new Folder;
    // Under umask 077, which the zip's modes do not follow.
    std::vector<std::string> argv = {"/bin/sh", "-c", "umask 077; exec \"$@\"", "sh"};
    for (const std::string& a : Export(*parent_ / "nolp", {"--zip"})) argv.push_back(a);
    run_ = new kittest::RunResult(kittest::Run(argv));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete parent_;
  }
  static fs::path Package() { return *parent_ / "nolp"; }

  static Folder* parent_;
  static kittest::RunResult* run_;
};
Folder* ExportedPackage::parent_ = nullptr;
kittest::RunResult* ExportedPackage::run_ = nullptr;

TEST_F(ExportedPackage, HoldsTheLayoutTheDataAndSumsThatCheck) {
  ASSERT_EQ(run_->exitCode, 0) << run_->out << run_->err;
  // The package and its zip, and nothing else: no half-built folder left beside them.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(parent_->path()))
    beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"nolp", "nolp.zip", "nolp.zip.sha256"}));
  const std::vector<std::string> files = FilesUnder(Package());
  for (const char* f :
       {"problem.yaml", ".timelimit", "problem_statement/problem.en.tex", "data/sample/1.in",
        "data/secret/48.desc", "input_validators/nolp/validator.cpp",
        "submissions/accepted/sort_pairs.cpp", "submissions/time_limit_exceeded/cubic_count.cpp",
        "submissions/run_time_error/small_array.cpp", "submissions/wrong_answer/odd_means_no.cpp"})
    EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
  // The supplementary tests by default, and the wrong solution that only they reject
  // is kept: every one is.
  const std::vector<nolpkit::ExtraTest> extra = nolpkit::ExtraTests(true);
  for (std::size_t i = 0; i < extra.size(); ++i)
    EXPECT_EQ(ReadWhole(Package() / ("data/secret/" + std::to_string(49 + i) + ".in")),
              extra[i].input);
  EXPECT_TRUE(fs::exists(Package() / "submissions/wrong_answer/small_radix_key.cpp"));
  EXPECT_EQ(run_->out.find("left out"), std::string::npos) << run_->out;
  EXPECT_NE(run_->out.find("export: 24 of the wrong solutions kept"), std::string::npos)
      << run_->out;
  EXPECT_NE(ReadWhole(Package() / "problem.yaml").find("\nuuid: \"" + SetUuid() + "\"\n"),
            std::string::npos);

  // Line feed line ends by default.
  for (int k = 1; k <= 48; ++k) {
    std::string number = std::to_string(100 + k).substr(1);
    fs::path data = Package() / "data/secret";
    EXPECT_EQ(ReadWhole(data / (number + ".in")),
              WithoutReturns(ReadWhole(kittest::TestSet() / ("nolp.i" + number))));
    EXPECT_EQ(ReadWhole(data / (number + ".ans")),
              WithoutReturns(ReadWhole(kittest::TestSet() / ("nolp.o" + number))));
  }
  EXPECT_EQ(
      ReadWhole(Package() / "data/secret/07.desc"),
      "test 7 of 48 (nolp.i07): T = 35 cases, n from 168 to 962 (22111 points), 28 YES, 7 NO\n");
  std::string yaml = ReadWhole(Package() / "problem.yaml");
  EXPECT_NE(yaml.find("\nproblem_format_version: legacy\n"), std::string::npos) << yaml;
  EXPECT_NE(yaml.find("\nvalidator_flags: case_sensitive\n"), std::string::npos) << yaml;
  // The time limit, and the accepted solution it comes from.
  const std::string limit = ReadWhole(Package() / ".timelimit");
  EXPECT_NE(run_->out.find("export: time limit " + limit.substr(0, limit.size() - 1) +
                           " s, from the slowest accepted run: accepted/"),
            std::string::npos)
      << run_->out;
  EXPECT_NE(run_->out.find("the license is unknown: the setter's to decide"), std::string::npos);

  std::string sums = ReadWhole(Package() / "SHA256SUMS");
  EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'),
            static_cast<std::ptrdiff_t>(files.size()) - 1);
  auto checked = Shell("sha256sum --strict -c SHA256SUMS", Package());
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  // A changed byte is what the sums are for.
  Folder copy;
  fs::copy(Package(), copy.path(), fs::copy_options::recursive);
  std::string input = ReadWhole(copy / "data/secret/12.in");
  input[100] ^= 1;
  ASSERT_TRUE(kittest::WriteWhole(copy / "data/secret/12.in", input));
  auto caught = Shell("sha256sum -c SHA256SUMS", copy.path());
  EXPECT_NE(caught.exitCode, 0);
  EXPECT_NE(caught.out.find("data/secret/12.in: FAILED"), std::string::npos) << caught.out;
}

TEST_F(ExportedPackage, ZipHoldsTheSameFilesAtItsRoot) {
  ASSERT_EQ(run_->exitCode, 0) << run_->err;
  int error = 0;
  std::unique_ptr<zip_t, int (*)(zip_t*)> archive(
      zip_open((*parent_ / "nolp.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_close);
  ASSERT_NE(archive, nullptr) << "libzip error " << error;
  std::vector<std::string> files;
  zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    std::string name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (name.back() != '/') files.push_back(name);
    // Folders drwxr-xr-x, files -rw-r--r--, as unzip restores them.
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(archive.get(), static_cast<zip_uint64_t>(i), 0,
                                               &system, &attributes),
              0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX) << name;
    EXPECT_EQ(attributes >> 16, name.back() == '/' ? 040755u : 0100644u)
        << name << std::oct << " " << (attributes >> 16);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, FilesUnder(Package()));
  // One entry read back whole: the bytes, not only the names.
  const std::string expected = ReadWhole(Package() / "data/secret/48.in");
  zip_stat_t info;
  ASSERT_EQ(zip_stat(archive.get(), "data/secret/48.in", 0, &info), 0);
  ASSERT_EQ(info.size, expected.size());
  std::string bytes(expected.size(), '\0');
  zip_file_t* file = zip_fopen(archive.get(), "data/secret/48.in", 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
  zip_fclose(file);
  EXPECT_TRUE(bytes == expected);
  // Its SHA-256 beside it, as sha256sum checks it.
  auto checked = Shell("sha256sum --strict -c nolp.zip.sha256", parent_->path());
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

// The same set exported again, elsewhere and later, under another umask: the same zip,
// byte for byte.
TEST_F(ExportedPackage, ZipIsTheSameBytesOnEveryExport) {
  ASSERT_EQ(run_->exitCode, 0) << run_->err;
  Folder again;
  std::vector<std::string> argv = {"/bin/sh", "-c", "umask 022; exec \"$@\"", "sh"};
  for (const std::string& a : Export(again / "nolp", {"--zip", "-j", "2"})) argv.push_back(a);
  auto run = kittest::Run(argv);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(ReadWhole(again / "nolp.zip") == ReadWhole(*parent_ / "nolp.zip"));
  EXPECT_EQ(ReadWhole(again / "nolp.zip.sha256"), ReadWhole(*parent_ / "nolp.zip.sha256"));
}

TEST_F(ExportedPackage, ItsValidatorCompilesAcceptsAndRejects) {
  ASSERT_EQ(run_->exitCode, 0) << run_->err;
  Folder work;
  EXPECT_EQ(RunValidator(Package(), Package() / "data/secret/01.in", work), 42);
  std::string input = ReadWhole(Package() / "data/secret/01.in");
  input.insert(input.find('\n') + 1, "0");  // a leading zero on line 2
  ASSERT_TRUE(kittest::WriteWhole(work / "corrupt.in", input));
  EXPECT_EQ(RunValidator(Package(), work / "corrupt.in", work), 43);
}

TEST(Export, CrlfCopiesByteForByteIntoAnEmptyFolderAndItsValidatorReadsThem) {
  Folder parent;
  fs::path out = parent / "nolpcrlf";
  fs::create_directory(out);  // an empty folder is taken
  // --lf, the default now, is still taken; --crlf wins over it.
  auto run = kittest::Run(Export(out, {"--crlf", "--lf", "--format", "2023-07", "--no-extra"}));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The 48 alone: a survivor of them is left out, the closing message says why, and
  // the uuid is the one of the package with the supplementary tests.
  EXPECT_FALSE(fs::exists(out / "data/secret/49.in"));
  EXPECT_FALSE(fs::exists(out / "submissions/wrong_answer/small_radix_key.cpp"));
  EXPECT_NE(run.out.find("left out wrong_answer/small_radix_key.cpp: right on every packaged "
                         "test\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("export without --no-extra to add them"), std::string::npos) << run.out;
  EXPECT_NE(ReadWhole(out / "problem.yaml").find("\nuuid: \"" + SetUuid() + "\"\n"),
            std::string::npos);
  for (int k : {1, 27, 48}) {
    std::string number = std::to_string(100 + k).substr(1);
    EXPECT_EQ(ReadWhole(out / ("data/secret/" + number + ".in")),
              ReadWhole(kittest::TestSet() / ("nolp.i" + number)));
    EXPECT_EQ(ReadWhole(out / ("data/secret/" + number + ".ans")),
              ReadWhole(kittest::TestSet() / ("nolp.o" + number)));
  }
  EXPECT_TRUE(fs::exists(out / "statement/problem.en.md"));
  EXPECT_NE(run.out.find("verifier warns about every file's line breaks"), std::string::npos)
      << run.out;
  auto checked = Shell("sha256sum --strict --quiet -c SHA256SUMS", out);
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  Folder work;
  ASSERT_TRUE(
      kittest::WriteWhole(work / "lf.in", WithoutReturns(ReadWhole(out / "data/secret/27.in"))));
  EXPECT_EQ(RunValidator(out, out / "data/secret/27.in", work), 42);
  EXPECT_EQ(RunValidator(out, work / "lf.in", work), 43);
}

TEST(Export, RefusesAndLeavesEverythingAsItWas) {
  Folder changed;
  kittest::CopySet(changed.path());
  std::string answers = ReadWhole(changed / "nolp.o05");
  answers[0] = answers[0] == 'Y' ? 'N' : 'Y';
  ASSERT_TRUE(kittest::WriteWhole(changed / "nolp.o05", answers));
  // Supplementary tests with one answer changed.
  Folder extra;
  for (const nolpkit::ExtraTest& t : nolpkit::ExtraTests(false)) {
    ASSERT_TRUE(kittest::WriteWhole(extra / t.inputName, t.input));
    ASSERT_TRUE(kittest::WriteWhole(extra / t.answerName, t.answer));
  }
  std::string extraAnswer = ReadWhole(extra / "extra.o03");
  extraAnswer[0] = extraAnswer[0] == 'Y' ? 'N' : 'Y';
  ASSERT_TRUE(kittest::WriteWhole(extra / "extra.o03", extraAnswer));

  struct Case {
    const char* what;
    std::vector<std::string> before;  // made in the parent before the run; "x/" a folder
    std::vector<std::string> options;
    std::string dir;
    int status;
    const char* says;
    const char* out = "out";
  };
  const std::vector<Case> cases = {
      {"a folder with a file in it", {"out/", "out/keep"}, {}, "", 1, "not an empty folder"},
      {"a file", {"out"}, {}, "", 1, "not an empty folder"},
      {"an existing zip", {"out.zip"}, {"--zip"}, "", 1, "out.zip: exists"},
      {"a set unlike nolpgen's", {}, {}, changed.path().string(), 1, "is not the one"},
      {"changed supplementary tests",
       {},
       {"--extra", extra.path().string()},
       "",
       1,
       "extra.o03: not the file nolpkit extra writes"},
      {"a license without its owner",
       {},
       {"--license", "cc by"},
       "",
       2,
       "needs an author, a source or a rights owner"},
      {"a license the format does not know", {}, {"--license", "gpl"}, "", 2, "--license"},
      {"a format it does not know", {}, {"--format", "legacy-icpc"}, "", 2, "--format"},
      {"no time limit", {}, {"--time-limit", "0"}, "", 2, "--time-limit"},
      {"a uuid of another form", {}, {"--uuid", "{nolp}"}, "", 2, "the uuid \"{nolp}\""},
      {"--extra and --no-extra",
       {},
       {"--extra", extra.path().string(), "--no-extra"},
       "",
       2,
       "excludes"},
      {"a folder name that is no problem id",
       {},
       {},
       "",
       2,
       "\"Nolp_1\" is no problem id",
       "Nolp_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder parent;
    for (const std::string& name : c.before) {
      if (name.back() == '/') {
        fs::create_directory(parent / name);
      } else {
        ASSERT_TRUE(kittest::WriteWhole(parent / name, "kept\n"));
      }
    }
    std::vector<std::string> argv = Export(parent / c.out, c.options);
    if (!c.dir.empty()) argv[4] = c.dir;
    auto before = FilesUnder(parent.path());
    auto run = kittest::Run(argv);
    EXPECT_EQ(run.exitCode, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(parent.path()), before);
    for (const std::string& name : c.before) {
      if (name.back() == '/') continue;
      EXPECT_EQ(ReadWhole(parent / name), "kept\n");
    }
  }
}

}  // namespace

namespace {

// What a killed export left beside OUT (its staging folder, libzip's archive under a
// name of its own) is noted by the next one, and left in place: the kit removes only
// what it made in the same run.
TEST(Export, NotesWhatAKilledExportLeftBesideOutAndKeepsIt) {
  Folder parent;
  fs::create_directory(parent / ".nolp.partial-Ab12Cd");
  ASSERT_TRUE(kittest::WriteWhole(parent / ".nolp.partial-Ab12Cd/problem.yaml", "half\n"));
  ASSERT_TRUE(kittest::WriteWhole(parent / "nolp.zip.Xy34Zw", "half"));
  ASSERT_TRUE(kittest::WriteWhole(parent / "nolp.zip.old", "mine"));  // not of that form
  auto run = kittest::Run(
      {NOLPKIT_PATH, "export", parent / "nolp", "--zip", "-C", kittest::TestSet().string()});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("export: note: beside " + (parent / "nolp") +
                         ": .nolp.partial-Ab12Cd, nolp.zip.Xy34Zw, left by an export that was "
                         "killed or is still running"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("nolp.zip.old"), std::string::npos) << run.out;
  EXPECT_EQ(ReadWhole(parent / ".nolp.partial-Ab12Cd/problem.yaml"), "half\n");
  EXPECT_EQ(ReadWhole(parent / "nolp.zip.Xy34Zw"), "half");
  EXPECT_TRUE(fs::exists(parent / "nolp/problem.yaml"));
}

// Two exports with --zip to the same OUT at once: one writes the package and its
// archive, whole; the other is refused as for a place that is taken, and removes
// nothing of the winner's.
TEST(Export, TwoAtOnceLeaveOneWholePackageAndOneRefusal) {
  Folder parent;
  const std::string command =
      "'" NOLPKIT_PATH "' export twin --zip -C '" + kittest::TestSet().string() + "'";
  auto r = kittest::RunShell("(" + command + " >a.out 2>a.err; echo $? >a.rc) & (" + command +
                                 " >b.out 2>b.err; echo $? >b.rc) & wait; cat a.rc b.rc | sort | "
                                 "tr -d '\\n'",
                             parent.path());
  EXPECT_EQ(r.out, "01") << ReadWhole(parent / "a.err") << ReadWhole(parent / "b.err");
  const std::string refused = ReadWhole(parent / "a.err") + ReadWhole(parent / "b.err");
  EXPECT_TRUE(refused.find("twin.zip: exists; nothing exported") != std::string::npos ||
              refused.find("twin: exists and is not an empty folder; nothing exported") !=
                  std::string::npos)
      << refused;
  auto sums = kittest::RunShell("sha256sum --quiet -c SHA256SUMS", parent / "twin");
  EXPECT_EQ(sums.exitCode, 0) << sums.out;
  auto listed = kittest::RunShell("unzip -tq twin.zip", parent.path());
  EXPECT_EQ(listed.exitCode, 0) << listed.out << listed.err;
  for (const auto& entry : fs::directory_iterator(parent.path()))
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << entry.path();
}

// The catalogue's runs made first under another time limit (run's, which strength
// takes), then an export in the same cache: its runs under its own limits (10 s to
// measure, then the package's) taken from those, and the package the same bytes as an
// export that reads no cache. --crlf: the set's own bytes, so that its tests are the
// runs' tests.
TEST(Export, AfterRunsUnderAnotherLimitTheSameBytesAsWithoutTheCache) {
  Folder cache, parent;
  const std::string catalogue = std::string(NOLP_SOURCE_DIR) + "/kit/trial/solutions";
  std::vector<std::string> run = {"/usr/bin/env",
                                  "XDG_CACHE_HOME=" + cache.path().string(),
                                  "NOLPKIT_SOLUTIONS=" + catalogue,
                                  NOLPKIT_PATH,
                                  "run",
                                  "-C",
                                  kittest::TestSet().string(),
                                  "--time-limit",
                                  "2"};
  std::size_t runs = 0;
  for (const char* kind : {"accepted", "wrong_answer"})
    for (const auto& e : fs::directory_iterator(catalogue + "/" + kind)) {
      run.push_back(e.path().string());
      runs += 48;
    }
  for (const std::string& o : SandboxOption()) run.push_back(o);
  const kittest::RunResult ran = kittest::Run(run);
  ASSERT_TRUE(ran.exitCode == 0 || ran.exitCode == 1) << ran.err;  // 1: a wrong one passes
  const auto entries = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(cache.path() / "nolpkit")) ++n;
    return n;
  };
  const std::size_t before = entries();
  const std::vector<std::string> options = {"--crlf", "--no-extra"};
  std::vector<std::string> cached = {run.begin(), run.begin() + 3};
  for (const std::string& a : Export(parent / "cached", options)) cached.push_back(a);
  const kittest::RunResult warm = kittest::Run(cached);
  ASSERT_EQ(warm.exitCode, 0) << warm.out << warm.err;
  // Most of its runs came from the cache (a run the load slowed past a smaller wall
  // clock is made again).
  EXPECT_LT(entries() - before, runs / 2);
  std::vector<std::string> measured = {run.begin(), run.begin() + 3};
  for (const std::string& a : Export(parent / "measured", options)) measured.push_back(a);
  measured.push_back("--no-cache");
  const kittest::RunResult cold = kittest::Run(measured);
  ASSERT_EQ(cold.exitCode, 0) << cold.out << cold.err;
  const fs::path withCache = parent / "cached", without = parent / "measured";
  const std::vector<std::string> files = FilesUnder(withCache);
  ASSERT_EQ(files, FilesUnder(without));
  for (const std::string& f : files)
    EXPECT_TRUE(ReadWhole(withCache / f) == ReadWhole(without / f)) << f;
}

}  // namespace
