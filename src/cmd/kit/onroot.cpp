/*
 * Adapts a runner to a RunFn: each run builds its own app, calls the body, turns an exception
 * thrown by the body into a failed Result and classifies the Result that comes out.
 */
#include "app/classify.h"
#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

RunFn onRoot(runner body) {
  return [body = std::move(body)](const Context& ctx, Command& c,
                                  std::vector<std::string> args) -> Result<> {
    app a = TRY(makeApp(c));
    Result<> r;
    // No exception leaves a command, this one included.
    try {
      r = body(ctx, a, c, std::move(args));
    } catch (const std::exception& e) {
      r = fail(e.what());
    } catch (...) {
      r = fail("unexpected failure");
    }
    return classify(r);
  };
}

}  // namespace budgora::cmd::kit
