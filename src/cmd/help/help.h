// The program's own help on colour terminals, the agent guide and the man
// pages: everything a reader learns about the commands comes from the tree.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "ui/ui.h"

namespace budgora::cmd {

// Keeps the parser's help for plain output and shows styledHelp wherever the
// command's output stream takes colour.
void installHelp(Command& root);

std::string styledHelp(const ui::Term& t, const Command& c);
// One line per visible flag, lexicographic by name.
std::string styledFlags(const ui::Term& t, const std::vector<const Flag*>& flags,
                        const Command* helpFor);
// A command line in the accent colour; "echo x | budgora ..." keeps the part
// before the program dim.
std::string highlightCmd(const ui::Term& t, std::string_view text);

// The subcommands a help lists (visible, runnable or with subcommands of their
// own), without the help command.
std::vector<const Command*> helpSubcommands(const Command& c);
// The use line the parser prints: path, argument part, " [flags]" when it has
// any visible flag.
std::string helpUseLine(const Command& c);

// The agent guide, built from the fixed sections and every command group's
// examples.
std::string guideText(const Command& root);
std::string styledGuide(const ui::Term& t, std::string_view guide);
std::unique_ptr<Command> newGuideCmd();

// Man pages: budgora.1 and budgora-<group>.1 for every visible top-level
// command, as (file name, roff text).
std::vector<std::pair<std::string, std::string>> manPages(const Command& root);
// The hidden `__man <dir>` that writes them at build time.
std::unique_ptr<Command> newManCmd();

}  // namespace budgora::cmd
