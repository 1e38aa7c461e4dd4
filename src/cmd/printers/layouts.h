// The layouts of the reports after their heading, one per report id (inside
// the printers; printReport picks one).
#pragma once

#include <map>
#include <string>

#include "cmd/printers/printers.h"

namespace budgora::cmd::printers::layouts {

using categories = std::map<std::string, jsonx::Value>;

void byCategory(const kit::screen& s, const jsonx::Value& r);
void monthVsLast(const kit::screen& s, const jsonx::Value& r);
void trend12(const kit::screen& s, const jsonx::Value& r);
void dailyPace(const kit::screen& s, const jsonx::Value& r);
void topMerchants(const kit::screen& s, const jsonx::Value& r);
void biggest(const kit::screen& s, const jsonx::Value& r, const categories& cats);
void recurring(const kit::screen& s, const jsonx::Value& r);
void notMine(const kit::screen& s, const jsonx::Value& r);
void people(const kit::screen& s, const jsonx::Value& r);

}  // namespace budgora::cmd::printers::layouts
