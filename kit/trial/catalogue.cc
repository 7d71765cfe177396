/*
 * Finds the folder of sample solutions and lists its sources. FindCatalogue tries its places in
 * turn and takes the first that IsCatalogue accepts; CatalogueSolutions then lists that folder,
 * and CatalogueKind reads a listed path's kind back from its parent folder.
 */
#include "trial/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// The other two kinds may be missing; CatalogueSolutions then lists none of them.
bool IsCatalogue(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder / "accepted", ec) && fs::is_directory(folder / "wrong_answer", ec);
}

bool IsSolution(const fs::path& file) {
  std::string ext = file.extension().string();
  std::error_code ec;
  return fs::is_regular_file(file, ec) &&
         (ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".py");
}

}  // namespace

bool FindCatalogue(const Context& context, fs::path* folder, std::string* message) {
  if (const char* named = std::getenv("NOLPKIT_SOLUTIONS"); named && *named) {
    if (IsCatalogue(named)) {
      *folder = named;
      return true;
    }
    *message = std::string(named) + " (named by NOLPKIT_SOLUTIONS): not a catalogue of solutions";
    // A variable set to a bad folder fails here, with no fall back to another catalogue; an empty
    // one counts as unset.
    return false;
  }
  // From /usr/bin/nolpkit this gives /usr/share/nolpkit/solutions.
  fs::path installed = context.self.parent_path().parent_path() / "share/nolpkit/solutions";
  if (IsCatalogue(installed)) {
    *folder = installed;
    return true;
  }
#ifdef NOLPKIT_SOURCE_SOLUTIONS
  if (IsCatalogue(NOLPKIT_SOURCE_SOLUTIONS)) {
    *folder = NOLPKIT_SOURCE_SOLUTIONS;
    return true;
  }
#endif
  *message = "the kit's catalogue of solutions is not installed (looked in " + installed.string() +
             "; NOLPKIT_SOLUTIONS names another)";
  return false;
}

std::vector<fs::path> CatalogueSolutions(const fs::path& folder) {
  std::vector<fs::path> all;
  for (const char* kind : CatalogueKinds) {
    std::vector<fs::path> some;
    std::error_code ec;
    // An error ends this kind's listing quietly, keeping what was already found.
    for (fs::directory_iterator it(folder / kind, ec), end; !ec && it != end; it.increment(ec))
      if (IsSolution(it->path())) some.push_back(it->path());
    // Directory order is unspecified, so sorting keeps the list repeatable.
    std::sort(some.begin(), some.end());
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

std::string CatalogueKind(const fs::path& solution) {
  return solution.parent_path().filename().string();
}

}  // namespace nolpkit
