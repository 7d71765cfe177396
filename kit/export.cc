// nolpkit export: the set as a problem package in the ICPC/Kattis layout, which
// DOMjudge and Kattis import:
//
//   OUT/problem.yaml
//   OUT/data/secret/01.in 01.ans 01.desc ... 48.in 48.ans 48.desc
//   OUT/input_validators/nolp/validator.cpp
//   OUT/SHA256SUMS                      (sha256sum -c SHA256SUMS passes in OUT)
//
// and with --zip the same files at the root of OUT.zip. Only a set identical to a
// fresh run of the generator is exported. The package is built in a private folder
// beside OUT and renamed into place when it is whole, so an OUT that exists after a
// failure was there before; a failure removes what it made.
#include "export.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compare_sets.h"
#include "exit_status.h"
#include "fresh_set.h"
#include "messages.h"
#include "program_run.h"
#include "safe_write.h"
#include "temp_folder.h"
#include "test_set.h"
#include "validator.h"
#include "validator_source.h"
#include "version.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// SHA-256 of the bytes handed to it, through OpenSSL's digest interface.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ != nullptr && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
  }
  void Add(std::string_view bytes) {
    ok_ = ok_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1;
  }
  // The digest in lower-case hex; empty when OpenSSL failed.
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ok_ = ok_ && EVP_DigestFinal_ex(context_.get(), digest, &size) == 1;
    if (!ok_) return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
      text += hex[digest[i] >> 4];
      text += hex[digest[i] & 15];
    }
    return text;
  }

 private:
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context_;
  bool ok_ = false;
};

// Turns CR LF into LF across the pieces of a stream; a carriage return at the end of a
// piece waits for the next. Any other byte passes as it is.
class LineEnds {
 public:
  std::string Convert(std::string_view piece) {
    std::string out;
    out.reserve(piece.size() + 1);
    for (char c : piece) {
      if (pendingReturn_ && c != '\n') out += '\r';
      pendingReturn_ = c == '\r';
      if (!pendingReturn_) out += c;
    }
    return out;
  }
  std::string Finish() {
    bool pending = pendingReturn_;
    pendingReturn_ = false;
    return pending ? "\r" : "";
  }

 private:
  bool pendingReturn_ = false;
};

// One file of the package: its name inside it, and its SHA-256.
struct PackageFile {
  std::string name;
  std::string sha256;
};

// The package under construction, in its private folder.
class Package {
 public:
  explicit Package(fs::path root) : root_(std::move(root)) {}

  bool MakeFolder(const std::string& name, std::string* message) {
    std::error_code ec;
    fs::create_directory(root_ / name, ec);
    if (ec) *message = PathError(root_ / name, ec);
    return !ec;
  }

  bool Write(const std::string& name, std::string_view bytes, std::string* message) {
    if (!WriteNewFile(root_ / name, bytes, message)) return false;
    Sha256 sha;
    sha.Add(bytes);
    return Record(name, sha.Hex(), message);
  }

  // Copies source byte for byte, or with LF line ends when lf.
  bool Copy(const fs::path& source, const std::string& name, bool lf, std::string* message) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) {
      *message = source.string() + ": " + std::strerror(errno);
      return false;
    }
    fs::path target = root_ / name;
    std::FILE* out = nullptr;
    std::string error;
    if (!OpenNew(target, &out, &error)) {
      std::fclose(in);
      *message = error;
      return false;
    }
    Sha256 sha;
    LineEnds ends;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    auto put = [&](std::string_view bytes) {
      sha.Add(bytes);
      if (ok && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        error = target.string() + ": " + std::strerror(errno);
        ok = false;
      }
    };
    for (;;) {
      std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
      if (got == 0) break;
      std::string_view piece(buffer.data(), got);
      if (lf) {
        put(ends.Convert(piece));
      } else {
        put(piece);
      }
      if (!ok) break;
    }
    if (ok && std::ferror(in)) {
      error = source.string() + ": " + std::strerror(errno);
      ok = false;
    }
    if (ok && lf) put(ends.Finish());
    std::fclose(in);
    if (std::fclose(out) != 0 && ok) {
      error = target.string() + ": " + std::strerror(errno);
      ok = false;
    }
    if (!ok) {
      *message = error;
      return false;
    }
    return Record(name, sha.Hex(), message);
  }

  // SHA256SUMS over every file written so far, in the form sha256sum -c reads.
  bool WriteSums(std::string* message) {
    std::sort(files_.begin(), files_.end(),
              [](const PackageFile& a, const PackageFile& b) { return a.name < b.name; });
    std::string sums;
    for (const PackageFile& f : files_) sums += f.sha256 + "  " + f.name + "\n";
    return Write("SHA256SUMS", sums, message);
  }

  const std::vector<PackageFile>& files() const { return files_; }
  const fs::path& root() const { return root_; }

 private:
  static bool OpenNew(const fs::path& path, std::FILE** file, std::string* message) {
    // WriteNewFile's rules: nothing there yet, nothing followed.
    if (!WriteNewFile(path, {}, message)) return false;
    *file = std::fopen(path.c_str(), "wb");
    if (*file == nullptr) {
      *message = path.string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  bool Record(const std::string& name, std::string sha256, std::string* message) {
    if (sha256.empty()) {
      *message = name + ": SHA-256 failed in OpenSSL";
      return false;
    }
    files_.push_back({name, std::move(sha256)});
    return true;
  }

  fs::path root_;
  std::vector<PackageFile> files_;
};

// Two digits, as the package names its tests: 01 to 48, in the order judges run them.
std::string TestName(int k) {
  return std::to_string(100 + k).substr(1);
}

std::string Description(const TestStats& t) {
  const InputStats& in = t.input;
  return "test " + std::to_string(t.test) + " of " + std::to_string(TestCount) + " (nolp.i" +
         TestName(t.test) + "): T = " + std::to_string(in.cases) + " cases, n from " +
         std::to_string(in.minPoints) + " to " + std::to_string(in.maxPoints) + " (" +
         std::to_string(in.points) + " points), " + std::to_string(t.yes) + " YES, " +
         std::to_string(t.no) + " NO\n";
}

std::string ProblemYaml(bool lf) {
  return std::string(
             "# The nolp test set: 48 tests of centrally symmetric and random point sets,\n"
             "# written by nolpkit " NOLPKIT_VERSION
             " from a set identical to a fresh run of nolpgen") +
         (lf ? ",\n# with line feed line ends.\n" : ",\n# byte for byte (CR LF line ends).\n") +
         "# The setter's to complete: name, author, source, license and rights_owner here,\n"
         "# the statement (problem_statement/) and accepted submissions\n"
         "# (submissions/accepted/).\n"
         "problem_format_version: legacy-icpc\n"
         "name: Central symmetry\n"
         "license: unknown\n"
         "validation: default\n";
}

// The validator's source as the package carries it: reading line feed line ends by
// default where the data was converted.
bool ValidatorSource(bool lf, std::string* source, std::string* message) {
  std::string text(reinterpret_cast<const char*>(validatorSource), validatorSourceSize);
  if (lf) {
    const std::string from = "#define NOLP_VALIDATOR_LF_DEFAULT 0\n";
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
      *message = "the validator's source has no line \"#define NOLP_VALIDATOR_LF_DEFAULT 0\"";
      return false;
    }
    text.replace(at, from.size(), "#define NOLP_VALIDATOR_LF_DEFAULT 1\n");
  }
  if (text.empty()) {
    *message = "nolpkit was built without the validator's source";
    return false;
  }
  *source = std::move(text);
  return true;
}

bool WriteZip(const fs::path& zipPath, const Package& package, std::string* message) {
  int error = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) {
    zip_error_t z;
    zip_error_init_with_code(&z, error);
    *message = zipPath.string() + ": " + zip_error_strerror(&z);
    zip_error_fini(&z);
    return false;
  }
  auto fail = [&](const std::string& what) {
    *message = zipPath.string() + ": " + what + ": " + zip_strerror(archive);
    zip_discard(archive);
    return false;
  };
  // Every entry a Unix one of an ordinary mode, whatever the owner's umask made of the
  // files on disk: folders rwxr-xr-x, files rw-r--r--.
  auto setMode = [&](zip_int64_t index, mode_t mode) {
    return zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                            ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(mode) << 16) == 0;
  };
  std::vector<std::string> names;
  for (const PackageFile& f : package.files()) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      std::string folder = name.substr(0, slash + 1);
      if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
      folders.push_back(folder);
      zip_int64_t entry = zip_dir_add(archive, folder.c_str(), ZIP_FL_ENC_UTF_8);
      if (entry < 0 || !setMode(entry, S_IFDIR | 0755)) return fail(folder);
    }
    fs::path file = package.root() / name;
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (source == nullptr) return fail(name);
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return fail(name);
    }
    // The quickest deflate: the digits compress well at any level.
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) <
            0 ||
        !setMode(index, S_IFREG | 0644))
      return fail(name);
  }
  // libzip writes the archive beside its place and renames it there on close.
  if (zip_close(archive) != 0) return fail("writing");
  return true;
}

// OUT may be made, or is an empty folder that the package may take the place of.
int CheckOut(const fs::path& out, std::string* message) {
  struct stat info;
  if (lstat(out.c_str(), &info) != 0) {
    const int error = errno;
    fs::path parent = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    std::error_code ec;
    if (error == ENOENT && !fs::is_directory(parent, ec)) {
      *message = parent.string() + ": not a folder (the package's folder goes into it)";
      return ExitUsage;
    }
    if (error == ENOENT) return ExitOk;
    *message = out.string() + ": " + std::strerror(error);
    return ExitUsage;
  }
  std::error_code ec;
  if (S_ISDIR(info.st_mode) && fs::is_empty(out, ec) && !ec) return ExitOk;
  *message = out.string() + ": exists and is not an empty folder; nothing exported";
  return ExitFailed;
}

// Writes the whole package into staging.
int Build(const fs::path& dir, Package* package, bool lf, std::string* message) {
  const fs::path& staging = package->root();
  for (const char* folder : {"data", "data/secret", "input_validators", "input_validators/nolp"})
    if (!package->MakeFolder(folder, message)) return ExitUsage;
  if (!package->Write("problem.yaml", ProblemYaml(lf), message)) return ExitUsage;
  std::string validator;
  if (!ValidatorSource(lf, &validator, message)) return ExitUsage;
  if (!package->Write("input_validators/nolp/validator.cpp", validator, message)) return ExitUsage;
  for (int k = 1; k <= TestCount; ++k) {
    if (PendingSignal() != 0) return ExitUsage;
    TestStats stats;
    int status = ReadTestStats(dir, k, &stats, message);
    if (status != ExitOk) return status;
    std::string base = "data/secret/" + TestName(k);
    if (!package->Copy(dir / InputName(k), base + ".in", lf, message) ||
        !package->Copy(dir / AnswerName(k), base + ".ans", lf, message) ||
        !package->Write(base + ".desc", Description(stats), message))
      return ExitUsage;
    // A converted copy, as the package's own validator will read it. A byte-exact
    // copy is the file ReadTestStats has just validated.
    bool readable = true;
    if (lf && !ValidateInputFile(staging / (base + ".in"), lf, nullptr, message, &readable))
      return readable ? ExitFailed : ExitUsage;
  }
  if (!package->WriteSums(message)) return ExitUsage;
  return ExitOk;
}

}  // namespace

int RunExport(const ExportOptions& options, const Context& context) {
  SignalGuard guard;
  const fs::path dir = options.dir;
  fs::path out = options.out;
  while (out.has_filename() == false && out.has_parent_path() && out != out.root_path())
    out = out.parent_path();  // "pkg/" is the folder pkg
  if (!RequireFolder("export", dir)) return ExitUsage;
  std::string none;
  if (HoldsNoSet(dir, &none)) {
    std::fprintf(stderr, "nolpkit export: %s; nothing exported\n", none.c_str());
    return ExitFailed;
  }
  std::error_code ec;
  std::string message;
  int status = CheckOut(out, &message);
  fs::path zipPath = out;
  zipPath += ".zip";
  // OUT.zip is a new file (safe_write.h); libzip checks again as it opens it.
  if (status == ExitOk && options.zip && !IsFreePlace(zipPath, &message)) {
    message += "; nothing exported";
    status = ExitFailed;
  }
  if (status != ExitOk) {
    std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
    return status;
  }
  // What an export that was killed left beside OUT: noted, never removed, for it is
  // not this run's (it may even be another export's, still running).
  std::vector<std::string> leftovers = LeftoversBeside(out, false);
  for (const std::string& name : LeftoversBeside(zipPath, true))
    if (std::find(leftovers.begin(), leftovers.end(), name) == leftovers.end())
      leftovers.push_back(name);
  if (!leftovers.empty()) {
    std::string names;
    for (const std::string& name : leftovers) names += (names.empty() ? "" : ", ") + name;
    std::printf(
        "export: note: beside %s: %s, left by an export that was killed or is still running; "
        "nolpkit removes only what it made in this run, so remove %s when no export runs\n",
        out.c_str(), names.c_str(), leftovers.size() == 1 ? "it" : "them");
  }

  // Only the set that verify accepts.
  {
    TempFolder fresh;
    fs::path generator;
    if (!MakeFreshSet(context.self, &fresh, &generator, &message)) {
      fresh.Remove();
      if (PendingSignal() != 0) RaisePendingSignal();
      std::fprintf(stderr, "nolpkit export: %s", message.c_str());
      if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
      return ExitUsage;
    }
    status = CompareSets(fresh.path(), dir, stdout, &message);
    fresh.Remove();
    if (PendingSignal() != 0) RaisePendingSignal();
    if (status == ExitFailed) {
      std::fprintf(stderr,
                   "nolpkit export: the set in %s is not the one %s writes; nothing exported\n",
                   dir.c_str(), generator.c_str());
      return ExitFailed;
    }
    if (status != ExitOk) {
      std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
      return status;
    }
  }

  fs::path staging;
  if (!MakeStagingFolder(out, &staging, &message)) {
    std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
    return ExitUsage;
  }
  Package package(staging);
  status = Build(dir, &package, options.lf, &message);
  bool zipped = false;
  if (status == ExitOk && PendingSignal() == 0 && options.zip) {
    zipped = WriteZip(zipPath, package, &message);
    if (!zipped) status = ExitUsage;
  }
  bool placed = false;
  if (status == ExitOk && PendingSignal() == 0) {
    // rename takes the place of an empty folder, and fails on anything else. Once it
    // has, the package is whole: an interrupt from here on comes too late to undo it.
    placed = std::rename(staging.c_str(), out.c_str()) == 0;
    if (!placed) {
      message = out.string() + ": " + std::strerror(errno);
      status = ExitUsage;
    }
  }
  if (!placed) {
    bool clean = true;
    fs::remove_all(staging, ec);
    if (ec) clean = false;
    if (zipped) {
      fs::remove(zipPath, ec);
      if (ec) clean = false;
    }
    if (!clean)
      std::fprintf(stderr, "nolpkit export: could not remove %s%s%s; it is no finished package\n",
                   staging.c_str(), zipped ? " or " : "", zipped ? zipPath.c_str() : "");
    if (PendingSignal() != 0) RaisePendingSignal();
    std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
    if (clean) std::fprintf(stderr, "nolpkit export: nothing exported\n");
    return status;
  }
  std::size_t files = package.files().size();
  std::printf(
      "export: wrote %s: problem.yaml, %d tests in data/secret/ (.in, .ans, .desc%s), "
      "input_validators/nolp/validator.cpp, SHA256SUMS over its %zu files\n",
      out.c_str(), TestCount, options.lf ? ", line feed line ends" : ", byte for byte", files - 1);
  if (zipped) std::printf("export: wrote %s, the same files at its root\n", zipPath.c_str());
  const std::string folderName = out.filename().string();
  if (folderName.empty() || !std::all_of(folderName.begin(), folderName.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      }))
    std::printf(
        "export: note: judging systems want a package folder named with a-z and 0-9 "
        "alone\n");
  std::printf(
      "export: the setter's to add: the statement (problem_statement/), accepted "
      "submissions (submissions/accepted/), and problem.yaml's name, author, source and "
      "license\n");
  return ExitOk;
}

Runner DeclareExport(CLI::App& command, const Context& context) {
  auto options = std::make_shared<ExportOptions>();
  command.add_option("OUT", options->out, "the package folder to make")->required();
  command.add_option("-C,--dir", options->dir, "the folder of the set")
      ->type_name("DIR")
      ->capture_default_str();
  command.add_flag("--zip", options->zip, "also write OUT.zip");
  command.add_flag("--lf", options->lf, "write the data with line feed line ends");
  command.footer(
      "Only a set identical to a fresh run of nolpgen is exported; a failure removes what it "
      "wrote.");
  return [options, context] { return RunExport(*options, context); };
}

}  // namespace nolpkit
