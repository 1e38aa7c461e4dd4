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
  std::string path;
  const Command* cmd;
};

std::vector<Node> nodes(const Command& root) {
  std::vector<Node> out;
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

struct Candidate {
  std::string word;
  std::string desc;
};

std::vector<Candidate> commandCands(const Command& c) {
  std::vector<Candidate> out;
  for (const Command* k : availableCommands(c)) out.push_back({k->name(), oneLine(k->shortHelp())});
  return out;
}

std::vector<Candidate> aliasCands(const Command& c) {
  std::vector<Candidate> out;
  for (const Command* k : availableCommands(c))
    for (const auto& a : k->aliasList()) out.push_back({a, oneLine(k->shortHelp())});
  std::sort(out.begin(), out.end(),
            [](const Candidate& a, const Candidate& b) { return a.word < b.word; });
  return out;
}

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

// How one shell spells the pieces the generated functions are made of.
struct Dialect {
  std::function<std::string(std::string_view)> quote;
  // A case statement over `subject` with (patterns, body) arms.
  std::function<std::string(const std::string& subject,
                            const std::vector<std::pair<std::vector<std::string>, std::string>>&)>
      cases;
  // A command printing one candidate per line.
  std::function<std::string(const std::vector<Candidate>&)> print;
  std::string fnOpen;   // "name() {" / "function name --argument-names ..."
  std::string fnClose;  // "}" / "end"
};

std::string posixCases(const std::string& subject,
                       const std::vector<std::pair<std::vector<std::string>, std::string>>& arms) {
  std::string out = "  case " + subject + " in\n";
  for (const auto& [pats, body] : arms) {
    out += "    ";
    for (size_t i = 0; i < pats.size(); ++i) out.append(i ? "|" : "").append(sq(pats[i]));
    out += ") " + body + " ;;\n";
  }
  return out + "  esac\n";
}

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
  auto all = nodes(root);
  std::vector<std::pair<std::vector<std::string>, std::string>> step, value, cmds, aliases, flags;
  for (const Node& n : all) {
    for (const auto& k : n.cmd->commands()) {
      std::string child = n.path.empty() ? k->name() : n.path + " " + k->name();
      std::vector<std::string> pats{n.path + "|" + k->name()};
      for (const auto& a : k->aliasList()) pats.push_back(n.path + "|" + a);
      step.push_back({pats, "echo " + d.quote(child)});
    }
    std::vector<std::string> vf;
    for (const auto& f : valueFlags(*n.cmd)) vf.push_back(n.path + "|" + f);
    if (!vf.empty()) value.push_back({vf, "return 0"});
    if (auto c = commandCands(*n.cmd); !c.empty()) cmds.push_back({{n.path}, d.print(c)});
    if (auto a = aliasCands(*n.cmd); !a.empty()) aliases.push_back({{n.path}, d.print(a)});
    flags.push_back({{n.path}, d.print(flagCands(*n.cmd))});
  }
  std::string out;
  out += fn("__budgora_step") + d.cases(pairSubject, step) + d.fnClose + "\n\n";
  out += fn("__budgora_value_flag") + d.cases(pairSubject, value) + "  return 1\n" + d.fnClose +
         "\n\n";
  out += fn("__budgora_commands") + d.cases(pathSubject, cmds) + d.fnClose + "\n\n";
  out += fn("__budgora_aliases") + d.cases(pathSubject, aliases) + d.fnClose + "\n\n";
  out += fn("__budgora_flags") + d.cases(pathSubject, flags) + d.fnClose + "\n\n";
  return out;
}

Dialect posix(char sep, bool withDesc) {
  Dialect d;
  d.quote = [](std::string_view s) { return sq(s); };
  d.cases = posixCases;
  d.print = [sep, withDesc](const std::vector<Candidate>& cs) {
    std::string out = withDesc ? std::string("printf '%s") + sep + "%s\\n'" : "printf '%s\\n'";
    for (const auto& c : cs) {
      out.append(" ").append(sq(c.word));
      if (withDesc) out.append(" ").append(sq(c.desc));
    }
    return out;
  };
  d.fnClose = "}";
  return d;
}

const char* kBashMain = R"SH(_budgora() {
  local cur="${COMP_WORDS[COMP_CWORD]}" cpath="" w next i skip=0 args=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    w="${COMP_WORDS[i]}"
    if ((skip > 0)); then skip=$((skip - 1)); continue; fi
    case "$w" in
      --) break ;;
      -*=*) continue ;;
      -*)
        if [[ "${COMP_WORDS[i+1]}" == "=" ]]; then
          skip=2
        elif __budgora_value_flag "$cpath" "$w"; then
          skip=1
        fi
        continue ;;
    esac
    ((args)) && continue
    next="$(__budgora_step "$cpath" "$w")"
    if [[ -n "$next" ]]; then cpath="$next"; else args=1; fi
  done
  COMPREPLY=()
  ((skip > 0)) && return 0
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(__budgora_flags "$cpath")" -- "$cur"))
  elif ((args == 0)); then
    COMPREPLY=($(compgen -W "$(__budgora_commands "$cpath")" -- "$cur"))
    if ((${#COMPREPLY[@]} == 0)); then
      COMPREPLY=($(compgen -W "$(__budgora_aliases "$cpath")" -- "$cur"))
    fi
  fi
  return 0
}

complete -o default -F _budgora budgora
)SH";

const char* kZshMain = R"SH(_budgora() {
  local cpath="" w next i skip=0 args=0
  local -a cands
  for ((i = 2; i < CURRENT; i++)); do
    w="${words[i]}"
    if ((skip > 0)); then skip=$((skip - 1)); continue; fi
    case "$w" in
      --) break ;;
      -*=*) continue ;;
      -*) __budgora_value_flag "$cpath" "$w" && skip=1; continue ;;
    esac
    ((args)) && continue
    next="$(__budgora_step "$cpath" "$w")"
    if [[ -n "$next" ]]; then cpath="$next"; else args=1; fi
  done
  if ((skip > 0)); then _files; return; fi
  if [[ "${words[CURRENT]}" == -* ]]; then
    cands=("${(@f)$(__budgora_flags "$cpath")}")
    _describe -t flags 'flag' cands
    return
  fi
  ((args)) && { _files; return; }
  cands=("${(@f)$(__budgora_commands "$cpath")}")
  if [[ -z "${cands[1]}" ]]; then _files; return; fi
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

const char* kFishMain = R"SH(function __budgora_complete
    set -l words (commandline -opc)
    set -e words[1]
    set -l cur (commandline -ct)
    set -l cpath ''
    set -l skip 0
    set -l args 0
    for w in $words
        if test $skip -gt 0
            set skip (math $skip - 1)
            continue
        end
        switch $w
            case '--'
                break
            case '-*=*'
                continue
            case '-*'
                if __budgora_value_flag "$cpath" $w
                    set skip 1
                end
                continue
        end
        if test $args -eq 1
            continue
        end
        set -l next (__budgora_step "$cpath" $w)
        if test -z "$next"
            set args 1
        else
            set cpath $next
        end
    end
    if test $skip -gt 0
        __fish_complete_path $cur
        return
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

std::string bashCompletion(const Command& root) {
  Dialect d = posix(' ', false);
  auto fn = [](const std::string& name) { return name + "() {\n"; };
  return "# bash completion for budgora. Load it with: source <(budgora completion bash)\n\n" +
         tables(root, d, fn, "\"$1|$2\"", "\"$1\"") + kBashMain;
}

std::string zshCompletion(const Command& root) {
  Dialect d = posix(':', true);
  auto fn = [](const std::string& name) { return name + "() {\n"; };
  return "#compdef budgora\n# zsh completion for budgora. Load it with: source <(budgora "
         "completion zsh)\n\n" +
         tables(root, d, fn, "\"$1|$2\"", "\"$1\"") + kZshMain;
}

std::string fishCompletion(const Command& root) {
  Dialect d;
  d.quote = [](std::string_view s) { return fq(s); };
  d.cases = fishCases;
  d.print = [](const std::vector<Candidate>& cs) {
    std::string out = "printf '%s\\t%s\\n'";
    for (const auto& c : cs) out.append(" ").append(fq(c.word)).append(" ").append(fq(c.desc));
    return out;
  };
  d.fnClose = "end";
  auto fn = [](const std::string& name) {
    return "function " + name + " --argument-names cpath word\n";
  };
  return "# fish completion for budgora. Load it with: budgora completion fish | source\n\n" +
         tables(root, d, fn, "\"$cpath|$word\"", "\"$cpath\"") + kFishMain;
}

std::unique_ptr<Command> newCompletionCmd() {
  auto c = Command::make("completion", "Print the shell completion script for bash, zsh or fish");
  c->hidden();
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
    auto gen = s.gen;
    k->run([gen](const Context&, Command& cmd, std::vector<std::string>) -> Result<> {
      cmd.out() << gen(cmd.root());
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
