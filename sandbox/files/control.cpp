// "/__sandbox/documents": how the document store behaves, for tests and
// demos (processing that fails or takes polls, relative storage addresses,
// the limits).
#include "sandbox/control/control.h"
#include "sandbox/files/files.h"
#include "sandbox/http/router.h"

namespace budgora::sandbox {
namespace {

jsonx::Object settingsJSON(const DocumentSettings& s) {
  jsonx::Object d;
  d.set("processingPolls", int64_t(s.processingPolls));
  d.set("failProcessing", s.failProcessing);
  d.set("relativeURLs", s.relativeURLs);
  d.set("maxFileBytes", s.maxFileBytes);
  d.set("uploadsPerDay", int64_t(s.uploadsPerDay));
  d.set("urlLifetimeSeconds", s.urlLifetimeSeconds);
  return d;
}

Reply current(Call& c) { return json(200, settingsJSON(c.st.documents.settings)); }

// Members not given keep their values.
Reply change(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return apiError(400, "VALIDATION", doc.error().message());
  // Edits go to a copy, so a request refused further down leaves the live settings as they were.
  DocumentSettings s = c.st.documents.settings;
  auto polls = intMember(*doc, "processingPolls", s.processingPolls);
  auto most = intMember(*doc, "maxFileBytes", s.maxFileBytes);
  auto perDay = intMember(*doc, "uploadsPerDay", s.uploadsPerDay);
  auto lifetime = intMember(*doc, "urlLifetimeSeconds", s.urlLifetimeSeconds);
  for (const auto* r : {&polls, &most, &perDay, &lifetime})
    if (!*r) return apiError(400, "VALIDATION", r->error().message());
  // The ranges are checked before the casts to int below. Zero is allowed for three of them: no
  // polls means complete() finishes the processing itself, a limit of 0 bytes admits only empty
  // files, and a quota of 0 refuses each announcement of new bytes.
  if (*polls < 0 || *polls > 1000 || *most < 0 || *perDay < 0 || *perDay > 1000000 ||
      *lifetime < 1 || *lifetime > 86400 * 7)
    return apiError(400, "VALIDATION",
                    "processingPolls 0-1000, maxFileBytes 0 or more, uploadsPerDay 0-1000000, "
                    "urlLifetimeSeconds 1-604800");
  s.processingPolls = int(*polls);
  s.maxFileBytes = *most;
  s.uploadsPerDay = int(*perDay);
  s.urlLifetimeSeconds = *lifetime;
  // The presence test keeps the current flag when the member is absent; reading it regardless
  // would overwrite the flag.
  if (doc->asObject()->find("failProcessing"))
    s.failProcessing = jsonx::Bool(*doc, "failProcessing");
  if (doc->asObject()->find("relativeURLs")) s.relativeURLs = jsonx::Bool(*doc, "relativeURLs");
  // Addresses already signed keep their expiry, and documents already processing keep the poll
  // count they got in complete(). failProcessing is read when processing finishes, so it does
  // affect those.
  c.st.documents.settings = s;
  return json(200, settingsJSON(s));
}

}  // namespace

void addDocumentControlRoutes(Router& r) {
  r.add("GET", "/__sandbox/documents", current);
  r.add("POST", "/__sandbox/documents", change);
}

}  // namespace budgora::sandbox
