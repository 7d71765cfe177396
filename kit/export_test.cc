// nolpkit export on the real set: the package's layout, its SHA256SUMS as sha256sum
// checks them, the byte-exact and the line-feed copies, the zip's entries, the validator
// it carries compiled and run, and the refusals that leave everything as it was.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;
using Folder = kittest::TempFolder;
using kittest::ReadWhole;

// The files a package holds, sorted as FilesUnder lists them.
std::vector<std::string> PackageFiles() {
  std::vector<std::string> files = {"SHA256SUMS", "input_validators/nolp/validator.cpp",
                                    "problem.yaml"};
  for (int k = 1; k <= 48; ++k) {
    std::string base = "data/secret/" + std::to_string(100 + k).substr(1);
    for (const char* ending : {".ans", ".desc", ".in"}) files.push_back(base + ending);
  }
  std::sort(files.begin(), files.end());
  return files;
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
    run_ = new kittest::RunResult(
        kittest::Run({"/bin/sh", "-c", "umask 077; exec \"$@\"", "sh", NOLPKIT_PATH, "export",
                      (*parent_ / "nolp"), "--zip", "-C", kittest::TestSet().string()}));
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
  EXPECT_NE(run_->out.find("the setter's to add: the statement"), std::string::npos) << run_->out;
  // The package and its zip, and nothing else: no half-built folder left beside them.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(parent_->path()))
    beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"nolp", "nolp.zip"}));
  EXPECT_EQ(FilesUnder(Package()), PackageFiles());

  for (int k = 1; k <= 48; ++k) {
    std::string number = std::to_string(100 + k).substr(1);
    fs::path data = Package() / "data/secret";
    EXPECT_EQ(ReadWhole(data / (number + ".in")),
              ReadWhole(kittest::TestSet() / ("nolp.i" + number)));
    EXPECT_EQ(ReadWhole(data / (number + ".ans")),
              ReadWhole(kittest::TestSet() / ("nolp.o" + number)));
  }
  EXPECT_EQ(
      ReadWhole(Package() / "data/secret/07.desc"),
      "test 7 of 48 (nolp.i07): T = 35 cases, n from 168 to 962 (22111 points), 28 YES, 7 NO\n");
  std::string yaml = ReadWhole(Package() / "problem.yaml");
  EXPECT_NE(yaml.find("\nproblem_format_version: legacy-icpc\n"), std::string::npos) << yaml;
  EXPECT_NE(yaml.find("\nvalidation: default\n"), std::string::npos) << yaml;

  std::string sums = ReadWhole(Package() / "SHA256SUMS");
  EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 146);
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
  EXPECT_EQ(files, PackageFiles());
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

TEST(Export, LfWritesLineFeedsIntoAnEmptyFolderAndItsValidatorReadsThem) {
  Folder parent;
  fs::path out = parent / "nolplf";
  fs::create_directory(out);  // an empty folder is taken
  auto run = kittest::Run(
      {NOLPKIT_PATH, "export", out.string(), "--lf", "-C", kittest::TestSet().string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  for (int k : {1, 27, 48}) {
    std::string number = std::to_string(100 + k).substr(1);
    std::string in = ReadWhole(out / ("data/secret/" + number + ".in"));
    EXPECT_EQ(in, WithoutReturns(ReadWhole(kittest::TestSet() / ("nolp.i" + number))));
    EXPECT_EQ(in.find('\r'), std::string::npos);
    EXPECT_EQ(ReadWhole(out / ("data/secret/" + number + ".ans")),
              WithoutReturns(ReadWhole(kittest::TestSet() / ("nolp.o" + number))));
  }
  auto checked = Shell("sha256sum --strict --quiet -c SHA256SUMS", out);
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  Folder work;
  EXPECT_EQ(RunValidator(out, out / "data/secret/27.in", work), 42);
  EXPECT_EQ(RunValidator(out, kittest::TestSet() / "nolp.i27", work), 43);  // CR LF
}

TEST(Export, RefusesAndLeavesEverythingAsItWas) {
  Folder changed;
  kittest::CopySet(changed.path());
  std::string answers = ReadWhole(changed / "nolp.o05");
  answers[0] = answers[0] == 'Y' ? 'N' : 'Y';
  ASSERT_TRUE(kittest::WriteWhole(changed / "nolp.o05", answers));

  struct Case {
    const char* what;
    std::vector<std::string> before;  // made in the parent before the run; "x/" a folder
    std::vector<std::string> options;
    std::string dir;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a folder with a file in it", {"out/", "out/keep"}, {}, "", "not an empty folder"},
      {"a file", {"out"}, {}, "", "not an empty folder"},
      {"an existing zip", {"out.zip"}, {"--zip"}, "", "out.zip: exists"},
      {"a set unlike nolpgen's", {}, {}, changed.path().string(), "is not the one"},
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
    std::vector<std::string> argv = {NOLPKIT_PATH, "export", (parent / "out"), "-C",
                                     c.dir.empty() ? kittest::TestSet().string() : c.dir};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    auto before = FilesUnder(parent.path());
    auto run = kittest::Run(argv);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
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

}  // namespace
