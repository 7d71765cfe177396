// A set whose line ends a transfer converted (every CR LF turned into LF): each
// subcommand says so once, with how to read it anyway, in place of a fault in every
// file; its verdict stays what it was.
#include "set/line_ends.h"

#include <gtest/gtest.h>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;

std::string WithoutReturns(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ConvertedLineEnds, AreToldOnceByEverySubcommand) {
  ASSERT_FALSE(kittest::TestSet().empty());
  kittest::TempFolder set;
  for (int k = 1; k <= 48; ++k) {
    for (const char* kind : {"nolp.i", "nolp.o"}) {
      const std::string name = kind + kittest::TwoDigits(k);
      ASSERT_TRUE(kittest::WriteWhole(
          set / name, WithoutReturns(kittest::ReadWhole(kittest::TestSet() / name))));
    }
  }
  EXPECT_TRUE(nolpkit::SetLooksConvertedToLf(set.path()));
  EXPECT_FALSE(nolpkit::SetLooksConvertedToLf(kittest::TestSet()));
  const std::string converted =
      "converted to line feed line ends (each CR LF turned into LF, as dos2unix or a Git setting "
      "does): ";
  const std::string regenerate = "running nolpgen again writes the originals";
  std::vector<std::string> inputs;
  for (int k = 1; k <= 48; ++k) inputs.push_back("nolp.i" + kittest::TwoDigits(k));
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string said;  // the sentence's start and its hint
  } cases[] = {
      {{"check"}, 1, "the 96 files of the set look " + converted + "nolpkit check --lf reads them"},
      {{"stats"},
       1,
       "nolpkit stats: the 96 files of the set look " + converted + "nolpkit stats --lf"},
      {{"verify"}, 1, "the 96 files of the set look " + converted + "nolpkit check --lf"},
      {{"judge", "nolp.i07"},
       1,
       "nolpkit judge: nolp.i07 looks " + converted + "nolpkit judge --lf"},
      {{"validate", "nolp.i07"},
       43,
       "nolpkit validate: nolp.i07 looks " + converted + "nolpkit validate --lf reads it as it is"},
      {{"validate"},
       43,
       "nolpkit validate: all 48 files look " + converted + "nolpkit validate --lf"},
  };
  cases[5].args.insert(cases[5].args.end(), inputs.begin(), inputs.end());
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NOLPKIT_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = kittest::Run(argv, set.path());
    const std::string all = run.out + run.err;
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
    EXPECT_EQ(run.exitCode, c.exit) << all;
    EXPECT_EQ(Count(all, c.said), 1u) << c.said << " in\n" << all;
    EXPECT_EQ(Count(all, regenerate), 1u) << all;
    // No fault of each file besides (a file named alone keeps its one message).
    EXPECT_LE(Count(all, "a line feed without a carriage return"), c.args.size() == 2 ? 1u : 0u)
        << all;
    EXPECT_LE(Count(all, "\n"), 3u) << all;
  }
  // Read as they are, they are the set.
  for (const char* subcommand : {"check", "stats"}) {
    auto run = kittest::Run({NOLPKIT_PATH, subcommand, "--lf"}, set.path());
    EXPECT_EQ(run.exitCode, 0) << subcommand << ": " << run.out << run.err;
  }
}

}  // namespace
