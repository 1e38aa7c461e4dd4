// Opening a URL in the person's browser.
#pragma once

#include <string>

#include "core/err.h"

namespace budgora::auth {

// Opens an http(s) URL with the first program of $BROWSER (a colon-separated
// list of program names) that starts and does not fail at once, else with
// xdg-open. The program gets the URL as its one argument (no shell), its output
// is discarded, and it is not waited for once it has kept running briefly.
Result<> OpenBrowser(const std::string& url);

}  // namespace budgora::auth
