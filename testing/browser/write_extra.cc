// write_extra DIR: the kit's supplementary tests (ExtraTests) written into DIR, a new
// folder, under the names `nolpkit extra` gives them (extra.i01, extra.o01, ...), for
// the browser test's page.
#include <cstdio>
#include <filesystem>
#include <string>

#include "extra_tests.h"
#include "safe_write.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_extra DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  if (!std::filesystem::create_directory(dir, ec)) {
    std::fprintf(stderr, "write_extra: %s: cannot be made a new folder\n", argv[1]);
    return 2;
  }
  for (const nolpkit::ExtraTest& test : nolpkit::ExtraTests(false)) {
    std::string message;
    if (!nolpkit::WriteNewFile(dir / test.inputName, test.input, &message) ||
        !nolpkit::WriteNewFile(dir / test.answerName, test.answer, &message)) {
      std::fprintf(stderr, "write_extra: %s\n", message.c_str());
      return 2;
    }
  }
  return 0;
}
