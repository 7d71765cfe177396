// Inputs that the validator must reject, one fault each, as a problem package ships
// them (data/invalid_input/ of the 2025-09 format) so that a judging system's verifier
// checks that the package's validator refuses every one.
#pragma once

#include <string>
#include <vector>

namespace nolpkit {

struct InvalidInput {
  std::string name;         // the test's name: a-z, 0-9 and '_'
  std::string input;        // the file, with the package's line ends
  std::string description;  // one line: what is wrong with it
};

// The invalid inputs in the order of their names. With crlf the lines end in CR LF, as
// the package's validator then reads them, else in a line feed alone; each input is
// otherwise valid up to its one fault, so that the validator refuses it for that fault.
std::vector<InvalidInput> InvalidInputs(bool crlf);

}  // namespace nolpkit
