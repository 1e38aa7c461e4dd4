// Choosing the command a command line names and parsing its flags. The command
// is found first from the words that are not flags (so flags may come before or
// after the subcommand names); CLI11 then parses that command's own and
// inherited flags and collects the positional arguments in order.
#include <CLI/CLI.hpp>

#include <charconv>
#include <deque>
#include <exception>
#include <optional>

#include "cli/command.h"
#include "cli/usage.h"

namespace budgora::cmd {

struct ParseAccess {
  static void setChanged(Flag& f, bool v) { f.changed_ = v; }
  static bool* boolTarget(Flag& f) { return f.b_; }
  static std::string* textTarget(Flag& f) { return f.s_; }
  static int* intTarget(Flag& f) { return f.i_; }
  static std::vector<std::string>* listTarget(Flag& f) { return f.list_; }
};

namespace {

// Every flag a command accepts: its own, then the inherited persistent ones.
std::vector<Flag*> flagSet(const Command& c) {
  std::vector<Flag*> all;
  for (const auto& f : c.localFlags()) all.push_back(f.get());
  for (const Flag* f : c.inheritedFlags()) all.push_back(const_cast<Flag*>(f));
  return all;
}

const Flag* byShorthand(const std::vector<Flag*>& set, char ch) {
  for (const Flag* f : set)
    if (f->shorthandChar() == ch) return f;
  return nullptr;
}

const Flag* byName(const std::vector<Flag*>& set, std::string_view name) {
  for (const Flag* f : set)
    if (f->name() == name) return f;
  return nullptr;
}

// The words of `args` that are not flags or flag values, before any "--", as
// indexes into args. Sets `help` when a help flag is among the flags, and
// `unknown` to the index of the first flag the command does not know.
std::vector<size_t> words(const std::vector<std::string>& args, const Command& c, bool& help,
                          std::optional<size_t>& unknown) {
  auto set = flagSet(c);
  std::vector<size_t> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (a.size() > 2 && a.starts_with("--")) {
      auto eq = a.find('=');
      std::string_view name =
          std::string_view(a).substr(2, eq == std::string::npos ? a.npos : eq - 2);
      if (name == "help") help = true;
      const Flag* f = byName(set, name);
      if (!f && name != "help" && !unknown) unknown = i;
      if (eq == std::string::npos && f && f->takesValue()) ++i;
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      // A run of shorthands; a value-taking one ends it and takes the rest of
      // the word or, at its end, the next argument.
      for (size_t k = 1; k < a.size(); ++k) {
        const Flag* f = byShorthand(set, a[k]);
        if (a[k] == 'h' && !f) help = true;
        if (!f && a[k] != 'h' && !unknown) unknown = i;
        if (f && f->takesValue()) {
          if (k + 1 == a.size()) ++i;
          break;
        }
      }
      continue;
    }
    out.push_back(i);
  }
  return out;
}

struct Found {
  Command* cmd;
  std::vector<std::string> rest;   // the arguments less the command names
  std::vector<std::string> words;  // what is left that is not a flag, before "--"
  bool help = false;
  // A flag the command does not know that comes before the first word: the
  // word may be its value, so the flag is what is wrong.
  bool unknownFlagFirst = false;
};

Found find(Command& root, std::vector<std::string> args) {
  Command* cur = &root;
  bool help = false;
  for (;;) {
    help = false;
    std::optional<size_t> unknown;
    auto idx = words(args, *cur, help, unknown);
    Command* next = idx.empty() ? nullptr : cur->findChild(args[idx.front()]);
    if (!next) {
      Found f{cur, std::move(args), {}, help, unknown && (idx.empty() || *unknown < idx.front())};
      for (size_t i : idx) f.words.push_back(f.rest[i]);
      return f;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(idx.front()));
    cur = next;
  }
}

// "--name=" with nothing after the "=" gives the text flag an empty value, which
// CLI11 would refuse; "--name" "" means the same.
std::vector<std::string> splitEmptyValues(const std::vector<std::string>& args,
                                          const std::vector<Flag*>& set) {
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (a.size() > 3 && a.starts_with("--") && a.back() == '=') {
      const Flag* f = byName(set, std::string_view(a).substr(2, a.size() - 3));
      if (f && f->takesValue()) {
        out.push_back(a.substr(0, a.size() - 1));
        out.emplace_back();
        continue;
      }
    }
    out.push_back(a);
  }
  return out;
}

std::optional<bool> parseBool(std::string_view s) {
  for (auto t : {"1", "t", "T", "TRUE", "true", "True"})
    if (s == t) return true;
  for (auto f : {"0", "f", "F", "FALSE", "false", "False"})
    if (s == f) return false;
  return std::nullopt;
}

std::string invalidValue(const Flag& f, std::string_view value, std::string_view why) {
  return "invalid argument \"" + std::string(value) + "\" for \"--" + f.name() +
         "\" flag: " + std::string(why);
}

std::string unknownFlag(const std::string& arg, const std::vector<Flag*>& set) {
  if (arg.starts_with("--")) return "unknown flag: " + arg.substr(0, arg.find('='));
  for (size_t k = 1; k < arg.size(); ++k) {
    if (arg[k] != 'h' && !byShorthand(set, arg[k]))
      return std::string("unknown shorthand flag: '") + arg[k] + "' in " + arg;
  }
  return "unknown shorthand flag: '" + arg.substr(1, 1) + "' in " + arg;
}

// Parses the flags of `c` from `args` into their records and returns the
// positional arguments. Nothing is assigned when parsing fails.
Result<std::vector<std::string>> parseFlags(Command& c, const std::vector<std::string>& args,
                                            bool& help) {
  auto set = flagSet(c);
  CLI::App app;
  app.set_help_flag();
  app.allow_extras(true);

  struct Bound {
    Flag* flag;
    CLI::Option* opt;
    std::string text;
    std::vector<std::string> list;
  };
  std::deque<Bound> bound;
  std::string helpText;
  std::vector<std::string> positionals;
  // Two flags with one name or shorthand are a fault of the command's
  // declaration; CLI11 reports it as an exception.
  try {
    for (Flag* f : set) {
      ParseAccess::setChanged(*f, false);
      std::string names = "--" + f->name();
      if (f->shorthandChar()) names = std::string("-") + f->shorthandChar() + "," + names;
      Bound& b = bound.emplace_back(Bound{f, nullptr, {}, {}});
      if (f->kind() == FlagKind::Bool) {
        b.opt = app.add_flag(names, b.text);
      } else if (f->kind() == FlagKind::TextList) {
        b.opt = app.add_option(names, b.list)
                    ->expected(1)
                    ->allow_extra_args(false)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        continue;
      } else {
        b.opt = app.add_option(names, b.text);
      }
      b.opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    if (!byName(set, "help"))
      app.add_flag(byShorthand(set, 'h') ? "--help" : "-h,--help", helpText);
    // Positional arguments are data: CLI11 would unwrap "[a,b]" into a list
    // for an option that takes extra arguments, so this one takes them by
    // count instead, every word as typed.
    app.add_option("args", positionals)
        ->expected(CLI::detail::expected_max_vector_size, CLI::detail::expected_max_vector_size)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  } catch (const CLI::Error& e) {
    return fail(std::string("flags of ") + quote(c.path()) + ": " + e.what());
  }

  std::vector<std::string> input = splitEmptyValues(args, set);
  std::reverse(input.begin(), input.end());
  try {
    app.parse(input);
  } catch (const CLI::ArgumentMismatch& e) {
    std::string what = e.what();
    return fail("flag needs an argument: " + what.substr(0, what.find(':')));
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  for (const std::string& extra : app.remaining()) {
    if (extra != "--" && extra.size() > 1 && extra[0] == '-') return fail(unknownFlag(extra, set));
  }

  // Convert everything first so that a bad value leaves every record unchanged.
  for (const Bound& b : bound) {
    if (b.opt->count() == 0) continue;
    if (b.flag->kind() == FlagKind::Bool && !parseBool(b.text))
      return fail(invalidValue(*b.flag, b.text, "not a boolean (true or false)"));
    if (b.flag->kind() == FlagKind::Int) {
      long long v = 0;
      std::string_view t = b.text;
      if (t.starts_with('+')) t.remove_prefix(1);
      auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v < INT32_MIN ||
          v > INT32_MAX)
        return fail(invalidValue(*b.flag, b.text, "not a whole number"));
    }
  }
  for (Bound& b : bound) {
    if (b.opt->count() == 0) continue;
    ParseAccess::setChanged(*b.flag, true);
    switch (b.flag->kind()) {
      case FlagKind::Bool:
        *ParseAccess::boolTarget(*b.flag) = *parseBool(b.text);
        break;
      case FlagKind::Text:
      case FlagKind::Duration:
        *ParseAccess::textTarget(*b.flag) = b.text;
        break;
      case FlagKind::Int: {
        std::string_view t = b.text;
        if (t.starts_with('+')) t.remove_prefix(1);
        std::from_chars(t.data(), t.data() + t.size(), *ParseAccess::intTarget(*b.flag));
        break;
      }
      case FlagKind::TextList:
        *ParseAccess::listTarget(*b.flag) = std::move(b.list);
        break;
    }
  }
  help = !helpText.empty() && parseBool(helpText).value_or(true);
  return positionals;
}

}  // namespace

Result<> executeTree(Command& root, const std::vector<std::string>& args) {
  Found found = find(root, args);
  Command& c = *found.cmd;

  // A command with subcommands that was given a word which is not one of them
  // is an unknown command: say so before its flags are looked at.
  if (c.hasSubcommands() && c.argCheck() && !found.words.empty() && !found.help &&
      !found.unknownFlagFirst) {
    TRY(c.argCheck()(c, found.words));
  }

  bool help = false;
  auto positionals = parseFlags(c, found.rest, help);
  if (!positionals) {
    if (const FlagErrorFn& fe = c.flagErrorFn()) return fail(fe(c, positionals.error()));
    return fail(positionals.error());
  }
  if (help || !c.hasRun()) {
    c.printHelp();
    return {};
  }
  if (c.argCheck()) {
    TRY(c.argCheck()(c, *positionals));
  }
  if (const PreRunFn* pre = c.nearestPreRun()) (*pre)(c);
  return c.runFn()(c.context(), c, std::move(*positionals));
}

}  // namespace budgora::cmd
