// `profile` ("About you"): the memory the assistant and agents read, shown
// whole or a section at a time, and changed a section, a line, the summary or
// the rough income at a time, each change one undoable batch.
#include <fmt/format.h>

#include "cmd/profile/profile.h"

namespace budgora::cmd {

namespace {

using namespace profile;
using kit::need;

// A function rather than a constant like the other help texts, because the section names are
// joined in from sections() and so follow that list.
std::string groupLong() {
  return fmt::format(
      "The profile (\"About you\") is the memory the assistant and agents read to understand you.\n"
      "Sections: {} (each up to 8,000 characters), a short summary\n"
      "(up to 1,500) and a rough monthly income, used when no income is recorded. With no\n"
      "subcommand it shows everything (or one section). Every change is one undoable batch.",
      fmt::join(sections(), ", "));
}

constexpr const char* kGroupExample =
    "  budgora profile\n"
    "  budgora profile goals\n"
    "  budgora profile append goals \"Save 20,000 for a flat by 2028\"\n"
    "  budgora profile set plan --file plan.md\n"
    "  budgora profile summary \"Freelance designer, two kids, paying off the car\"\n"
    "  budgora profile income 4200";

constexpr const char* kSetLong =
    "Replace a whole section with the text given (or stdin with -, or --file). An empty text\n"
    "clears the section and needs --yes. To add one dated line instead, use `budgora profile "
    "append`.";

// GET profile and print it (or one section) in the main currency.
Result<> showProfile(const Context& ctx, app& a, std::string section) {
  // An empty section stands for the whole profile. The main currency is loaded alongside because
  // printProfile needs it for the monthly income. The section is captured by value, so the printer
  // has its own copy.
  return kit::showItem(
      ctx, a, "Loading", "profile", "profile", need::currency,
      [section](const kit::screen& s, const jsonx::Value& p, const kit::lookups& l) {
        printProfile(s, p, section, l.currency);
      });
}

// PATCH profile with the spinner "Saving" and the "Saved …" line.
Result<> patchProfile(const Context& ctx, app& a, jsonx::Object body, std::string what) {
  // The set, append, summary and income commands all end here: they differ in the body they build
  // and in the words for the result. Those words appear only if the answer carries a batch;
  // otherwise printSaved reports that nothing changed.
  return kit::writeBeside(ctx, a, "Saving", "PATCH", "profile", std::move(body), need::none,
                          [what](const kit::screen& s, const jsonx::Value& answer,
                                 const kit::lookups&) { printSaved(s, answer, what); });
}

// Takes a command that is already made and gives it the arguments and the handler for showing.
// newProfileCmd uses it twice, so `budgora profile goals` and `budgora profile show goals` do the
// same. Without an argument the section stays empty, which shows everything.
std::unique_ptr<Command> showCmd(std::unique_ptr<Command> c) {
  c->args(atMost(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        std::string section;
        if (!args.empty()) section = TRY(sectionArg(cmd, args[0], true));
        return showProfile(ctx, a, section);
      }));
  return c;
}

struct setFlags {
  std::string file;
  bool yes = false;
};

std::unique_ptr<Command> setCmd() {
  auto c = Command::make("set <section> <text|->",
                         "Replace a section (or the summary) with new text; \"\" clears it");
  c->longHelp(kSetLong).example("  budgora profile set plan --file plan.md");
  // The command owns the flags, since the handler captures them by reference and runs long after
  // setCmd has returned.
  auto& f = c->own<setFlags>();
  c->flag(f.file, "file", "read the text from this file");
  c->flag(f.yes, "yes", "do not ask before clearing a section").shorthand('y');
  c->args(between(1, 2));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // The section is checked before the text is read, so a wrong name fails without touching
        // the file or standard input. Taking args[0] and starting at begin() + 1 relies on
        // between(1, 2) above; with --file the remaining list may be empty.
        const std::string section = TRY(sectionArg(cmd, args[0], true));
        const std::string text =
            TRY(textArg(cmd, a.in, std::vector<std::string>(args.begin() + 1, args.end()), f.file));
        // A text of blanks alone counts as clearing, so it asks as well. The question comes after
        // the text has been read and before the request, and a refusal leaves through TRY with
        // nothing sent. The text itself goes into the body untrimmed.
        if (trimSpace(text).empty())
          TRY(a.confirm(cmd, f.yes, fmt::format("Clear the {} section?", section)));
        jsonx::Object body;
        body.set(section, text);
        return patchProfile(ctx, a, std::move(body), "Saved " + section);
      }));
  return c;
}

std::unique_ptr<Command> appendCmd() {
  auto c = Command::make("append <section> <line>",
                         "Add one dated line to a section (\"- 2026-12-03: …\")");
  c->aliases({"add"}).example(
      "  budgora profile append decisions \"Keep the old car one more year\"");
  c->args(exactly(2));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string section = TRY(sectionArg(cmd, args[0], false));
        // A blank line is a usage error here, whereas set takes a blank text as a wish to clear
        // the section.
        if (trimSpace(args[1]).empty()) return fail(usagef(cmd, "the line is empty"));
        // The line is nested under its section: for goals the body is {"append": {"goals": "Save
        // 20,000"}}. It is sent as typed; no date is put in front of it here.
        jsonx::Object lines;
        lines.set(section, args[1]);
        jsonx::Object body;
        body.set("append", std::move(lines));
        return patchProfile(ctx, a, std::move(body), "Added a line to " + section);
      }));
  return c;
}

std::unique_ptr<Command> summaryCmd() {
  auto c = Command::make("summary [text|-]",
                         "Show the short summary, or replace it (at most 1,500 characters)");
  auto& file = c->own<std::string>();
  c->flag(file, "file", "read the text from this file");
  c->args(atMost(1));
  c->run(run(
      [&file](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Showing needs both to be missing: --file without an argument still replaces the summary.
        // The section name "summary" makes showProfile print the bare text without headings.
        if (args.empty() && file.empty()) return showProfile(ctx, a, "summary");
        jsonx::Object body;
        body.set("summary", TRY(textArg(cmd, a.in, args, file)));
        return patchProfile(ctx, a, std::move(body), "Saved the summary");
      }));
  return c;
}

std::unique_ptr<Command> incomeCmd() {
  auto c =
      Command::make("income <amount|none>",
                    "Set the rough monthly income (main currency) used when no income is recorded");
  c->example("  budgora profile income 25000\n  budgora profile income none");
  c->args(exactly(1));
  // The argument goes to incomeBody as typed, be it an amount or "none", and exactly(1) guarantees
  // that args[0] exists.
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string> args) -> Result<> {
    return patchProfile(ctx, a, incomeBody(args[0]), "Saved the monthly income");
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newProfileCmd() {
  // The group command is itself a show command, so it does something useful without a subcommand.
  // Its handler and argument limit are set by showCmd before the aliases, help and subcommands are
  // added.
  auto c = showCmd(Command::make(
      "profile [section]",
      "About you: what Budgora knows about you (goals, story, money, plan, decisions, …)"));
  c->aliases({"about-you", "about"}).longHelp(groupLong()).example(kGroupExample);
  c->add(showCmd(Command::make("show [section]", "Show the profile, or one section")));
  c->add(setCmd());
  c->add(appendCmd());
  c->add(summaryCmd());
  c->add(incomeCmd());
  return c;
}

}  // namespace budgora::cmd
