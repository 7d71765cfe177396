// How the package tests find the judging systems' own tools (kittest::FindTool): where
// the variable names one, else on PATH; a variable that names no program is a fault of
// the setting, told, where a tool found nowhere makes the test skip.
#include <gtest/gtest.h>

#include "kit_support.h"

namespace {

TEST(FindTool, TakesTheVariableThenPath) {
  kittest::TempFolder work;
  const std::string program = work / "bin/verifier";
  std::filesystem::create_directory(work.path() / "bin");
  ASSERT_TRUE(kittest::WriteWhole(program, "#!/bin/sh\n"));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const std::string plain = work / "plain";  // not executable
  const std::string folder = work.path().string();
  ASSERT_TRUE(kittest::WriteWhole(plain, ""));
  const char* const variable = "NOLP_FIND_TOOL_TEST";
  const std::string path = std::string("/nonexistent::") + (work / "bin");
  struct Case {
    const char* named;  // the variable's value; nullptr: unset
    const char* path;   // PATH
    std::string found;
    bool misnamed;
  } cases[] = {
      {nullptr, path.c_str(), program, false},
      {nullptr, "/nonexistent", "", false},
      {"", path.c_str(), program, false},  // empty is unset
      {program.c_str(), "/nonexistent", program, false},
      {"/nonexistent/verifier", path.c_str(), "", true},  // not PATH's in its place
      {plain.c_str(), path.c_str(), "", true},
      {folder.c_str(), path.c_str(), "", true},
  };
  const std::string savedPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.named != nullptr ? c.named : "(unset)") + " with PATH " + c.path);
    if (c.named != nullptr) {
      setenv(variable, c.named, 1);
    } else {
      unsetenv(variable);
    }
    setenv("PATH", c.path, 1);
    const kittest::Tool tool = kittest::FindTool(variable, "verifier");
    EXPECT_EQ(tool.path.string(), c.found);
    EXPECT_EQ(tool.misnamed, c.misnamed);
    EXPECT_EQ(tool.problem.empty(), !c.found.empty()) << tool.problem;
    if (c.found.empty() && !c.misnamed) {
      EXPECT_EQ(tool.problem, std::string("verifier is not on PATH and ") + variable +
                                  " names none: nothing to run it with");
    }
  }
  setenv("PATH", savedPath.c_str(), 1);
  unsetenv(variable);
}

}  // namespace
