// Solutions made ready: their language, their copies, their compiles in the sandbox.
#include "trial/compile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/messages.h"
#include "base/read_open.h"
#include "base/retry.h"
#include "set/file_digest.h"
#include "trial/shown_text.h"

namespace nolpkit {
namespace {

std::vector<std::string> Words(const char* env, const char* fallback) {
  std::istringstream in(env && *env ? env : fallback);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A limit as the options gave it: "30", "0.5".
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Compiles s in a sandbox of its own: the compiler sees a copy of the source in its
// working folder, the system's files and nothing else, and writes the program there;
// a shell started beside it sends the program on standard output once the compiler
// ended well (the compiler's own standard output goes with its messages). The
// compiler's messages are the sandbox's kept standard error. True when the compile
// was made, with ok telling how it ended and messages what it said (a limit that
// stopped it named first).
bool RunCompiler(const std::vector<std::string>& command, const Solution& s,
                 const SandboxOptions& sandbox, const CompilePlan& plan,
                 const std::filesystem::path& program, bool* ok, std::string* messages,
                 std::string* failure) {
  SandboxJob job;
  job.folder = s.folder;
  job.filesInWork = true;
  job.argv = {"sh", "-c", "\"$@\" >&2 && exec cat solution", "compile"};
  job.argv.insert(job.argv.end(), command.begin(), command.end());
  job.input = "/dev/null";
  job.limits = plan.limits;
  SandboxResult r;
  if (!RunSandboxed(sandbox, job, &r, failure)) return false;
  const SandboxLimits& l = plan.limits;
  std::string limit;
  const std::string& e = r.stderrTail;
  auto said = [&e](const char* what) { return e.find(what) != std::string::npos; };
  if (r.wallKilled && r.cpuSeconds <= l.cpuSeconds) {
    limit = "compile wall-clock limit of " + Figure(l.wallSeconds) + " s";
  } else if (r.timeLimitHit) {
    limit = "compile-time limit of " + Figure(l.cpuSeconds) + " s";
  } else if (r.outputLimitHit || said("File size limit exceeded") ||
             said("No space left on device")) {
    limit = "compile file-size limit of " + std::to_string(l.outputBytes >> 20) + " MiB";
  } else if (r.memoryLimitHit || said("out of memory") || said("memory exhausted") ||
             said("Cannot allocate memory")) {
    limit = "compile memory limit of " + std::to_string(l.memoryBytes >> 20) + " MiB";
  }
  *ok = limit.empty() && r.exited && r.exitCode == 0 && r.outputBytes > 0;
  std::error_code ec;
  if (*ok &&
      !std::filesystem::copy_file("/proc/self/fd/" + std::to_string(*r.output), program, ec)) {
    *failure = program.string() + ": " + ec.message();
    return false;
  }
  *messages = r.stderrTail;
  if (r.stderrBytes > r.stderrTail.size()) *messages += "\n[messages cut short]\n";
  if (!limit.empty()) *messages = CompileStopped + limit + "\n" + *messages;
  return true;
}

// Writes a program taken from the cache into the solution's folder, where nothing is.
bool WriteProgram(const std::filesystem::path& program, std::string_view bytes,
                  std::string* failure) {
  int fd = open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  bool ok = fd >= 0;
  while (ok && !bytes.empty()) {
    ssize_t put = Retried([&] { return write(fd, bytes.data(), bytes.size()); });
    ok = put > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) *failure = ErrnoText(program, errno);
  return ok;
}

// The digest of a file of the solution's folder, for the cache's keys.
std::string DigestOf(const std::filesystem::path& file) {
  std::string hex, message;
  return FileDigest(file, DigestKind::Sha256, &hex, &message) ? hex : "unreadable: " + message;
}

// A compiled program's identity: its compile's key (a solution changed by one byte is
// run again, whatever the compiler made of it) and the digest of its bytes.
std::string CompiledIdentity(const std::string& compileKey, std::string_view program) {
  return "compiled " + CacheDigest(compileKey) + " " + CacheDigest(program);
}

// The compile of s by command, from the cache where it holds it, else made (and then
// stored in the cache, unless a limit stopped it). True when the compile was made or
// found, with ok and messages as RunCompiler gives them.
bool CompileOnce(const std::vector<std::string>& command, const std::string& source, Solution* s,
                 const SandboxOptions& sandbox, const CompilePlan& plan, TrialCache* cache,
                 bool* ok, std::string* messages) {
  const std::filesystem::path program = s->folder / "solution";
  std::string key;
  if (cache != nullptr) {
    key = CompileKey({cache->kit, cache->sandbox, source, DigestOf(s->folder / source), command,
                      ToolIdentity(command[0]), plan.limits});
    ++cache->compiles;
    std::string body, bytes;
    if (cache->store.Get(key, plan.limits.outputBytes + 2 * CompilerKept, &body) &&
        ParseCompiled(body, ok, messages, &bytes)) {
      if (*ok && !WriteProgram(program, bytes, &s->failure)) return false;
      ++cache->compilesCached;
      if (*ok) s->identity = CompiledIdentity(key, bytes);
      return true;
    }
  }
  if (!RunCompiler(command, *s, sandbox, plan, program, ok, messages, &s->failure)) return false;
  if (cache == nullptr) return true;
  std::string bytes, message;
  if (*ok && !ReadRegularFile(program, plan.limits.outputBytes, &bytes, &message)) {
    s->failure = message;
    return false;
  }
  if (*ok) s->identity = CompiledIdentity(key, bytes);
  // A compile a limit stopped may end otherwise on a machine less loaded.
  if (messages->rfind(CompileStopped, 0) != 0 && !RunsStopped())
    cache->store.Put(key, CompiledBody(*ok, *messages, bytes));
  return true;
}

bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* failure) {
  std::error_code ec;
  if (!std::filesystem::copy_file(from, to, ec)) {
    *failure = from.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

CompilePlan CompilePlanOf(const RunOptions& options) {
  CompilePlan compile;
  compile.limits.cpuSeconds = options.compileSeconds;
  compile.limits.wallSeconds = 2 * options.compileSeconds + 1;
  compile.limits.memoryBytes = options.compileMemoryMiB << 20;
  compile.limits.outputBytes = options.compileFileMiB << 20;
  // The compiler's temporary files and the program, in memory: room for two of the
  // largest and a margin.
  compile.limits.tmpBytes = 2 * compile.limits.outputBytes + (64ull << 20);
  compile.limits.stderrKept = CompilerKept;
  compile.limits.stderrFromStart = true;
  return compile;
}

bool LanguageOf(const std::filesystem::path& path, Language* language, std::string* message) {
  std::string ext = path.extension().string();
  if (ext == ".cpp" || ext == ".cc") {
    *language = Language::Cpp;
  } else if (ext == ".c") {
    *language = Language::C;
  } else if (ext == ".py") {
    *language = Language::Python;
  } else {
    *language = Language::Executable;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *message = ErrnoText(path, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *message = path.string() + ": not a file";
    return false;
  }
  if (*language == Language::Executable && access(path.c_str(), X_OK) != 0) {
    *message =
        path.string() + ": neither an executable nor a source the kit knows (.cpp, .cc, .c, .py)";
    return false;
  }
  return true;
}

bool Prepare(Solution* s, const SandboxOptions& sandbox, const CompilePlan& plan,
             TrialCache* cache) {
  std::string seen = SolutionFolderSeenAs(sandbox, s->folder);
  switch (s->language) {
    case Language::Executable: {
      std::string name = s->path.filename().string();
      if (!CopyFile(s->path, s->folder / name, &s->failure)) return false;
      s->argv = {seen + "/" + name};
      if (cache != nullptr) s->identity = "executable " + DigestOf(s->folder / name);
      break;
    }
    case Language::Python: {
      std::string name = s->path.filename().string();
      if (!CopyFile(s->path, s->folder / name, &s->failure)) return false;
      s->argv = {"python3", seen + "/" + name};
      if (cache != nullptr)
        s->identity = "python " + DigestOf(s->folder / name) + "\n" + ToolIdentity("python3");
      break;
    }
    case Language::Cpp:
    case Language::C: {
      bool cpp = s->language == Language::Cpp;
      // The source keeps its name, which the compiler's messages then give; the
      // program is "solution" beside it.
      std::string source = s->path.filename().string();
      if (source == "solution") source += cpp ? ".cpp" : ".c";
      if (!CopyFile(s->path, s->folder / source, &s->failure)) return false;
      std::vector<std::string> command =
          cpp ? Words(std::getenv("CXX"), "g++") : Words(std::getenv("CC"), "cc");
      if (cpp) command.push_back("-std=c++17");
      for (const char* w : {"-O2", "-o", "solution"}) command.push_back(w);
      command.push_back("./" + source);  // never read as an option
      if (!cpp) command.push_back("-lm");
      bool ok = false;
      std::string messages;
      std::filesystem::path program = s->folder / "solution";
      if (!CompileOnce(command, source, s, sandbox, plan, cache, &ok, &messages)) return false;
      std::error_code ec;
      if (ok) {
        std::filesystem::permissions(program, std::filesystem::perms(0755), ec);
        if (ec) {
          s->failure = program.string() + ": " + ec.message();
          return false;
        }
      } else {
        s->compileError = true;
        s->compilerLines = Visible(FirstLines(messages, CompilerLinesShown));
        if (s->compilerLines.empty()) s->compilerLines = "the compiler failed and said nothing\n";
      }
      s->argv = {seen + "/solution"};
      break;
    }
  }
  return ShareWithRuns(s->folder, &s->failure);
}

}  // namespace nolpkit
