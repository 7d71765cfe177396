#include "trial/set_pairs.h"

#include <system_error>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/read_open.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// True when path is a regular file (a link to one counts); otherwise message says why,
// the kind of what stands there named. Opened to tell, without waiting on a FIFO.
bool RegularFile(const fs::path& path, std::string* message) {
  Fd probe(OpenRegularForReading(path, message));
  return probe.fd >= 0;
}

}  // namespace

bool SetTestPairs(const fs::path& dir, const fs::path& extra, std::vector<TestPair>* tests,
                  std::string* message) {
  std::vector<TestPair> pairs;
  for (int k = 1; k <= TestCount; ++k)
    pairs.push_back({InputName(k), dir / InputName(k), dir / AnswerName(k)});
  if (!extra.empty()) {
    std::error_code ec;
    if (!fs::is_directory(extra, ec)) {
      *message = extra.string() + ": " + (ec ? ec.message() : "not a folder");
      return false;
    }
    const int count = CountExtraTests(extra);
    if (count == 0) {
      *message = (extra / ExtraInputName(1)).string() + ": no supplementary test there";
      return false;
    }
    for (int k = 1; k <= count; ++k)
      pairs.push_back({ExtraInputName(k), extra / ExtraInputName(k), extra / ExtraAnswerName(k)});
  }
  for (const TestPair& t : pairs)
    if (!RegularFile(t.input, message) || !RegularFile(t.answer, message)) return false;
  *tests = std::move(pairs);
  return true;
}

}  // namespace nolpkit
