// The route table and what a route handler is given. Each resource file adds
// its routes with one `add...Routes` function. A handler runs with State::mu
// held by the dispatcher and answers a Reply; it never waits.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/http/reply.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

struct Call {
  const httplib::Request& req;
  State& st;                          // locked for the handler's whole run
  const std::string& base;            // the base URL, also the OAuth issuer
  std::vector<std::string> captures;  // the pattern's groups, decoded
  httplib::Params query;              // the query string only (never the body)
  std::string grantId;                // for bearer-checked routes: the caller's grant
};

using Handler = std::function<Reply(Call&)>;

class Router {
 public:
  // `pattern` is a path whose segments are literal or "{name}", which matches
  // any one non-empty segment and is handed to the handler in `captures`.
  void add(std::string method, const std::string& pattern, Handler h);

  struct Found {
    const Handler* handler = nullptr;
    std::vector<std::string> captures;
    bool otherMethod = false;  // the path exists with another method
  };
  Found find(std::string_view method, const std::string& path) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The route groups, one per resource file.
void addDiscoveryRoutes(Router& r);  // metadata, client registration and lookup
void addAuthorizeRoutes(Router& r);  // the authorization endpoint and consent
void addTokenRoutes(Router& r);      // token and revocation endpoints
void addMeRoutes(Router& r);
void addToolRoutes(Router& r);        // the assistant's tool catalogue
void addToolCallRoutes(Router& r);    // direct tool calls, one or a group
void addCollectionRoutes(Router& r);  // every registered collection (collections.h)
void addExpenseRoutes(Router& r);
void addIncomeRoutes(Router& r);        // the writes of income
void addPlannedRoutes(Router& r);       // the writes of planned items
void addPeopleRoutes(Router& r);        // rules, people, their entries
void addSubscriptionRoutes(Router& r);  // subscriptions and suggestions
void addCategoryRoutes(Router& r);      // category writes and their rules
void addBudgetRoutes(Router& r);        // the budget and its report
void addHomeRoutes(Router& r);          // the month at a glance
void addChangeRoutes(Router& r);        // the change-batch history and undo
void addTimelineRoutes(Router& r);      // cash flow month by month
void addProjectionRoutes(Router& r);    // the months ahead, with what-ifs
void addAlertRoutes(Router& r);         // what needs a look now
void addReportRoutes(Router& r);        // the reports other than budget-vs-actual
void addProfileRoutes(Router& r);       // "About you"
void addSettingsRoutes(Router& r);      // account settings, onboarding, config
void addAccountRoutes(Router& r);       // accounts, their balances, the move to assets
void addAssetRoutes(Router& r);         // assets and their values
void addMarketRoutes(Router& r);        // market data, exchange rates, net worth
void addControlRoutes(Router& r);
void addReleaseRoutes(Router& r);         // the release download tree
void addReleaseControlRoutes(Router& r);  // its changed answers

std::string htmlEscape(std::string_view s);

// Request helpers.
httplib::Params parseQuery(const std::string& encoded);
// The first value of `key`, or "".
std::string first(const httplib::Params& p, const std::string& key);
bool hasContentType(const httplib::Request& req, std::string_view type);
// The body decoded as a JSON object.
Result<jsonx::Value> jsonObjectBody(const httplib::Request& req);
// The same, with an empty body read as {} (so a PATCH without one has nothing
// to change rather than bad JSON).
Result<jsonx::Value> optionalObjectBody(const httplib::Request& req);

}  // namespace budgora::sandbox
