// The home dashboard's printer: a compact coloured dashboard at a colour
// terminal, labelled lines and tables otherwise.
#pragma once

#include "cmd/kit/group.h"

namespace budgora::cmd::home {

// Full cells for each category's share of max(budget, spent) in its colour,
// cut toward zero, then light cells up to `width`.
cell stackBar(const ui::Term& t, const std::vector<const jsonx::Value*>& cats, int width,
              double budget, double spent);

void printHome(const kit::screen& s, const jsonx::Value& home, const kit::lookups& l);

}  // namespace budgora::cmd::home
