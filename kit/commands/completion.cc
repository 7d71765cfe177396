/*
 * Writes a bash or zsh completion script out of the options and subcommands declared on the
 * CLI::App, so that a newly declared option is completed without a change here. CompletionScript
 * first turns the app into a Table of plain Command and Word values; the two writers then read
 * that table and no longer the app. The kind of value found for a word decides which shell action
 * completes it. Text passes through up to three layers of quoting, C++, the shell and zsh's
 * _arguments, and each helper deals with one of the latter two.
 */
#include "commands/completion.h"

#include <CLI/CLI.hpp>
#include <string_view>
#include <vector>

namespace nolpkit {

namespace {

// What a word after an option, or a positional argument, completes to.
enum class Values { Nothing, Folders, Files, Choices };

// One option or positional argument, as Describe fills it in. takesValue is set for named options
// and many for positional ones; the other kind keeps the default.
struct Word {
  std::vector<std::string> names;  // "-C", "--dir"; empty for a positional argument
  std::string label;               // DIR, FILE, TEXT, ... as --help shows it
  std::string description;
  bool takesValue = false;
  bool many = false;  // a positional argument that takes any number of words
  Values values = Values::Nothing;
  std::vector<std::string> choices;
};

// The program itself or one of its subcommands; both are gathered the same way.
struct Command {
  std::string name;
  std::string description;
  std::vector<Word> options;      // named ones, in --help's order
  std::vector<Word> positionals;  // in the order they are taken
};

// The choices of a validator that --help shows as "{a,b,c}" after the type's name.
std::vector<std::string> Choices(const std::string& typeName) {
  std::vector<std::string> choices;
  // For "TEXT:{bash,zsh}" open is 4 and close 14, so the list is the 8 characters from 6 on,
  // "bash,zsh". Without ":{" open is npos, the second search finds nothing either, and the result
  // is empty.
  const std::size_t open = typeName.find(":{");
  const std::size_t close = typeName.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  std::string_view list(typeName.data() + open + 2, close - open - 2);
  // After the last piece start is list.size() + 1, which ends the loop.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    // Empty pieces are dropped: "a,,b" gives a and b.
    if (comma > start) choices.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return choices;
}

// An option with a short or long name is treated as named and returns early; what is left is
// positional. The two take their label from different places: the type name for the first, the
// argument's own name for the second.
Word Describe(const CLI::Option& option) {
  Word word;
  for (const std::string& name : option.get_snames()) word.names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) word.names.push_back("--" + name);
  word.description = option.get_description();
  const std::string typeName = option.get_type_name();
  word.choices = Choices(typeName);
  if (!word.names.empty()) {
    // A flag expects no value, so its maximum is 0.
    word.takesValue = option.get_expected_max() != 0;
    // Cuts off what validators add after the colon; without a colon find gives npos and the whole
    // name stays.
    word.label = typeName.substr(0, typeName.find(':'));
    // Choices win over the label. A label that is neither DIR nor FILE, such as TEXT, leaves
    // Nothing. The --extra option of check has the type name DIR and so completes to folders.
    if (!word.choices.empty())
      word.values = Values::Choices;
    else if (word.label == "DIR")
      word.values = Values::Folders;
    else if (word.label == "FILE")
      word.values = Values::Files;
    return word;
  }
  // A positional argument is a path: a folder where it is named DIR.
  word.label = option.get_name();
  word.many = option.get_items_expected_max() > 1;
  word.values = !word.choices.empty() ? Values::Choices
                : word.label == "DIR" ? Values::Folders
                                      : Values::Files;
  return word;
}

// Sorts the words by whether they have names. ZshOption relies on this: it takes the first and
// last name of an option without looking whether there is one.
Command Gather(const CLI::App& app) {
  Command command{app.get_name(), app.get_description(), {}, {}};
  for (const CLI::Option* option : app.get_options()) {
    Word word = Describe(*option);
    (word.names.empty() ? command.positionals : command.options).push_back(word);
  }
  return command;
}

// What main.cc takes in place of --help: "help [SUBCOMMAND]".
const char* const HelpWord = "help";
// Used by the zsh script, which shows descriptions; the bash script offers bare words.
const char* const HelpDescription = "Print the help of nolpkit or of one subcommand";

// The help word is not put in here; both writers add it themselves.
struct Table {
  Command top;
  std::vector<Command> subcommands;
};

Table GatherTable(const CLI::App& app) {
  Table table{Gather(app), {}};
  // CLI11 leaves a subcommand with an empty group out of --help, and the filter leaves it out here
  // too. Subcommands of subcommands are not followed.
  for (const CLI::App* sub :
       app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }))
    table.subcommands.push_back(Gather(*sub));
  return table;
}

// --- bash ----------------------------------------------------------------------------

// words as one ANSI-C quoted word of bash, a word a line.
std::string BashLines(const std::vector<std::string>& words) {
  // Inside $'...' bash turns \n into a line feed and needs quotes and backslashes escaped: the
  // words a and b'c become $'a\nb\'c'. No separator follows the last word, as the here-string that
  // reads the list adds a line feed.
  std::string out = "$'";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += "\\n";
    for (char c : words[i]) {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "'";
}

// Whatever the kind, the result is one shell command that sets COMPREPLY, so BashCase can put it
// in a case arm or an else branch alike.
std::string BashValues(const Word& word) {
  switch (word.values) {
    case Values::Folders:
      return "_nolpkit_paths -d";
    case Values::Files:
      return "_nolpkit_paths -f";
    case Values::Choices:
      return "_nolpkit_offer " + BashLines(word.choices);
    case Values::Nothing:
      break;
  }
  return "COMPREPLY=()";
}

std::vector<std::string> Names(const std::vector<Command>& commands) {
  std::vector<std::string> names;
  for (const Command& c : commands) names.push_back(c.name);
  return names;
}

std::vector<std::string> OptionNames(const Command& command) {
  std::vector<std::string> names;
  for (const Word& w : command.options) names.insert(names.end(), w.names.begin(), w.names.end());
  return names;
}

// The separator fits the place: " | " makes a bash case pattern such as "-C | --dir", "," a brace
// list and " " a zsh exclusion list.
std::string JoinedNames(const Word& word, const char* between) {
  std::string out;
  for (const std::string& name : word.names) out += (out.empty() ? "" : between) + name;
  return out;
}

std::string BashCase(const Command& command) {
  std::string out = "  " + command.name + ")\n";
  std::string values;
  // Flags are left out: after a flag the next word is completed as if the flag were not there.
  for (const Word& w : command.options)
    if (w.takesValue)
      values += "    " + JoinedNames(w, " | ") + ") " + BashValues(w) + "; return ;;\n";
  // The previous word is looked at first and its arm returns, so the value of an option is not
  // completed as an option or a positional argument. With no such option the case is left out.
  if (!values.empty()) out += "    case $prev in\n" + values + "    esac\n";
  const std::string options = "_nolpkit_offer " + BashLines(OptionNames(command));
  if (command.positionals.empty()) return out + "    " + options + "\n    ;;\n";
  // The first positional argument stands for all of them: its kind of value is offered at any
  // later place.
  return out + "    if [[ $cur == -* ]]; then\n      " + options + "\n    else\n      " +
         BashValues(command.positionals.front()) + "\n    fi\n    ;;\n";
}

std::string Bash(const Table& table) {
  std::vector<std::string> subcommands = Names(table.subcommands);
  // The first word may also be help or an option of the program, but what follows help is a
  // subcommand, so the two lists are kept apart.
  std::vector<std::string> first = subcommands;
  first.push_back(HelpWord);
  for (const std::string& name : OptionNames(table.top)) first.push_back(name);
  // _nolpkit_offer takes the backslashes out of the typed word before comparing and quotes the
  // matches again with %q. For "nolpkit check --extra=/t" bash counts "=" as word 3 and "/t" as
  // word 4, so prev is "=" and is replaced by word 2, --extra.
  std::string out =
      "# bash completion of nolpkit, written by `nolpkit completion bash` from the table of\n"
      "# subcommands and options that nolpkit --help prints.\n"
      "\n"
      "# The words of $1, one a line, that begin with the word being completed.\n"
      "_nolpkit_offer() {\n"
      "  local word typed=${cur//\\\\/}\n"
      "  COMPREPLY=()\n"
      "  while IFS= read -r word; do\n"
      "    [[ $word == \"$typed\"* ]] && COMPREPLY+=(\"$(printf '%q' \"$word\")\")\n"
      "  done <<<\"$1\"\n"
      "}\n"
      "\n"
      "# Folders (-d) or files (-f) that begin with it.\n"
      "_nolpkit_paths() {\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  mapfile -t COMPREPLY < <(compgen \"$1\" -- \"$cur\")\n"
      "}\n"
      "\n"
      "_nolpkit() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # bash splits --option=value at the \"=\": the value is still --option's.\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 2)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  fi\n"
      "  if ((COMP_CWORD == 1)); then\n"
      "    _nolpkit_offer " +
      BashLines(first) +
      "\n"
      "    return\n"
      "  fi\n"
      "  case ${COMP_WORDS[1]} in\n"
      "  " +
      HelpWord +
      ")\n"
      "    if ((COMP_CWORD == 2)); then _nolpkit_offer " +
      BashLines(subcommands) +
      "; else COMPREPLY=(); fi\n"
      "    ;;\n";
  for (const Command& c : table.subcommands) out += BashCase(c);
  // The catch-all must come after the subcommands' arms, since bash runs the first arm that
  // matches.
  out +=
      "  *) COMPREPLY=() ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "complete -F _nolpkit nolpkit\n";
  return out;
}

// --- zsh -----------------------------------------------------------------------------

// text as one single-quoted word of the shell.
std::string ZshQuoted(std::string_view text) {
  std::string out = "'";
  // A quote cannot stand inside single quotes, so the word is closed, an escaped quote added and
  // the word opened again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// text inside _arguments' [description] or a (choice list): its brackets, colons and
// backslashes escaped.
std::string ZshEscaped(std::string_view text, std::string_view special) {
  // special holds the characters with a meaning at the place the text goes to; the backslash is
  // escaped everywhere. This comes before ZshQuoted, which wraps the finished entry for the shell.
  std::string out;
  for (char c : text) {
    if (c == '\\' || special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The action is the last field of an _arguments entry. For Nothing it is empty, but the entry
// keeps its label, so zsh still knows that a value follows.
std::string ZshAction(const Word& word) {
  switch (word.values) {
    case Values::Folders:
      return "_files -/";
    case Values::Files:
      return "_files";
    case Values::Choices: {
      std::string list = "(";
      for (std::size_t i = 0; i < word.choices.size(); ++i)
        list += (i ? " " : "") + ZshEscaped(word.choices[i], " ()");
      return list + ")";
    }
    case Values::Nothing:
      break;
  }
  return "";
}

// One option of _arguments: '(-C --dir)'{-C,--dir}'[the folder of the set]:DIR:_files -/'.
std::string ZshOption(const Word& word) {
  // --help and --version end the command line: nothing comes beside them.
  const bool alone = word.names.back() == "--help" || word.names.back() == "--version";
  std::string entry = "[" + ZshEscaped(word.description, "[]") + "]";
  if (word.takesValue) entry += ":" + ZshEscaped(word.label, ":") + ":" + ZshAction(word);
  // "(- *)" shuts out all other options and arguments. An option with two names excludes both, so
  // that it is not offered again under its other name.
  std::string exclusive = alone                   ? "(- *)"
                          : word.names.size() > 1 ? "(" + JoinedNames(word, " ") + ")"
                                                  : "";
  std::string out = exclusive.empty() ? "" : ZshQuoted(exclusive);
  // The braces must stay outside the quotes: the shell expands them into one entry for each name,
  // with the same exclusions and description.
  if (word.names.size() > 1)
    out += "{" + JoinedNames(word, ",") + "}";
  else
    out += word.names.front();
  return out + ZshQuoted(entry);
}

// flags go to _arguments as they are; indent only lines up the continued lines in the script.
std::string ZshArguments(const Command& command, const char* flags, const char* indent) {
  std::string out = std::string("_arguments ") + flags;
  for (const Word& w : command.options) out += std::string(" \\\n") + indent + "  " + ZshOption(w);
  int position = 1;
  for (const Word& w : command.positionals) {
    // An argument that takes many words is "*" and uses up no number; the others count from 1. The
    // DIR of check becomes '1:DIR:_files -/'.
    const std::string place = w.many ? "*" : std::to_string(position++);
    out += std::string(" \\\n") + indent + "  " +
           ZshQuoted(place + ":" + ZshEscaped(w.label, ":") + ":" + ZshAction(w));
  }
  return out;
}

std::string Zsh(const Table& table) {
  std::string described;
  // _describe takes the part before the colon as the word and the rest as its description.
  for (const Command& c : table.subcommands)
    described += "      " + ZshQuoted(c.name + ":" + c.description) + "\n";
  described += "      " + ZshQuoted(std::string(HelpWord) + ":" + HelpDescription) + "\n";
  // With -C, _arguments may change curcontext when it enters a state, which is why the script
  // makes a local copy first.
  const std::string top = ZshArguments(table.top, "-C", "  ");
  // The "*::" entry narrows words and CURRENT to the arguments from the subcommand on. So CURRENT
  // is 2 at the word after help, and the inner _arguments sees the subcommand as its command.
  std::string out =
      "#compdef nolpkit\n"
      "# zsh completion of nolpkit, written by `nolpkit completion zsh` from the table of\n"
      "# subcommands and options that nolpkit --help prints.\n"
      "\n"
      "_nolpkit_subcommands() {\n"
      "  local -a subcommands=(\n" +
      described +
      "  )\n"
      "  _describe -t subcommands 'nolpkit subcommand' subcommands\n"
      "}\n"
      "\n"
      "_nolpkit() {\n"
      "  local curcontext=$curcontext state line\n"
      "  typeset -A opt_args\n"
      "  " +
      top +
      " \\\n"
      "    '1: :_nolpkit_subcommands' \\\n"
      "    '*:: :->argument'\n"
      "  [[ $state == argument ]] || return\n"
      "  curcontext=${curcontext%:*:*}:nolpkit-$line[1]:\n"
      "  case $line[1] in\n"
      "  " +
      HelpWord + ") (( CURRENT == 2 )) && _nolpkit_subcommands ;;\n";
  // These calls use -s, which lets single-letter flags be stacked behind one dash.
  for (const Command& c : table.subcommands)
    out += "  " + c.name + ")\n    " + ZshArguments(c, "-s", "    ") + "\n    ;;\n";
  // zsh loads the file as the body of the completion function, so the first completion has to call
  // _nolpkit after defining it.
  out +=
      "  esac\n"
      "}\n"
      "\n"
      "_nolpkit \"$@\"\n";
  return out;
}

}  // namespace

// The app must have its options and subcommands declared by now, since the table is read from it
// once, here.
std::string CompletionScript(const CLI::App& app, const std::string& shell) {
  const Table table = GatherTable(app);
  // Any shell name but "zsh" gets the bash script.
  return shell == "zsh" ? Zsh(table) : Bash(table);
}

}  // namespace nolpkit
