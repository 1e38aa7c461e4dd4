/*
 * Builds a completion script for bash, zsh or fish by walking the command tree and writing it out
 * as shell lookup functions, followed by a fixed main function for that shell. tables() makes the
 * shared part from the same tree walk, while a Dialect supplies the quoting, the case syntax and
 * the way a lookup returns its answer. Lookups are keyed by command path, alone or joined with "|"
 * to a word or an argument position. At each Tab the main function replays the words before the
 * cursor through these lookups, to learn the path, whether a flag still awaits its value and which
 * argument is next, and then chooses what to offer.
 */
#include "cli/completion.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "cli/help.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

// A command of the tree with its path below the root ("" for the root itself).
struct Node {
  // Names joined by single spaces, such as "report list". The generated scripts build the same
  // string while they walk the typed words, so both sides must keep this form.
  std::string path;
  // Not owned: it points into the tree passed to nodes(), which has to outlive the list.
  const Command* cmd;
};

// Flattens the tree depth first, with a parent ahead of its children. It follows commands() rather
// than availableCommands(), so a path gets its lookups even if its command is not among those
// offered.
std::vector<Node> nodes(const Command& root) {
  std::vector<Node> out;
  // A std::function captured by reference, because a lambda held in auto could not name itself to
  // recurse.
  std::function<void(const Command&, const std::string&)> visit = [&](const Command& c,
                                                                      const std::string& p) {
    out.push_back({p, &c});
    for (const auto& k : c.commands()) visit(*k, p.empty() ? k->name() : p + " " + k->name());
  };
  visit(root, "");
  return out;
}

// A one-line description: white space folded, backquotes dropped.
std::string oneLine(std::string_view s) {
  std::string out;
  bool space = false;
  for (char ch : s) {
    if (ch == '`') continue;
    if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') {
      // White space is only remembered here and written before the next visible character. Leading
      // and trailing runs therefore vanish and inner ones shrink to one space: "  Show\n  all "
      // becomes "Show all". Line breaks must not survive, since the scripts read one candidate per
      // line.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += ch;
  }
  return out;
}

// Single-quoted for POSIX shells (bash, zsh).
std::string sq(std::string_view s) {
  std::string out = "'";
  // A single quote cannot be escaped inside POSIX single quotes, so the string is closed, an
  // escaped quote added and the string reopened: it's becomes 'it'\''s'.
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Single-quoted for fish, where \ and ' are escaped inside single quotes.
std::string fq(std::string_view s) {
  std::string out = "'";
  for (char ch : s) {
    if (ch == '\\' || ch == '\'') out += '\\';
    out += ch;
  }
  return out + "'";
}

// One word to offer and its one-line description. The bash script drops the description, while zsh
// and fish show it beside the word.
struct Candidate {
  std::string word;
  std::string desc;
};

// Offers the subcommands from availableCommands(). An empty result matters: tables() then writes
// no arm for the path, and the main functions take the silence of __budgora_commands to mean that
// the command has positional arguments instead.
std::vector<Candidate> commandCands(const Command& c) {
  std::vector<Candidate> out;
  for (const Command* k : availableCommands(c)) out.push_back({k->name(), oneLine(k->shortHelp())});
  return out;
}

// Kept apart from commandCands() so that the scripts can turn to aliases when no command name
// matches what was typed, instead of listing each command twice.
std::vector<Candidate> aliasCands(const Command& c) {
  std::vector<Candidate> out;
  for (const Command* k : availableCommands(c))
    for (const auto& a : k->aliasList()) out.push_back({a, oneLine(k->shortHelp())});
  // Aliases are collected command by command, so they need sorting to come out in alphabetical
  // order across commands.
  std::sort(out.begin(), out.end(),
            [](const Candidate& a, const Candidate& b) { return a.word < b.word; });
  return out;
}

// Local and inherited flags go through flagLines() together, and each resulting line yields the
// long spelling plus, where a shorthand exists, the short one with the same description.
std::vector<Candidate> flagCands(const Command& c) {
  std::vector<const Flag*> all;
  for (const auto& f : c.localFlags()) all.push_back(f.get());
  for (const Flag* f : c.inheritedFlags()) all.push_back(f);
  std::vector<Candidate> out;
  for (const FlagLine& l : flagLines(all, &c)) {
    std::string desc = oneLine(l.help);
    out.push_back({"--" + l.name, desc});
    if (l.shorthand) out.push_back({std::string("-") + l.shorthand, desc});
  }
  return out;
}

// The value-taking flag spellings of a command, including inherited ones.
std::vector<std::string> valueFlags(const Command& c) {
  // These spellings tell the scripts to skip the next word. Without them, the value in "--account
  // main" would be taken for a subcommand or a positional argument. Hidden flags are not filtered
  // out, because a user may still type one.
  std::vector<std::string> out;
  auto add = [&](const Flag& f) {
    if (!f.takesValue()) return;
    out.push_back("--" + f.name());
    if (f.shorthandChar()) out.push_back(std::string("-") + f.shorthandChar());
  };
  for (const auto& f : c.localFlags()) add(*f);
  for (const Flag* f : c.inheritedFlags()) add(*f);
  return out;
}

// The kind of name a flag or an argument placeholder stands for, by its name.
std::string nounFor(std::string_view word) {
  // The first column is compared for an exact match, and several spellings may lead to one noun.
  // An empty result means that no names can be offered for the word.
  static constexpr std::pair<std::string_view, std::string_view> kByName[] = {
      {"category", "categories"},        {"account", "accounts"},  {"from-account", "accounts"},
      {"to-account", "accounts"},        {"person", "people"},     {"who", "people"},
      {"subscription", "subscriptions"}, {"asset", "assets"},      {"report", "reports"},
      {"report_id", "reports"},          {"report-id", "reports"},
  };
  for (const auto& [name, noun] : kByName)
    if (word == name) return std::string(noun);
  return "";
}

// A noun set on the flag itself wins over the guess made from the flag's name.
std::string flagNoun(const Flag& f) {
  if (!f.namesNoun().empty()) return f.namesNoun();
  return nounFor(f.name());
}

// The kinds of name of the positional arguments, in order.
std::vector<std::string> argNouns(const Command& c) {
  // Nouns declared on the command take precedence. Otherwise they are derived from the usage text
  // after its first space: "set <category> <amount>" gives "categories" and "", and the trailing
  // empty entry is then dropped, leaving one noun.
  if (!c.argNameList().empty()) return c.argNameList();
  std::vector<std::string> out;
  std::string_view use = c.use();
  size_t sp = use.find(' ');
  if (sp == std::string_view::npos) return out;
  use.remove_prefix(sp + 1);
  while (!use.empty()) {
    size_t end = use.find(' ');
    std::string_view tok = use.substr(0, end);
    use = end == std::string_view::npos ? std::string_view() : use.substr(end + 1);
    std::string word;
    for (char ch : tok)
      if (ch != '<' && ch != '>' && ch != '[' && ch != ']' && ch != '.') word += ch;
    // For alternatives the first one decides: "<account|asset>" has lost its brackets by now, is
    // cut to "account" and maps to "accounts".
    word = word.substr(0, word.find('|'));
    // Unknown placeholders are stored as empty strings, because the index in this list is the
    // argument position and a later noun must not move forward.
    out.push_back(nounFor(word));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Every flag of a command that completion can use, local and inherited.
std::vector<const Flag*> allFlags(const Command& c) {
  // Local flags come first. A case or switch runs its first matching arm, so if an inherited flag
  // repeated a spelling, the local entry in the same table would answer.
  std::vector<const Flag*> out;
  for (const auto& f : c.localFlags()) out.push_back(f.get());
  for (const Flag* f : c.inheritedFlags()) out.push_back(f);
  return out;
}

// Gives the lookup keys of one flag, for example "report|--account" and "report|-a". They share
// one arm, so both spellings complete alike.
std::vector<std::string> spellings(const std::string& path, const Flag& f) {
  std::vector<std::string> out{path + "|--" + f.name()};
  if (f.shorthandChar()) out.push_back(path + "|-" + std::string(1, f.shorthandChar()));
  return out;
}

// How one shell spells the pieces the generated functions are made of.
struct Dialect {
  std::function<std::string(std::string_view)> quote;
  // A case statement over `subject` with (patterns, body) arms.
  std::function<std::string(const std::string& subject,
                            const std::vector<std::pair<std::vector<std::string>, std::string>>&)>
      cases;
  // A command printing one candidate per line.
  std::function<std::string(const std::vector<Candidate>&)> print;
  // A command printing one word per line, without descriptions.
  std::function<std::string(const std::vector<std::string>&)> words;
  // How a lookup gives its one answer: bash and zsh set __budgora_r, so that
  // a Tab forks no subshell per word; fish prints it.
  std::function<std::string(std::string_view)> answer;
  std::string fnOpen;   // "name() {" / "function name --argument-names ..."
  std::string fnClose;  // "}" / "end"
};

// An empty arm list still gives a valid case statement, one that matches nothing. Bodies are
// placed on one line before ";;", so each has to be a single simple command.
std::string posixCases(const std::string& subject,
                       const std::vector<std::pair<std::vector<std::string>, std::string>>& arms) {
  std::string out = "  case " + subject + " in\n";
  for (const auto& [pats, body] : arms) {
    out += "    ";
    // The "|" between patterns is left unquoted and separates alternatives, while the one inside a
    // key such as 'report|list' sits in quotes and is matched literally.
    for (size_t i = 0; i < pats.size(); ++i) out.append(i ? "|" : "").append(sq(pats[i]));
    out += ") " + body + " ;;\n";
  }
  return out + "  esac\n";
}

// The fish counterpart of posixCases(): alternatives are separated by spaces, and an arm needs no
// terminator because the next case ends it.
std::string fishCases(const std::string& subject,
                      const std::vector<std::pair<std::vector<std::string>, std::string>>& arms) {
  std::string out = "    switch " + subject + "\n";
  for (const auto& [pats, body] : arms) {
    out += "        case";
    for (const auto& p : pats) out.append(" ").append(fq(p));
    out += "\n            " + body + "\n";
  }
  return out + "    end\n";
}

// The functions every script shares: step, value_flag, commands, aliases, flags.
std::string tables(const Command& root, const Dialect& d,
                   const std::function<std::string(const std::string&)>& fn,
                   const std::string& pairSubject, const std::string& pathSubject) {
  // Each list below becomes the arms of one generated function. pathSubject is the shell
  // expression for the command path alone, and pairSubject is the one for path, "|" and a second
  // word. The keys built here have to match those expressions character by character.
  auto all = nodes(root);
  std::vector<std::pair<std::vector<std::string>, std::string>> step, value, cmds, aliases, flags,
      choices, flagNouns, argNounArms;
  for (const Node& n : all) {
    for (const auto& k : n.cmd->commands()) {
      std::string child = n.path.empty() ? k->name() : n.path + " " + k->name();
      std::vector<std::string> pats{n.path + "|" + k->name()};
      for (const auto& a : k->aliasList()) pats.push_back(n.path + "|" + a);
      // A name and its aliases lead to the same canonical path. With a command "report" and an
      // alias "rep" below the root, the keys "|report" and "|rep" both answer "report", so the
      // other tables need no alias entries of their own.
      step.push_back({pats, d.answer(child)});
    }
    std::vector<std::string> vf;
    for (const auto& f : valueFlags(*n.cmd)) vf.push_back(n.path + "|" + f);
    if (!vf.empty()) value.push_back({vf, "return 0"});
    if (auto c = commandCands(*n.cmd); !c.empty()) cmds.push_back({{n.path}, d.print(c)});
    if (auto a = aliasCands(*n.cmd); !a.empty()) aliases.push_back({{n.path}, d.print(a)});
    flags.push_back({{n.path}, d.print(flagCands(*n.cmd))});
    for (const Flag* f : allFlags(*n.cmd)) {
      // Hidden flags get no value suggestions, although valueFlags() keeps them so that their
      // values are still skipped.
      if (!f->takesValue() || f->hidden()) continue;
      // A fixed list of choices wins over a noun, so a flag lands in at most one of the two tables
      // here. This lets the main functions ask them in either order.
      if (!f->choiceList().empty())
        choices.push_back({spellings(n.path, *f), d.words(f->choiceList())});
      else if (std::string noun = flagNoun(*f); !noun.empty())
        flagNouns.push_back({spellings(n.path, *f), d.answer(noun)});
    }
    auto nouns = argNouns(*n.cmd);
    // Positions count from 0 and serve as the second half of the key: "report|0" stands for the
    // first argument after "report". The main functions count typed arguments the same way.
    for (size_t i = 0; i < nouns.size(); ++i)
      if (!nouns[i].empty())
        argNounArms.push_back({{n.path + "|" + std::to_string(i)}, d.answer(nouns[i])});
  }
  std::string out;
  // The tables must precede the fixed part of the script, because the zsh one may call _budgora in
  // its last lines, when the helpers have to exist already.
  out += fn("__budgora_step") + d.cases(pairSubject, step) + d.fnClose + "\n\n";
  // Answers through its exit status, so the scripts can use it directly as a condition. A matching
  // arm returns 0, and the trailing "return 1" covers everything else.
  out += fn("__budgora_value_flag") + d.cases(pairSubject, value) + "  return 1\n" + d.fnClose +
         "\n\n";
  out += fn("__budgora_commands") + d.cases(pathSubject, cmds) + d.fnClose + "\n\n";
  out += fn("__budgora_aliases") + d.cases(pathSubject, aliases) + d.fnClose + "\n\n";
  out += fn("__budgora_flags") + d.cases(pathSubject, flags) + d.fnClose + "\n\n";
  out += fn("__budgora_flag_choices") + d.cases(pairSubject, choices) + d.fnClose + "\n\n";
  out += fn("__budgora_flag_noun") + d.cases(pairSubject, flagNouns) + d.fnClose + "\n\n";
  out += fn("__budgora_arg_noun") + d.cases(pairSubject, argNounArms) + d.fnClose + "\n\n";
  return out;
}

// Builds the dialect shared by bash and zsh. With withDesc false, as for bash, sep is not used.
Dialect posix(char sep, bool withDesc) {
  Dialect d;
  d.quote = [](std::string_view s) { return sq(s); };
  d.cases = posixCases;
  // The two settings are captured by value because this function's parameters are gone when
  // tables() calls the lambda.
  d.print = [sep, withDesc](const std::vector<Candidate>& cs) {
    // The shell's printf repeats its format until the arguments run out, so one call prints the
    // whole list. With ':' as separator two candidates become printf '%s:%s\n' 'add' 'Add one'
    // 'list' 'List them', the word:description form that _describe expects.
    std::string out = withDesc ? std::string("printf '%s") + sep + "%s\\n'" : "printf '%s\\n'";
    for (const auto& c : cs) {
      out.append(" ").append(sq(c.word));
      if (withDesc) out.append(" ").append(sq(c.desc));
    }
    return out;
  };
  d.words = [](const std::vector<std::string>& ws) {
    std::string out = "printf '%s\\n'";
    for (const auto& w : ws) out.append(" ").append(sq(w));
    return out;
  };
  // An unmatched key leaves __budgora_r as it was, so callers must clear it before each lookup.
  // They also declare it local, and the assignment reaches that variable through the shell's
  // dynamic scoping.
  d.answer = [](std::string_view v) { return "__budgora_r=" + sq(v); };
  d.fnClose = "}";
  return d;
}

// Names (categories, accounts, ...) come from `budgora __complete`, which
// reads only the program's name cache: no network, no keyring, no lock. Each
// name arrives on a line of its own and is quoted here for the shell.
const char* kBashMain = R"SH(__budgora_names() {
  local pre="$2" line
  case "$pre" in
    \"*) pre="${pre#\"}" ;;
    \'*) pre="${pre#\'}" ;;
    *) pre="${pre//\\/}" ;;
  esac
  local -a api=()
  [[ -n "$__budgora_api" ]] && api=(--api-url "$__budgora_api")
  local q
  while IFS= read -r line; do
    [[ -n "$line" ]] || continue
    printf -v q '%q' "$line"
    COMPREPLY+=("$q")
  done < <("$__budgora_prog" __complete "${api[@]}" -- "$1" "$pre" 2>/dev/null)
}

__budgora_values() {
  local __budgora_r=""
  __budgora_flag_noun "$1" "$2"
  if [[ -n "$__budgora_r" ]]; then
    __budgora_names "$__budgora_r" "$3"
    return 0
  fi
  local choices
  choices="$(__budgora_flag_choices "$1" "$2")"
  [[ -n "$choices" ]] && COMPREPLY=($(compgen -W "$choices" -- "$3"))
  return 0
}

__budgora_arg() {
  local __budgora_r=""
  __budgora_arg_noun "$1" "$2"
  [[ -n "$__budgora_r" ]] && __budgora_names "$__budgora_r" "$3"
  return 0
}

_budgora() {
  local cur="${COMP_WORDS[COMP_CWORD]}" cpath="" w i skip=0 args=0 npos=0 flag=""
  local __budgora_prog="${COMP_WORDS[0]}" __budgora_api="" __budgora_r
  for ((i = 1; i < COMP_CWORD; i++)); do
    w="${COMP_WORDS[i]}"
    if ((skip > 0)); then skip=$((skip - 1)); continue; fi
    case "$w" in
      --) break ;;
      --api-url=*) __budgora_api="${w#--api-url=}"; continue ;;
      -*=*) continue ;;
      -*)
        if [[ "${COMP_WORDS[i+1]}" == "=" ]]; then
          skip=2 flag="$w"
          [[ "$w" == --api-url ]] && __budgora_api="${COMP_WORDS[i+2]}"
        elif __budgora_value_flag "$cpath" "$w"; then
          skip=1 flag="$w"
          [[ "$w" == --api-url ]] && __budgora_api="${COMP_WORDS[i+1]}"
        fi
        continue ;;
    esac
    if ((args)); then npos=$((npos + 1)); continue; fi
    __budgora_r=""
    __budgora_step "$cpath" "$w"
    if [[ -n "$__budgora_r" ]]; then cpath="$__budgora_r"; else args=1 npos=1; fi
  done
  COMPREPLY=()
  if ((skip > 0)); then
    [[ "$cur" == "=" ]] && cur=""
    __budgora_values "$cpath" "$flag" "$cur"
    return 0
  fi
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(__budgora_flags "$cpath")" -- "$cur"))
  elif ((args == 0)); then
    COMPREPLY=($(compgen -W "$(__budgora_commands "$cpath")" -- "$cur"))
    if ((${#COMPREPLY[@]} == 0)); then
      COMPREPLY=($(compgen -W "$(__budgora_aliases "$cpath")" -- "$cur"))
    fi
    if ((${#COMPREPLY[@]} == 0)) && [[ -z "$(__budgora_commands "$cpath")" ]]; then
      __budgora_arg "$cpath" 0 "$cur"
    fi
  else
    __budgora_arg "$cpath" "$npos" "$cur"
  fi
  return 0
}

complete -o default -F _budgora budgora
)SH";

// Zsh counts words from 1, so the loop starts at 2, after the program name. It keeps
// "--flag=value" as one word, which compset splits so that just the value is completed. Names are
// requested with an empty prefix because compadd does the matching itself. Helpers that find no
// table entry return 1, which makes the caller offer files. The closing test on funcstack tells an
// autoloaded run, which must complete at once, from a sourced one, which registers the function.
const char* kZshMain = R"SH(__budgora_names() {
  local -a api names
  [[ -n "$__budgora_api" ]] && api=(--api-url "$__budgora_api")
  names=("${(@f)$("$__budgora_prog" __complete "${api[@]}" -- "$1" "" 2>/dev/null)}")
  names=(${names:#})
  ((${#names})) && compadd -a names
  return 0
}

__budgora_values() {
  local __budgora_r=""
  __budgora_flag_noun "$1" "$2"
  if [[ -n "$__budgora_r" ]]; then __budgora_names "$__budgora_r"; return 0; fi
  local -a vals
  vals=("${(@f)$(__budgora_flag_choices "$1" "$2")}")
  vals=(${vals:#})
  ((${#vals})) || return 1
  compadd -a vals
}

__budgora_arg() {
  local __budgora_r=""
  __budgora_arg_noun "$1" "$2"
  [[ -n "$__budgora_r" ]] || return 1
  __budgora_names "$__budgora_r"
}

_budgora() {
  local cpath="" w i skip=0 args=0 npos=0 flag=""
  local __budgora_prog="${(Q)words[1]}" __budgora_api="" __budgora_r
  local -a cands
  for ((i = 2; i < CURRENT; i++)); do
    w="${words[i]}"
    if ((skip > 0)); then skip=$((skip - 1)); continue; fi
    case "$w" in
      --) break ;;
      --api-url=*) __budgora_api="${(Q)w#--api-url=}"; continue ;;
      -*=*) continue ;;
      -*)
        if __budgora_value_flag "$cpath" "$w"; then
          skip=1 flag="$w"
          [[ "$w" == --api-url ]] && __budgora_api="${(Q)words[i+1]}"
        fi
        continue ;;
    esac
    if ((args)); then npos=$((npos + 1)); continue; fi
    __budgora_r=""
    __budgora_step "$cpath" "$w"
    if [[ -n "$__budgora_r" ]]; then cpath="$__budgora_r"; else args=1 npos=1; fi
  done
  if ((skip > 0)); then __budgora_values "$cpath" "$flag" || _files; return; fi
  if [[ "${words[CURRENT]}" == --*=* ]] && __budgora_value_flag "$cpath" "${words[CURRENT]%%=*}"; then
    flag="${words[CURRENT]%%=*}"
    compset -P '*='
    __budgora_values "$cpath" "$flag" || _files
    return
  fi
  if [[ "${words[CURRENT]}" == -* ]]; then
    cands=("${(@f)$(__budgora_flags "$cpath")}")
    _describe -t flags 'flag' cands
    return
  fi
  if ((args)); then __budgora_arg "$cpath" "$npos" || _files; return; fi
  cands=("${(@f)$(__budgora_commands "$cpath")}")
  if [[ -z "${cands[1]}" ]]; then __budgora_arg "$cpath" 0 || _files; return; fi
  _describe -t commands 'command' cands && return
  cands=("${(@f)$(__budgora_aliases "$cpath")}")
  [[ -n "${cands[1]}" ]] && _describe -t commands 'command' cands
}

if [[ "${funcstack[1]}" == "_budgora" ]]; then
  _budgora "$@"
else
  compdef _budgora budgora
fi
)SH";

// The loop has no index to look ahead with, so takeapi marks that the next skipped word is the
// value of --api-url. For "--flag=value" every suggestion repeats the "--flag=" part, since fish
// replaces the whole token. The hits list just tests whether some command name fits the typed
// prefix: if none does, aliases are printed, otherwise the full list goes to fish for filtering.
const char* kFishMain = R"SH(function __budgora_names --argument-names prog api noun
    set -l apiarg
    if test -n "$api"
        set apiarg --api-url $api
    end
    $prog __complete $apiarg -- $noun '' 2>/dev/null
end

function __budgora_complete
    set -l words (commandline -opc)
    set -l prog $words[1]
    set -e words[1]
    set -l cur (commandline -ct)
    set -l cpath ''
    set -l skip 0
    set -l args 0
    set -l npos 0
    set -l flag ''
    set -l api ''
    set -l takeapi 0
    for w in $words
        if test $skip -gt 0
            set skip (math $skip - 1)
            if test $takeapi -eq 1
                set api $w
                set takeapi 0
            end
            continue
        end
        switch $w
            case '--'
                break
            case '--api-url=*'
                set api (string replace -- '--api-url=' '' $w)
                continue
            case '-*=*'
                continue
            case '-*'
                if __budgora_value_flag "$cpath" $w
                    set skip 1
                    set flag $w
                    if test "$w" = --api-url
                        set takeapi 1
                    end
                end
                continue
        end
        if test $args -eq 1
            set npos (math $npos + 1)
            continue
        end
        set -l next (__budgora_step "$cpath" $w)
        if test -z "$next"
            set args 1
            set npos 1
        else
            set cpath $next
        end
    end
    if test $skip -gt 0
        set -l vals (__budgora_flag_choices "$cpath" $flag)
        if test (count $vals) -gt 0
            printf '%s\n' $vals
            return
        end
        set -l noun (__budgora_flag_noun "$cpath" $flag)
        if test -n "$noun"
            __budgora_names $prog "$api" $noun
            return
        end
        __fish_complete_path $cur
        return
    end
    if string match -q -- '--*=*' $cur
        set -l given (string split -m 1 -- '=' $cur)
        if __budgora_value_flag "$cpath" $given[1]
            set -l vals (__budgora_flag_choices "$cpath" $given[1])
            set -l noun (__budgora_flag_noun "$cpath" $given[1])
            if test -n "$noun"
                set vals (__budgora_names $prog "$api" $noun)
            end
            printf '%s\n' "$given[1]="$vals
            return
        end
    end
    if string match -q -- '-*' $cur
        __budgora_flags "$cpath"
        return
    end
    set -l cands
    if test $args -eq 0
        set cands (__budgora_commands "$cpath")
    end
    if test (count $cands) -eq 0
        set -l noun (__budgora_arg_noun "$cpath" $npos)
        if test -n "$noun"
            __budgora_names $prog "$api" $noun
            return
        end
        __fish_complete_path $cur
        return
    end
    set -l hits (string match -- "$cur*" (string replace -r '\t.*' '' -- $cands))
    if test (count $hits) -eq 0
        set -l aliases (__budgora_aliases "$cpath")
        if test (count $aliases) -gt 0
            printf '%s\n' $aliases
            return
        end
    end
    printf '%s\n' $cands
end

complete -c budgora -f -a '(__budgora_complete)'
)SH";

}  // namespace

// Bash splits "--flag=value" into three words at "=", so its main function skips two words after
// such a flag and treats a cursor on the "=" as an empty value. Unlike zsh, bash does not filter
// COMPREPLY, so the typed prefix is passed to compgen or to __complete. When nothing is found, "-o
// default" lets bash complete file names.
std::string bashCompletion(const Command& root) {
  Dialect d = posix(' ', false);
  auto fn = [](const std::string& name) { return name + "() {\n"; };
  // In the generated functions $1 is the command path and $2 the word, flag or argument position.
  // The double quotes keep a path with spaces in one piece.
  return "# bash completion for budgora. Load it with: source <(budgora completion bash)\n\n" +
         tables(root, d, fn, "\"$1|$2\"", "\"$1\"") + kBashMain;
}

std::string zshCompletion(const Command& root) {
  Dialect d = posix(':', true);
  auto fn = [](const std::string& name) { return name + "() {\n"; };
  // The #compdef tag has to be the very first line, since compinit looks there when it scans for
  // completion functions to autoload.
  return "#compdef budgora\n# zsh completion for budgora. Load it with: source <(budgora "
         "completion zsh)\n\n" +
         tables(root, d, fn, "\"$1|$2\"", "\"$1\"") + kZshMain;
}

std::string fishCompletion(const Command& root) {
  Dialect d;
  d.quote = [](std::string_view s) { return fq(s); };
  d.cases = fishCases;
  // Fish reads a tab as the border between a candidate and its description.
  d.print = [](const std::vector<Candidate>& cs) {
    std::string out = "printf '%s\\t%s\\n'";
    for (const auto& c : cs) out.append(" ").append(fq(c.word)).append(" ").append(fq(c.desc));
    return out;
  };
  d.words = [](const std::vector<std::string>& ws) {
    std::string out = "printf '%s\\n'";
    for (const auto& w : ws) out.append(" ").append(fq(w));
    return out;
  };
  // The answer is printed and caught by command substitution, because a fish function cannot set a
  // local variable of its caller.
  d.answer = [](std::string_view v) { return "echo " + fq(v); };
  d.fnClose = "end";
  // The parameters are named here, so the subjects passed to tables() below use $cpath and $word
  // instead of numbers.
  auto fn = [](const std::string& name) {
    return "function " + name + " --argument-names cpath word\n";
  };
  return "# fish completion for budgora. Load it with: budgora completion fish | source\n\n" +
         tables(root, d, fn, "\"$cpath|$word\"", "\"$cpath\"") + kFishMain;
}

std::unique_ptr<Command> newCompletionCmd() {
  auto c = Command::make("completion", "Print the shell completion script for bash, zsh or fish");
  c->hidden();
  // A table row for each shell, with a plain function pointer so that one loop can build the three
  // subcommands.
  struct Shell {
    const char* name;
    const char* how;
    std::string (*gen)(const Command&);
  };
  for (Shell s : {Shell{"bash", "source <(budgora completion bash)", bashCompletion},
                  Shell{"zsh", "source <(budgora completion zsh)", zshCompletion},
                  Shell{"fish", "budgora completion fish | source", fishCompletion}}) {
    auto k = Command::make(s.name, std::string("Print the completion script for ") + s.name);
    k->longHelp(std::string("Prints the completion script for ") + s.name +
                ". Load it in the current shell with:\n\n  " + s.how);
    k->args(noArgs());
    // Copied out because the handler runs long after the loop variable s is gone.
    auto gen = s.gen;
    k->run([gen](const Context&, Command& cmd, std::vector<std::string>) -> Result<> {
      // The tree is read from the root when the command runs, so commands added after this one was
      // built are in the script too.
      cmd.out() << gen(cmd.root());
      // Output may sit in a buffer, so a failed write can show up as late as the flush. Testing
      // the stream before it could report success for a truncated script.
      cmd.out().flush();
      if (!cmd.out()) {
        output::Error rec;
        rec.Msg = "could not write the completion script";
        return fail(output::asErr(std::move(rec)));
      }
      return {};
    });
    c->add(std::move(k));
  }
  return c;
}

}  // namespace budgora::cmd
