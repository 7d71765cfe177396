// hack's candidates: every one valid as validate reads it, the same for the same seed,
// and each strategy's own.
#include "trial/hack_cases.h"

#include <gtest/gtest.h>

#include <set>

#include "set/validator.h"

namespace {

using namespace nolpkit;

TEST(HackCases, EveryCandidateIsValidAndMadeFromTheSeedAlone) {
  const std::size_t strategies = HackStrategies().size();
  std::set<std::size_t> seen;
  // With eight strategies this covers rounds 0 to 39 of each, past round 12, where GrowingSize
  // lifts its cap from 200 to 1000 points.
  for (std::uint64_t index = 0; index < 40 * strategies; ++index) {
    std::size_t strategy = 0, again = 0;
    HackInput input = HackCandidate(7, index, &strategy);
    EXPECT_EQ(strategy, index % strategies);
    seen.insert(strategy);
    const std::string text = HackInputText(input);
    InputStats stats;
    std::string message;
    ASSERT_TRUE(ValidateInputBytes(text, false, 0, &stats, &message))
        << HackStrategies()[strategy].name << " round " << index / strategies << ": " << message;
    EXPECT_EQ(HackAnswers(input).size(), input.cases.size());
    // Each call seeds its own generator from seed, strategy and round, so a repeat must match byte
    // for byte; state kept between calls would break this.
    EXPECT_EQ(HackInputText(HackCandidate(7, index, &again)), text);
  }
  EXPECT_EQ(seen.size(), strategies);
  std::size_t s = 0;
  EXPECT_NE(HackInputText(HackCandidate(7, 0, &s)), HackInputText(HackCandidate(8, 0, &s)));
}

TEST(HackCases, AnswersComeFromTheKitsJudge) {
  HackInput input;
  // The first case mirrors about (1, 1, 1); in the second, 0 and 3 pair up but 1 would need a 2; a
  // lone point is its own mirror.
  input.cases = {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, {{5, 5, 5}}};
  EXPECT_EQ(HackAnswerText(HackAnswers(input)), "YES\r\nNO\r\nYES\r\n");
  EXPECT_EQ(HackInputText(input), "3\r\n0 0 0 1 1 1 2 2 2\r\n0 0 0 1 1 1 3 3 3\r\n5 5 5\r\n");
}

}  // namespace
