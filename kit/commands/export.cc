// nolpkit export: the set as a whole problem package in the Kattis problem package
// format (legacy, 2023-07 or 2025-09), which Kattis, DOMjudge and BAPCtools import.
// What goes in is gathered by package_content.h (the tests, the submissions the
// packaged data judge as their folders say, the time limit) and laid out by
// package_layout.h; this file is the command: its options, the refusals, the private
// folder beside OUT that the package is written into (every file through WriteNewFile)
// and renamed into place when it is whole, SHA256SUMS, OUT.zip with --zip (the same
// bytes for the same set: sorted entries, one fixed time, fixed modes) with
// OUT.zip.sha256 beside it, and the closing message. Only a set identical to a fresh
// run of the generator is exported, so an OUT that exists after a failure was there
// before; a failure removes what it made.
#include "commands/export.h"

#include <sys/stat.h>
#include <zip.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/program_run.h"
#include "base/safe_write.h"
#include "base/temp_folder.h"
#include "exit_status.h"
#include "package/package_content.h"
#include "package/package_layout.h"
#include "set/compare_sets.h"
#include "set/file_digest.h"
#include "set/fresh_set.h"
#include "set/set_files.h"
#include "set/validator.h"
#include "set/validator_source.h"
#include "trial/catalogue.h"
#include "version.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// The exit status of a claim of OUT's place: taken by another run is a refusal.
int ExitOfClaim(Claim claim) {
  return claim == Claim::Made ? ExitOk : claim == Claim::Taken ? ExitFailed : ExitUsage;
}

// One file of the package: its name inside it, and its SHA-256.
struct WrittenFile {
  std::string name;
  std::string sha256;
};

// The package under construction, in its private folder.
class Package {
 public:
  explicit Package(fs::path root) : root_(std::move(root)) {}

  // Writes the file name (its folders made as needed) through WriteNewFile.
  bool Write(const std::string& name, std::string_view bytes, std::string* message) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      std::error_code ec;
      const fs::path folder = root_ / name.substr(0, slash);
      if (!fs::is_directory(fs::symlink_status(folder, ec)) && !fs::create_directory(folder, ec)) {
        *message = PathError(folder, ec);
        return false;
      }
    }
    if (!WriteNewFile(root_ / name, bytes, message)) return false;
    std::string sha = Sha256Hex(bytes);
    if (sha.empty()) {
      *message = name + ": SHA-256 failed in OpenSSL";
      return false;
    }
    files_.push_back({name, std::move(sha)});
    return true;
  }

  // SHA256SUMS over every file written so far, in the form sha256sum -c reads.
  bool WriteSums(std::string* message) {
    std::sort(files_.begin(), files_.end(),
              [](const WrittenFile& a, const WrittenFile& b) { return a.name < b.name; });
    std::string sums;
    for (const WrittenFile& f : files_) sums += f.sha256 + "  " + f.name + "\n";
    return Write("SHA256SUMS", sums, message);
  }

  const std::vector<WrittenFile>& files() const { return files_; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::vector<WrittenFile> files_;
};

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
  // And every entry of the same time, the first that a zip can hold (1980-01-01 00:00,
  // given as DOS's date and time, which no time zone shifts): the same set makes the
  // same bytes, whenever and wherever it is exported.
  auto setMode = [&](zip_int64_t index, mode_t mode) {
    const auto entry = static_cast<zip_uint64_t>(index);
    return zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(mode) << 16) == 0 &&
           zip_file_set_dostime(archive, entry, 0, (1 << 5) | 1, 0) == 0;
  };
  std::vector<std::string> names;
  for (const WrittenFile& f : package.files()) names.push_back(f.name);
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
  // libzip writes the archive beside its name and renames it there on close.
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
    *message = ErrnoText(out, error);
    return ExitUsage;
  }
  std::error_code ec;
  if (S_ISDIR(info.st_mode) && fs::is_empty(out, ec) && !ec) return ExitOk;
  *message = out.string() + ": exists and is not an empty folder; nothing exported";
  return ExitFailed;
}

// Writes the package's files into staging, then SHA256SUMS. Every test's input (the
// invalid inputs aside) is read once more as the package's validator reads it: a
// byte-exact copy or one with line feed line ends.
int Build(const std::vector<PackageFile>& files, bool crlf, Package* package,
          std::string* message) {
  for (const PackageFile& f : files) {
    if (PendingSignal() != 0) return ExitUsage;
    const bool judged = f.path.starts_with("data/sample/") || f.path.starts_with("data/secret/");
    if (judged && f.path.ends_with(".in") &&
        !ValidateInputBytes(f.bytes, !crlf, f.bytes.size(), nullptr, message)) {
      *message = f.path + ": " + *message;
      return ExitFailed;
    }
    if (!package->Write(f.path, f.bytes, message)) return ExitUsage;
  }
  if (!package->WriteSums(message)) return ExitUsage;
  return ExitOk;
}

// The metadata checked before the set is read and the solutions run: a layout of one
// sample, which refuses what the whole package would.
bool CheckMetadata(const PackageContent& content, std::string* message) {
  PackageContent probe;
  probe.format = content.format;
  probe.metadata = content.metadata;
  probe.crlf = content.crlf;
  probe.validatorSource.assign(reinterpret_cast<const char*>(validatorSource), validatorSourceSize);
  probe.tests.push_back(probe.samples.front());
  std::vector<PackageFile> files;
  return LayOutPackage(probe, &files, message);
}

// The format's rule for a problem id, the name of the package's folder.
bool IsProblemId(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// The line that sha256sum -c reads for the zip, from its bytes on disk.
bool ZipSum(const fs::path& zipPath, std::string* line, std::string* message) {
  std::string hex;
  if (!FileDigest(zipPath, DigestKind::Sha256, &hex, message)) return false;
  *line = hex + "  " + zipPath.filename().string() + "\n";
  return true;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

// Where an export writes: OUT, and with --zip OUT.zip and OUT.zip.sha256 beside it.
struct Places {
  fs::path out;
  fs::path zip;
  fs::path sum;
};

// The set's folder and the places checked before anything is made; ExitOk to go on,
// otherwise the exit status, the refusal said.
int CheckPlaces(const ExportOptions& options, const fs::path& dir, Places* places) {
  places->out = options.out;
  fs::path& out = places->out;
  while (out.has_filename() == false && out.has_parent_path() && out != out.root_path())
    out = out.parent_path();  // "pkg/" is the folder pkg
  if (!RequireFolder("export", dir)) return ExitUsage;
  std::string none;
  if (HoldsNoSet(dir, &none)) {
    std::fprintf(stderr, "nolpkit export: %s; nothing exported\n", none.c_str());
    return ExitFailed;
  }
  std::string message;
  int status = CheckOut(out, &message);
  places->zip = out;
  places->zip += ".zip";
  places->sum = places->zip;
  places->sum += ".sha256";
  // OUT.zip and OUT.zip.sha256 are new files (safe_write.h), checked again as each
  // claims its place.
  if (status == ExitOk && options.zip &&
      (!IsFreePlace(places->zip, &message) || !IsFreePlace(places->sum, &message))) {
    message += "; nothing exported";
    status = ExitFailed;
  }
  if (status != ExitOk) std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
  return status;
}

// What an export that was killed left beside OUT: noted, never removed, for it is
// not this run's (it may even be another export's, still running).
void NoteLeftovers(const Places& places) {
  std::vector<std::string> leftovers = LeftoversBeside(places.out, false);
  // (OUT.zip.sha256 has the form of libzip's leftovers, OUT.zip.XXXXXX, but is none.)
  for (const std::string& name : LeftoversBeside(places.zip, true))
    if (std::find(leftovers.begin(), leftovers.end(), name) == leftovers.end() &&
        name != places.sum.filename())
      leftovers.push_back(name);
  if (leftovers.empty()) return;
  std::string names;
  for (const std::string& name : leftovers) names += (names.empty() ? "" : ", ") + name;
  std::printf(
      "export: note: beside %s: %s, left by an export that was killed or is still running; "
      "nolpkit removes only what it made in this run, so remove %s when no export runs\n",
      places.out.c_str(), names.c_str(), leftovers.size() == 1 ? "it" : "them");
}

// The options and the catalogue, before the set is made again and the solutions run;
// ExitOk to go on, otherwise the exit status, the refusal said.
int ReadOptions(const ExportOptions& options, const Context& context, const Places& places,
                GatherOptions* gather, PackageContent* content) {
  gather->dir = options.dir;
  gather->extra = !options.noExtra;
  if (!options.extra.empty()) gather->extraDir = fs::path(options.extra);
  gather->jobs = options.jobs;
  gather->crlf = options.crlf;
  gather->unsafe = options.unsafe;
  gather->noCache = options.noCache;
  gather->metadata.name = options.name;
  gather->metadata.author = options.author;
  gather->metadata.source = options.source;
  gather->metadata.license = options.license;
  gather->metadata.rightsOwner = options.rightsOwner;
  if (options.timeLimit > 0) gather->metadata.timeLimit = options.timeLimit;
  gather->metadata.memoryMiB = options.memory;
  gather->metadata.uuid = options.uuid;
  std::string message;
  int status = ParsePackageFormat(options.format, &gather->format) ? ExitOk : ExitUsage;
  if (status != ExitOk) message = "--format " + options.format + ": legacy, 2023-07 or 2025-09";
  const std::string problemId = places.out.filename().string();
  if (status == ExitOk && !IsProblemId(problemId)) {
    message = "the package's folder \"" + problemId +
              "\" is no problem id: the format takes a-z and 0-9 alone";
    status = ExitUsage;
  }
  if (status == ExitOk && options.timeLimit < 0) {
    message = "--time-limit " + std::to_string(options.timeLimit) + ": 1 second at least";
    status = ExitUsage;
  }
  content->format = gather->format;
  content->metadata = gather->metadata;
  content->crlf = gather->crlf;
  if (status == ExitOk && !CheckMetadata(*content, &message)) status = ExitUsage;
  if (status == ExitOk && !FindCatalogue(context, &gather->catalogue, &message)) status = ExitUsage;
  if (status != ExitOk)
    std::fprintf(stderr, "nolpkit export: %s; nothing exported\n", message.c_str());
  return status;
}

// Only the set that verify accepts: ExitOk when dir holds what a fresh run of the
// generator writes, otherwise the exit status, the refusal said.
int CheckFreshSet(const Context& context, const fs::path& dir) {
  TempFolder fresh;
  fs::path generator;
  std::string message;
  if (!MakeFreshSet(context.self, &fresh, &generator, &message)) {
    fresh.Remove();
    if (PendingSignal() != 0) RaisePendingSignal();
    std::fprintf(stderr, "nolpkit export: %s", message.c_str());
    if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
    return ExitUsage;
  }
  const int status = CompareSets(fresh.path(), dir, stdout, &message);
  fresh.Remove();
  if (PendingSignal() != 0) RaisePendingSignal();
  if (status == ExitFailed) {
    std::fprintf(stderr,
                 "nolpkit export: the set in %s is not the one %s writes; nothing exported\n",
                 dir.c_str(), generator.c_str());
    return ExitFailed;
  }
  if (status != ExitOk) std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
  return status;
}

// OUT.zip and its SHA-256 as made in their private folder beside OUT.zip, and which of
// them has claimed its place.
struct Archive {
  fs::path staging;
  fs::path zipMade;
  fs::path sumMade;
  bool zipped = false;
  bool summed = false;
};

// OUT.zip is written whole in a private folder beside its place, then linked into
// it, which fails where anything stands (another export's archive): so that this run
// never takes the place of what it did not make, nor removes it. Its SHA-256 is made
// in the same private folder, and claims its place the same way. Each step waits
// for no pending signal; ExitOk when none failed.
int WriteArchive(const Package& package, const Places& places, Archive* archive,
                 std::string* message) {
  if (!MakeStagingFolder(places.zip, &archive->staging, message)) return ExitUsage;
  archive->zipMade = archive->staging / places.zip.filename();
  if (!WriteZip(archive->zipMade, package, message)) return ExitUsage;
  if (PendingSignal() != 0) return ExitOk;
  archive->sumMade = archive->staging / places.sum.filename();
  std::string sum;
  if (!ZipSum(archive->zipMade, &sum, message) || !WriteNewFile(archive->sumMade, sum, message))
    return ExitUsage;
  if (PendingSignal() != 0) return ExitOk;
  int status = ExitOfClaim(ClaimPlace(archive->zipMade, places.zip, message));
  archive->zipped = status == ExitOk;
  if (status != ExitOk || PendingSignal() != 0) return status;
  status = ExitOfClaim(ClaimPlace(archive->sumMade, places.sum, message));
  archive->summed = status == ExitOk;
  return status;
}

// Removes the archive's private folder, if one was made; false when it stays.
bool RemoveArchiveFolder(const Archive& archive) {
  if (archive.staging.empty()) return true;
  std::error_code ec;
  fs::remove_all(archive.staging, ec);
  return !ec;
}

// A package that did not take its place: what this run made of it is removed, the
// reason said (a pending signal ends the process here); the exit status.
int Undo(const fs::path& staging, const Places& places, const Archive& archive, int status,
         std::string message) {
  bool clean = true;
  if (archive.zipped && !UnclaimPlace(archive.zipMade, places.zip)) clean = false;
  if (archive.summed && !UnclaimPlace(archive.sumMade, places.sum)) clean = false;
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) clean = false;
  if (!RemoveArchiveFolder(archive)) clean = false;
  if (!clean)
    std::fprintf(stderr, "nolpkit export: could not remove %s%s%s; it is no finished package\n",
                 staging.c_str(), archive.zipped ? " or " : "",
                 archive.zipped ? places.zip.c_str() : "");
  if (PendingSignal() != 0) RaisePendingSignal();
  if (status == ExitFailed) message += "; nothing exported";
  std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
  if (clean && status != ExitFailed) std::fprintf(stderr, "nolpkit export: nothing exported\n");
  return status;
}

// Writes the package into a private folder beside OUT and renames it into place, with
// OUT.zip and its sum first when asked; ExitOk when it is in place (written the
// number of its files, zipped whether OUT.zip is), otherwise the exit status, what was
// made removed and the reason said.
int WritePackage(const ExportOptions& options, const Places& places,
                 const std::vector<PackageFile>& files, std::size_t* written, bool* zipped) {
  fs::path staging;
  std::string message;
  if (!MakeStagingFolder(places.out, &staging, &message)) {
    std::fprintf(stderr, "nolpkit export: %s\n", message.c_str());
    return ExitUsage;
  }
  Package package(staging);
  int status = Build(files, options.crlf, &package, &message);
  Archive archive;
  if (status == ExitOk && PendingSignal() == 0 && options.zip)
    status = WriteArchive(package, places, &archive, &message);
  bool placed = false;
  if (status == ExitOk && PendingSignal() == 0) {
    // The last step: once the folder is in place, the package is whole, and an
    // interrupt from here on comes too late to undo it.
    status = ExitOfClaim(PlaceFolder(staging, places.out, &message));
    placed = status == ExitOk;
  }
  if (!placed) return Undo(staging, places, archive, status, message);
  RemoveArchiveFolder(archive);
  *written = package.files().size();
  *zipped = archive.zipped;
  return ExitOk;
}

// The closing message: what was written, the time limit and where it came from.
void TellWritten(const ExportOptions& options, const Places& places, const PackageContent& content,
                 const GatherReport& report, const std::vector<PackageFile>& files,
                 std::size_t written, bool zipped) {
  std::size_t bytes = 0;
  for (const PackageFile& f : files) bytes += f.bytes.size();
  const int extra = report.extraTests;
  std::printf(
      "export: wrote %s (%s package, %zu files, %s bytes): problem.yaml, the statement, %zu "
      "samples, %d tests in data/secret/ (%d of the set%s), the validator, %zu submissions, "
      "SHA256SUMS; %s\n",
      places.out.c_str(), PackageFormatName(content.format), written,
      WithThousands(static_cast<std::int64_t>(bytes)).c_str(), content.samples.size(),
      TestCount + extra, TestCount,
      extra > 0 ? (" and " + std::to_string(extra) + " supplementary").c_str() : "",
      content.submissions.size(),
      options.crlf ? "the data byte for byte (CR LF line ends)" : "line feed line ends");
  if (zipped)
    std::printf(
        "export: wrote %s, the same files at its root (the same bytes for the same set), and "
        "its SHA-256 in %s\n",
        places.zip.c_str(), places.sum.filename().c_str());
  if (report.limitGiven) {
    std::printf(
        "export: time limit %d s, as --time-limit gave it (the slowest accepted run: %s, %s "
        "s)\n",
        report.timeLimit, report.limitFrom.c_str(), Seconds(report.slowestSeconds).c_str());
  } else {
    std::printf(
        "export: time limit %d s, from the slowest accepted run: %s, %s s on the packaged "
        "tests, by the %s rule\n",
        report.timeLimit, report.limitFrom.c_str(), Seconds(report.slowestSeconds).c_str(),
        PackageFormatName(content.format));
  }
}

// The closing message's rest: the wrong solutions kept and left out, and the notes.
void TellKept(const ExportOptions& options, const PackageContent& content,
              const GatherReport& report) {
  std::printf("export: %d of the wrong solutions kept: the packaged data reject them\n",
              report.wrongKept);
  for (const std::string& left : report.leftOut)
    std::printf("export: left out wrong_answer/%s\n", left.c_str());
  if (!report.leftOut.empty())
    std::printf(
        "export: note: a judging system accepts what the packaged data do not reject, and its "
        "verifier refuses a wrong_answer/ submission it accepts: so those are left out\n");
  if (!report.leftOut.empty() && report.extraTests == 0)
    std::printf(
        "export: note: the supplementary tests reject more of them: export without "
        "--no-extra to add them\n");
  if (content.metadata.license == "unknown")
    std::printf(
        "export: note: the license is unknown: the setter's to decide (--license, with "
        "--author, --source or --rights-owner)\n");
  if (options.crlf)
    std::printf(
        "export: note: the data keep CR LF line ends: the judging systems' verifier warns "
        "about every file's line breaks\n");
  std::printf("export: the statement is a draft from the task's facts: the setter's to edit\n");
}

}  // namespace

int RunExport(const ExportOptions& options, const Context& context) {
  SignalGuard guard;
  const fs::path dir = options.dir;
  Places places;
  int status = CheckPlaces(options, dir, &places);
  if (status != ExitOk) return status;
  NoteLeftovers(places);
  GatherOptions gather;
  PackageContent content;
  status = ReadOptions(options, context, places, &gather, &content);
  if (status == ExitOk) status = CheckFreshSet(context, dir);
  if (status != ExitOk) return status;

  // What the package holds: the tests, the submissions the packaged data judge as
  // their folders say, the time limit from the accepted ones' runs.
  GatherReport report;
  std::vector<PackageFile> files;
  std::string message;
  status = GatherPackage(gather, &content, &report, &message);
  if (PendingSignal() != 0) RaisePendingSignal();
  if (status == ExitOk && !LayOutPackage(content, &files, &message)) status = ExitUsage;
  if (status != ExitOk) {
    std::fprintf(stderr, "nolpkit export: %s; nothing exported\n", message.c_str());
    return status;
  }
  std::size_t written = 0;
  bool zipped = false;
  status = WritePackage(options, places, files, &written, &zipped);
  if (status != ExitOk) return status;
  TellWritten(options, places, content, report, files, written, zipped);
  TellKept(options, content, report);
  return ExitOk;
}

Runner DeclareExport(CLI::App& command, const Context& context) {
  auto options = std::make_shared<ExportOptions>();
  command.add_option("OUT", options->out, "the package folder to make")->required();
  command.add_option("-C,--dir", options->dir, "the folder of the set")
      ->type_name("DIR")
      ->capture_default_str();
  command.add_option("--format", options->format, "the package format's version")
      ->check(CLI::IsMember({"legacy", "2023-07", "2025-09"}))
      ->capture_default_str();
  CLI::Option* extra =
      command
          .add_option("--extra", options->extra,
                      "the supplementary tests from DIR, as nolpkit extra wrote them (default: "
                      "the kit's own, written by export itself)")
          ->type_name("DIR");
  command.add_flag("--no-extra", options->noExtra, "the 48 tests alone, no supplementary ones")
      ->excludes(extra);
  command.add_flag("--crlf", options->crlf,
                   "copy the data byte for byte, CR LF line ends and all (the verifier warns)");
  command.add_flag("--lf", options->lf,
                   "line feed line ends for the data: the default now, accepted as before");
  command.add_flag("--zip", options->zip,
                   "also write OUT.zip, the same bytes for the same set, and OUT.zip.sha256");
  command.add_option("--name", options->name, "the problem's name")->capture_default_str();
  command.add_option("--author", options->author, "the problem's author(s)")->type_name("TEXT");
  command.add_option("--source", options->source, "the contest it is from")->type_name("TEXT");
  command.add_option("--license", options->license, "a license key the format allows")
      ->check(CLI::IsMember(PackageLicenses()))
      ->capture_default_str();
  command.add_option("--rights-owner", options->rightsOwner, "who holds the rights")
      ->type_name("TEXT");
  command
      .add_option("--time-limit", options->timeLimit,
                  "the time limit in whole seconds; default: from the accepted solutions' runs")
      ->type_name("SECONDS")
      ->check(CLI::PositiveNumber);
  command.add_option("--memory", options->memory, "the memory limit in MiB")
      ->type_name("MIB")
      ->check(CLI::Range(1, 1 << 20))
      ->capture_default_str();
  command
      .add_option("--uuid", options->uuid,
                  "the problem's uuid; default: made from the 48 tests, the same for every "
                  "format and choice of tests")
      ->type_name("UUID");
  command
      .add_option("-j,--jobs", options->jobs, "runs side by side (default: the processors usable)")
      ->type_name("N");
  command.add_flag("--unsafe", options->unsafe, "run the solutions without the sandbox");
  command.add_flag("--no-cache", options->noCache,
                   "compile and run every solution again: the cache neither read nor written");
  command.footer(
      "Only a set identical to a fresh run of nolpgen is exported, and only supplementary "
      "tests that are nolpkit extra's own; a failure removes what it wrote.");
  return [options, context] { return RunExport(*options, context); };
}

}  // namespace nolpkit
