// Downloads from the release server: every body bounded, nothing kept that
// the caller did not ask for.
#include <fmt/format.h>

#include <chrono>
#include <optional>

#include "core/quote.h"
#include "core/text.h"
#include "update/policy.h"
#include "update/release.h"

namespace budgora::update {

// Chunks reach w before the HTTP status is checked, so after a failure the caller must discard
// whatever w received.
Result<> download(const Context& ctx, const httpclient::Client& c, const std::string& url,
                  uint64_t max, const Writer& w) {
  uint64_t seen = 0;
  bool tooLarge = false;
  std::optional<Err> writeErr;
  auto sink = [&](std::string_view chunk) {
    // One byte past the maximum is enough to know it is too large.
    if (chunk.size() > max + 1 - seen) {
      tooLarge = true;
      return false;
    }
    seen += chunk.size();
    if (auto r = w(chunk); !r) {
      writeErr = r.error();
      return false;
    }
    return true;
  };
  auto resp = c.Do(ctx, httpclient::Request("GET", url), sink);
  // The sink's own reasons are tested before resp, so a transfer it stopped is reported by its
  // cause.
  if (tooLarge) return fail(fmt::format("GET {}: larger than {} bytes", url, max));
  if (writeErr) return fail(Err::wrapf("GET " + url, *writeErr));
  if (!resp) return fail(resp.error());
  if (resp->status != 200) return fail(fmt::format("GET {}: HTTP {}", url, resp->status));
  // Catches a body of exactly max + 1 bytes, which the sink lets through.
  if (seen > max) return fail(fmt::format("GET {}: larger than {} bytes", url, max));
  return {};
}

Result<Version> fetchLatest(const Context& ctx, const httpclient::Client& c,
                            const std::string& base) {
  std::string body;
  auto r = download(ctx.withTimeout(std::chrono::seconds(15)), c, base + "/cli/latest.txt",
                    kMaxLatest, [&](std::string_view chunk) -> Result<> {
                      body.append(chunk);
                      return {};
                    });
  if (!r) return fail(r.error());
  // Trimming lets the file end in a line break.
  std::string text(trimSpace(body));
  Version v = Parse(text);
  if (!v.isRelease())
    return fail(fmt::format("latest.txt holds {}, not a release version", quote(text)));
  return v;
}

Result<std::string> Latest(const Context& ctx, const httpclient::Client& c) {
  auto base = TRY(baseURL());
  auto v = TRY(fetchLatest(ctx, c, base.url));
  return v.text();
}

}  // namespace budgora::update
