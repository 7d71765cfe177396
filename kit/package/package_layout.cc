// The problem package's files in memory. Every key written below is one that the
// version's document defines and that Kattis' verifier (problemtools' verifyproblem)
// reads without a warning; where the two differ the verifier, the real client, wins.
#include "package/package_layout.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "package/invalid_inputs.h"
#include "package/package_figure.h"
#include "trial/solution_run.h"

namespace nolpkit {

namespace {

// The folders of submissions/ that export fills, the same in both versions (legacy's
// partially_accepted is for scoring problems only).
const char* const SubmissionFolders[] = {"accepted", "wrong_answer", "time_limit_exceeded",
                                         "run_time_error"};

// The line in the validator's source that sets its default line ends.
const char ValidatorCrlfDefault[] = "#define NOLP_VALIDATOR_LF_DEFAULT 0\n";
const char ValidatorLfDefault[] = "#define NOLP_VALIDATOR_LF_DEFAULT 1\n";

// Well-formed UTF-8 with no control character: what a line of metadata may hold.
bool IsTextLine(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    }
    int more = c >= 0xf0 && c <= 0xf4 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) return false;
    unsigned code = c & (0x3f >> more);
    for (int k = 1; k <= more; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = code << 6 | (next & 0x3f);
    }
    // No overlong form, no surrogate, nothing above U+10FFFF; no C1 control and neither
    // of U+FFFE and U+FFFF, which YAML does not take in a file.
    if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || code > 0x10ffff ||
        (code >= 0xd800 && code <= 0xdfff) || (code >= 0x80 && code <= 0x9f) || code == 0xfffe ||
        code == 0xffff)
      return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// A YAML scalar in double quotes: nothing in it is read as a number, a boolean or a
// key, whatever the setter wrote.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Text for LaTeX's text mode, its special characters made literal.
std::string LatexText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\textbackslash{}";
        break;
      case '^':
        out += "\\textasciicircum{}";
        break;
      case '~':
        out += "\\textasciitilde{}";
        break;
      case '{':
      case '}':
      case '$':
      case '&':
      case '#':
      case '_':
      case '%':
        out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The authors of "A, B and C" (the legacy `author` key's own rule), for 2023-07's list.
std::vector<std::string> SplitAuthors(std::string_view text) {
  std::vector<std::string> authors;
  std::string current;
  auto flush = [&] {
    std::size_t first = current.find_first_not_of(' ');
    std::size_t last = current.find_last_not_of(' ');
    if (first != std::string::npos) authors.push_back(current.substr(first, last - first + 1));
    current.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') {
      flush();
    } else if (text.substr(i, 5) == " and " || text.substr(i, 3) == " & ") {
      flush();
      i += text[i + 1] == '&' ? 1 : 3;
    } else {
      current += text[i];
    }
  }
  flush();
  return authors;
}

// What a file name of the package may be (the format's rule, the stricter of its two
// versions): 2 to 255 letters, digits, ".", "_" and "-", beginning and ending with a
// letter or a digit.
bool IsFileName(std::string_view name) {
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (name.size() < 2 || name.size() > 255 || !alnum(name.front()) || !alnum(name.back()))
    return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return alnum(c) || c == '.' || c == '_' || c == '-'; });
}

std::string WithLfEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

std::string WithCrlfEnds(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

bool IsUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool CheckMetadata(const PackageContent& content, std::string* message) {
  const PackageMetadata& m = content.metadata;
  const std::pair<const char*, const std::string*> texts[] = {{"name", &m.name},
                                                              {"author", &m.author},
                                                              {"source", &m.source},
                                                              {"rights owner", &m.rightsOwner}};
  for (const auto& [what, text] : texts) {
    if (!IsTextLine(*text)) {
      *message = std::string("the ") + what +
                 " holds a control character or a byte that is not UTF-8: one line of text "
                 "is what the format takes";
      return false;
    }
  }
  if (IsBlank(m.name)) {
    *message = "the name is empty";
    return false;
  }
  const std::vector<std::string>& licenses = PackageLicenses();
  if (std::find(licenses.begin(), licenses.end(), m.license) == licenses.end()) {
    *message = "the license \"" + m.license + "\" is none of the format's:";
    for (const std::string& key : licenses) *message += " \"" + key + "\"";
    return false;
  }
  if (m.license == "public domain" && !IsBlank(m.rightsOwner)) {
    *message = "a problem in the public domain has no rights owner";
    return false;
  }
  if (m.license != "unknown" && m.license != "public domain" && IsBlank(m.author) &&
      IsBlank(m.source) && IsBlank(m.rightsOwner)) {
    *message = "the license \"" + m.license + "\" needs an author, a source or a rights owner";
    return false;
  }
  if (m.timeLimit && *m.timeLimit < 1) {
    *message = "the time limit is " + std::to_string(*m.timeLimit) + " s: 1 s at least";
    return false;
  }
  if (m.memoryMiB < 1) {
    *message = "the memory limit is " + std::to_string(m.memoryMiB) + " MiB: 1 MiB at least";
    return false;
  }
  if (!m.uuid.empty() && !IsUuid(m.uuid)) {
    *message = "the uuid \"" + m.uuid +
               "\" is not of the form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx in lower-case hex "
               "digits";
    return false;
  }
  return true;
}

bool CheckTests(const std::vector<PackageTest>& tests, const char* group, std::string* message) {
  for (std::size_t i = 0; i < tests.size(); ++i) {
    if (!IsTextLine(tests[i].description)) {
      *message = std::string("the description of ") + group + " test " + std::to_string(i + 1) +
                 " is not one line of UTF-8 text";
      return false;
    }
  }
  return true;
}

bool CheckSubmissions(const std::vector<PackageSubmission>& submissions, std::string* message) {
  std::set<std::string> seen;
  for (const PackageSubmission& s : submissions) {
    std::size_t slash = s.path.find('/');
    std::string folder = s.path.substr(0, slash);
    std::string name = slash == std::string::npos ? "" : s.path.substr(slash + 1);
    bool known = std::any_of(std::begin(SubmissionFolders), std::end(SubmissionFolders),
                             [&](const char* f) { return folder == f; });
    if (!known || !IsFileName(name)) {
      *message = "submission \"" + s.path +
                 "\": not FOLDER/NAME with FOLDER one of accepted, wrong_answer, "
                 "time_limit_exceeded, run_time_error and NAME 2 to 255 letters, digits, "
                 "'.', '_' and '-', a letter or digit at each end";
      return false;
    }
    if (!seen.insert(s.path).second) {
      *message = "submission \"" + s.path + "\" is given twice";
      return false;
    }
  }
  return true;
}

// The limits as problem.yaml gives them: the memory always, the time when it is set.
std::string LimitsYaml(const PackageMetadata& m) {
  std::string y = "limits:\n";
  if (m.timeLimit) y += "  time_limit: " + std::to_string(*m.timeLimit) + "\n";
  return y + "  memory: " + std::to_string(m.memoryMiB) + "\n";
}

std::string LegacyYaml(const PackageContent& content, const std::string& uuid) {
  const PackageMetadata& m = content.metadata;
  std::string y =
      "# The nolp test set as a problem package, written by nolpkit. name, author, source,\n"
      "# license and rights_owner are the setter's; the uuid stays the same for the same set.\n"
      "problem_format_version: legacy\n";
  y += "name: " + Quoted(m.name) + "\n";
  y += "uuid: " + Quoted(uuid) + "\n";
  if (!IsBlank(m.author)) y += "author: " + Quoted(m.author) + "\n";
  if (!IsBlank(m.source)) y += "source: " + Quoted(m.source) + "\n";
  y += "license: " + Quoted(m.license) + "\n";
  if (!IsBlank(m.rightsOwner)) y += "rights_owner: " + Quoted(m.rightsOwner) + "\n";
  y += "# The default output validator, comparing the answers' words with upper and lower\n"
       "# case told apart: \"yes\" is not \"YES\".\n"
       "validation: default\n"
       "validator_flags: case_sensitive\n";
  if (m.timeLimit) {
    y += "# The time limit: DOMjudge reads it from .timelimit; Kattis computes its own from\n"
         "# the slowest accepted submission (time_multiplier, 5 by default).\n";
  }
  y += "limits:\n  memory: " + std::to_string(m.memoryMiB) + "\n";
  return y;
}

// The metadata of the later versions: credits in place of author, the limits.
std::string LaterYaml(const PackageContent& content, const std::string& uuid) {
  const PackageMetadata& m = content.metadata;
  const bool draft = content.format == PackageFormat::V2023_07;
  std::string y =
      "# The nolp test set as a problem package, written by nolpkit. name, credits, source,\n"
      "# license and rights_owner are the setter's; the uuid stays the same for the same set.\n";
  y += draft ? "# The output validator's flag (case matters) is in data/testdata.yaml.\n"
               "problem_format_version: 2023-07-draft\n"
             : "# The output validator's arguments (case matters) are in the test_group.yaml\n"
               "# of data/sample/ and data/secret/.\n"
               "problem_format_version: 2025-09\n";
  y += "name: " + Quoted(m.name) + "\n";
  y += "uuid: " + Quoted(uuid) + "\n";
  std::vector<std::string> authors = SplitAuthors(m.author);
  if (!authors.empty()) {
    y += "credits:\n  authors:\n";
    for (const std::string& a : authors) y += "  - " + Quoted(a) + "\n";
  }
  if (!IsBlank(m.source)) y += "source: " + Quoted(m.source) + "\n";
  y += "license: " + Quoted(m.license) + "\n";
  if (!IsBlank(m.rightsOwner)) y += "rights_owner: " + Quoted(m.rightsOwner) + "\n";
  return y + LimitsYaml(m);
}

// True when the package carries the kit's own samples, which the statements' notes
// explain.
bool HasOwnSamples(const PackageContent& content) {
  std::vector<PackageTest> own = PackageSamples();
  return content.samples.size() == own.size() &&
         std::equal(own.begin(), own.end(), content.samples.begin(),
                    [](const PackageTest& a, const PackageTest& b) {
                      return a.input == b.input && a.answer == b.answer;
                    });
}

// n with a comma between each three digits.
std::string Thousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// The sizes that a reader's buffers must take: the longest line of the packaged
// tests (without its line end) and the largest file, in the package's line ends.
struct DataSizes {
  std::size_t longestLine = 0;
  std::size_t largestFile = 0;
};

DataSizes Sizes(const PackageContent& content) {
  DataSizes d;
  const std::size_t end = content.crlf ? 2 : 1;
  for (const PackageTest& t : content.tests) {
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t at = t.input.find('\n'); at != std::string::npos;
         at = t.input.find('\n', start)) {
      std::size_t length = at - start - (at > start && t.input[at - 1] == '\r');
      d.longestLine = std::max(d.longestLine, length);
      ++lines;
      start = at + 1;
    }
    const std::size_t returns =
        static_cast<std::size_t>(std::count(t.input.begin(), t.input.end(), '\r'));
    d.largestFile = std::max(d.largestFile, t.input.size() - returns + lines * (end - 1));
  }
  return d;
}

// The words of a statement that differ between LaTeX and Markdown.
struct Markup {
  bool latex;
  bool environments;  // 2025-09's Input and Output environments, not sections
};

std::string Heading(const Markup& k, const char* title, const char* environment) {
  if (!k.latex) return std::string("## ") + title + "\n\n";
  if (k.environments && environment != nullptr)
    return std::string("\\begin{") + environment + "}\n\n";
  // Beside 2025-09's environments, which head their part as a subsection, the other
  // parts take the same rank.
  return std::string(k.environments ? "\\subsection*{" : "\\section*{") + title + "}\n\n";
}

std::string EndOf(const Markup& k, const char* environment) {
  return k.latex && k.environments ? std::string("\n\\end{") + environment + "}\n" : "";
}

std::string Code(const Markup& k, const char* text) {
  return k.latex ? std::string("\\texttt{") + text + "}" : std::string("`") + text + "`";
}

// The task's facts, as the validator enforces them; the limits; the samples' notes.
std::string StatementBody(const PackageContent& content, const Markup& k) {
  const std::string emph = k.latex ? "\\emph{centrally symmetric}" : "*centrally symmetric*";
  std::string s =
      "A finite set $P$ of points in space is " + emph +
      " when there is a\n"
      "point $c$, its centre, such that for every point $p$ of $P$ the point $2c - p$,\n"
      "the reflection of $p$ through $c$, belongs to $P$ as well. The centre need not have\n"
      "integer coordinates: the points $(0, 0, 0)$ and $(1, 1, 1)$ are symmetric about\n"
      "$(\\frac{1}{2}, \\frac{1}{2}, \\frac{1}{2})$, and a single point is symmetric about\n"
      "itself.\n\n";
  if (k.latex) s += std::string("\\illustration{0.45}{figure.pdf}{") + FigureCaption() + "}\n";
  s += "You are given several sets of points with integer coordinates. Decide for each\n"
       "whether it is centrally symmetric.\n\n";
  s += Heading(k, "Input", "Input");
  s += "The first line holds the number of cases $T$ ($1 \\le T \\le 100$). Each of the\n"
       "following $T$ lines holds one case: the $3n$ integers\n"
       "$x_1\\ y_1\\ z_1\\ x_2\\ y_2\\ z_2\\ \\ldots\\ x_n\\ y_n\\ z_n$ of its $n$ points\n"
       "($1 \\le n \\le 1000$), with $-15000 \\le x_i, y_i, z_i \\le 15000$. The number $n$\n"
       "is not given: a line holds a multiple of three integers, and each three in turn are\n"
       "a point. The points of a case are pairwise distinct.\n\n"
       "The integers are written in their shortest decimal form (no plus sign, no leading\n"
       "zero, zero never as ";
  s += k.latex ? "$-0$" : "-0";
  s += "), one blank between two of them and none at the start or the\n"
       "end of a line. Every line, the last one too, ends with ";
  s += content.crlf ? "a carriage return and a line feed" : "a line feed";
  s += ", and nothing follows\n"
       "the last line.\n\n";
  const DataSizes sizes = Sizes(content);
  const std::size_t end = content.crlf ? 2 : 1;
  // 3000 integers of at most 6 characters, 2999 blanks between them; 100 such lines.
  const std::size_t longest = 3000 * 6 + 2999;
  const std::size_t largest = 3 + end + 100 * (longest + end);
  s += "Lines are long: a case line may hold up to " + Thousands(longest) +
       " characters before its line end,\n"
       "and a file up to " +
       Thousands(largest) + " bytes.";
  if (sizes.largestFile > 0) {
    s += " In the tests the longest line has " + Thousands(sizes.longestLine) +
         " characters\n"
         "and the largest file " +
         Thousands(sizes.largestFile) + " bytes.";
  }
  s += " Read the input number by number, or into a buffer\n"
       "that grows; a fixed buffer of a few thousand characters is too small.\n";
  s += EndOf(k, "Input") + "\n";
  s += Heading(k, "Output", "Output");
  s += "For each case, in the order of the input, print one line: " + Code(k, "YES") +
       " when its\n"
       "points form a centrally symmetric set, otherwise " +
       Code(k, "NO") +
       ". Upper and lower case\n"
       "are told apart: " +
       Code(k, "yes") + " is a wrong answer.\n";
  s += EndOf(k, "Output") + "\n";
  s += Heading(k, "Limits", nullptr);
  const PackageMetadata& m = content.metadata;
  if (m.timeLimit) {
    s += "The time limit is " + std::to_string(*m.timeLimit) + " second" +
         (*m.timeLimit == 1 ? "" : "s") + " for each test file, the memory limit " +
         std::to_string(m.memoryMiB) + " MiB.\n";
  } else {
    s += "The memory limit is " + std::to_string(m.memoryMiB) + " MiB.\n";
  }
  if (!HasOwnSamples(content)) return s;
  s += "\n" + Heading(k, "Notes", nullptr);
  s += "In the first sample, two points are always symmetric about their midpoint; the\n"
       "three points of the second case are symmetric about the middle one, $(0, 0, 0)$;\n"
       "the three corners of the third case are not symmetric.\n\n"
       "In the second sample, a centre of a set is always the mean of its points, for the\n"
       "reflection through the centre maps the set, and so its mean, onto itself. In the\n"
       "first case the mean is $(2, 0, 0)$, and the reflection through it swaps\n"
       "$(0, 0, 0)$ with $(4, 0, 0)$ and $(1, 2, 3)$ with $(3, -2, -3)$: symmetric. In the\n"
       "second case the last point is $(3, -2, -2)$, the mean is $(2, 0, \\frac{1}{4})$, and\n"
       "the reflection of $(0, 0, 0)$ through it, $(4, 0, \\frac{1}{2})$, is no point of the set: "
       "no\n"
       "centre fits, whichever points one tries to pair.\n";
  return s;
}

std::string LatexStatement(const PackageContent& content) {
  const std::string name = content.metadata.name;
  const std::string latexName = LatexText(name);
  std::string s;
  // A name that LaTeX had to change is given plain too, as the package's name.
  if (latexName != name) s += "%% plainproblemname: " + name + "\n";
  s += "\\problemname{" + latexName + "}\n\n";
  s += "% Written by nolpkit from the task's facts, for the setter to edit. The samples\n"
       "% (data/sample/) are added by the judging system.\n\n";
  return s + StatementBody(content, {true, content.format == PackageFormat::V2025_09});
}

// The same facts in Markdown; the judging system puts the name above it.
std::string MarkdownStatement(const PackageContent& content) {
  return "<!-- Written by nolpkit from the task's facts, for the setter to edit. The samples\n"
         "(data/sample/) are added by the judging system. -->\n\n" +
         StatementBody(content, {false, false});
}

// A group's tests as files: base.in, base.ans, and the description in the version's
// form.
void AddTests(const PackageContent& content, const std::vector<PackageTest>& tests,
              const std::string& folder, std::size_t width, std::vector<PackageFile>* files) {
  for (std::size_t i = 0; i < tests.size(); ++i) {
    std::string number = std::to_string(i + 1);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    const std::string base = folder + number;
    const PackageTest& t = tests[i];
    files->push_back({base + ".in", content.crlf ? WithCrlfEnds(t.input) : WithLfEnds(t.input)});
    files->push_back({base + ".ans", content.crlf ? WithCrlfEnds(t.answer) : WithLfEnds(t.answer)});
    if (content.format == PackageFormat::Legacy) {
      files->push_back({base + ".desc", t.description + "\n"});
    } else {
      files->push_back({base + ".yaml", "description: " + Quoted(t.description) + "\n"});
    }
  }
}

}  // namespace

bool ParsePackageFormat(std::string_view text, PackageFormat* format) {
  if (text == "legacy") {
    *format = PackageFormat::Legacy;
  } else if (text == "2023-07") {
    *format = PackageFormat::V2023_07;
  } else if (text == "2025-09") {
    *format = PackageFormat::V2025_09;
  } else {
    return false;
  }
  return true;
}

const char* PackageFormatName(PackageFormat format) {
  switch (format) {
    case PackageFormat::Legacy:
      return "legacy";
    case PackageFormat::V2023_07:
      return "2023-07";
    case PackageFormat::V2025_09:
      break;
  }
  return "2025-09";
}

const std::vector<std::string>& PackageLicenses() {
  static const std::vector<std::string> licenses = {
      "unknown", "public domain", "cc0", "cc by", "cc by-sa", "educational", "permission"};
  return licenses;
}

std::vector<PackageTest> PackageSamples() {
  return {
      {"3\r\n1 1 1 3 5 7\r\n-2 0 4 0 0 0 2 0 -4\r\n0 0 0 1 0 0 0 1 0\r\n", "YES\r\nYES\r\nNO\r\n",
       "sample 1: two points (YES), three on a line, about the middle one (YES), three corners "
       "(NO)"},
      {"2\r\n0 0 0 4 0 0 1 2 3 3 -2 -3\r\n0 0 0 4 0 0 1 2 3 3 -2 -2\r\n", "YES\r\nNO\r\n",
       "sample 2: two pairs with one midpoint (YES), then one coordinate moved (NO)"},
  };
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

std::string PackageUuid(std::string_view setDigests) {
  std::string hash = Sha256Hex(std::string("nolp problem package\n") + std::string(setDigests));
  if (hash.size() < 32) return {};
  hash.resize(32);
  hash[12] = '8';                                                         // version 8
  hash[16] = "89ab"[std::string("0123456789abcdef").find(hash[16]) & 3];  // variant 10
  return hash.substr(0, 8) + "-" + hash.substr(8, 4) + "-" + hash.substr(12, 4) + "-" +
         hash.substr(16, 4) + "-" + hash.substr(20, 12);
}

int PackageTimeLimit(double slowest, PackageFormat format) {
  // 2025-09's ac_to_time_limit is 2 by default, as 2023-07's.
  return PackageTimeLimit(
      slowest, format == PackageFormat::Legacy ? LegacyTimeMultiplier : V2023TimeMultiplier);
}

bool LayOutPackage(const PackageContent& content, std::vector<PackageFile>* files,
                   std::string* message) {
  if (!CheckMetadata(content, message) || !CheckTests(content.tests, "secret", message) ||
      !CheckTests(content.samples, "sample", message) ||
      !CheckSubmissions(content.submissions, message))
    return false;
  if (content.tests.empty()) {
    *message = "no tests: a package needs one in data/secret/ at least";
    return false;
  }
  std::string validator = content.validatorSource;
  std::size_t at = validator.find(ValidatorCrlfDefault);
  if (at == std::string::npos) {
    *message = std::string("the validator's source has no line \"") +
               std::string(ValidatorCrlfDefault, sizeof ValidatorCrlfDefault - 2) + "\"";
    return false;
  }
  if (!content.crlf) validator.replace(at, sizeof ValidatorCrlfDefault - 1, ValidatorLfDefault);
  const std::string uuid =
      content.metadata.uuid.empty() ? PackageUuid(content.setDigests) : content.metadata.uuid;
  if (uuid.empty()) {
    *message = "SHA-256 failed in OpenSSL";
    return false;
  }

  std::vector<PackageFile> out;
  const std::string args =
      "# The default output validator, with upper and lower case told apart.\n"
      "output_validator_args: [case_sensitive]\n";
  switch (content.format) {
    case PackageFormat::Legacy:
      out.push_back({"problem.yaml", LegacyYaml(content, uuid)});
      out.push_back({"problem_statement/problem.en.tex", LatexStatement(content)});
      out.push_back({"problem_statement/figure.pdf", FigurePdf()});
      if (content.metadata.timeLimit)
        out.push_back({".timelimit", std::to_string(*content.metadata.timeLimit) + "\n"});
      break;
    case PackageFormat::V2023_07:
      out.push_back({"problem.yaml", LaterYaml(content, uuid)});
      out.push_back({"statement/problem.en.md", MarkdownStatement(content)});
      out.push_back({"data/testdata.yaml",
                     "# The default output validator, with upper and lower case told apart.\n"
                     "output_validator_flags: case_sensitive\n"});
      break;
    case PackageFormat::V2025_09:
      // One statement for English, in LaTeX, which every client of this version reads.
      out.push_back({"problem.yaml", LaterYaml(content, uuid)});
      out.push_back({"statement/problem.en.tex", LatexStatement(content)});
      out.push_back({"statement/figure.pdf", FigurePdf()});
      out.push_back({"data/sample/test_group.yaml", args});
      out.push_back({"data/secret/test_group.yaml", args});
      for (const InvalidInput& i : InvalidInputs(content.crlf)) {
        out.push_back({"data/invalid_input/" + i.name + ".in", i.input});
        out.push_back({"data/invalid_input/" + i.name + ".yaml",
                       "description: " + Quoted(i.description) + "\n"});
      }
      break;
  }
  // Samples as 1, 2, ...: the LaTeX class of the statement includes data/sample/1 to 9
  // by those names.
  AddTests(content, content.samples, "data/sample/", 1, &out);
  AddTests(content, content.tests, "data/secret/",
           std::max<std::size_t>(2, std::to_string(content.tests.size()).size()), &out);
  out.push_back({"input_validators/nolp/validator.cpp", std::move(validator)});
  for (const PackageSubmission& s : content.submissions)
    out.push_back({"submissions/" + s.path, s.source});
  std::sort(out.begin(), out.end(),
            [](const PackageFile& a, const PackageFile& b) { return a.path < b.path; });
  *files = std::move(out);
  return true;
}

}  // namespace nolpkit
