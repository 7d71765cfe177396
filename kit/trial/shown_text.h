// How the trial shows what solutions and compilers wrote and what it measured: the
// first or last lines of a text, a text on one line, seconds with two decimals
// (Visible, which escapes what could act on a terminal, is declared in solution_run.h).
#pragma once

#include <string>

namespace nolpkit {

// The first lines of text, at most count of them.
std::string FirstLines(const std::string& text, int count);
// The last lines of text, at most count of them, without the line ends at its end.
std::string LastLines(std::string text, int count);
// Tabs and line ends as spaces, no blank at the end.
std::string OneLine(std::string text);
// "1.25".
std::string Seconds(double s);

}  // namespace nolpkit
