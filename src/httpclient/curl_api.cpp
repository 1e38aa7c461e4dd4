/*
 * Fills the table of libcurl entry points through which the HTTP client makes its calls. The
 * accessor hands the library name and the loader to a lazy holder; the loader ties each table
 * member to its symbol and then starts libcurl. A failure on that path comes back from the
 * accessor as an error with an install hint.
 */
#include "httpclient/curl_api.h"

#include <string>

#include "core/library.h"
#include "output/output.h"

namespace budgora::httpclient::detail {

namespace {

// The symbol names are plain strings that the compiler cannot match against the member types, so a
// wrong pairing would build and then call a function with the wrong signature.
void load(Library& lib, CurlApi& a) {
  lib.bind(a.globalInit, "curl_global_init");
  lib.bind(a.free, "curl_free");
  lib.bind(a.easyInit, "curl_easy_init");
  lib.bind(a.easyCleanup, "curl_easy_cleanup");
  lib.bind(a.easyReset, "curl_easy_reset");
  // Calls through this pointer bypass the type checks of curl's own macro: an option that wants a
  // long must get a long (1L, not 1).
  lib.bind(a.easySetopt, "curl_easy_setopt");
  lib.bind(a.easyGetinfo, "curl_easy_getinfo");
  lib.bind(a.easyStrerror, "curl_easy_strerror");
  lib.bind(a.easyEscape, "curl_easy_escape");
  lib.bind(a.easyUnescape, "curl_easy_unescape");
  lib.bind(a.multiInit, "curl_multi_init");
  lib.bind(a.multiCleanup, "curl_multi_cleanup");
  lib.bind(a.multiSetopt, "curl_multi_setopt");
  lib.bind(a.multiAddHandle, "curl_multi_add_handle");
  lib.bind(a.multiRemoveHandle, "curl_multi_remove_handle");
  lib.bind(a.multiPerform, "curl_multi_perform");
  lib.bind(a.multiPoll, "curl_multi_poll");
  lib.bind(a.multiInfoRead, "curl_multi_info_read");
  lib.bind(a.multiStrerror, "curl_multi_strerror");
  lib.bind(a.shareInit, "curl_share_init");
  lib.bind(a.shareSetopt, "curl_share_setopt");
  lib.bind(a.shareCleanup, "curl_share_cleanup");
  lib.bind(a.slistAppend, "curl_slist_append");
  lib.bind(a.slistFreeAll, "curl_slist_free_all");
  lib.bind(a.mimeInit, "curl_mime_init");
  lib.bind(a.mimeFree, "curl_mime_free");
  lib.bind(a.mimeAddpart, "curl_mime_addpart");
  lib.bind(a.mimeName, "curl_mime_name");
  lib.bind(a.mimeFilename, "curl_mime_filename");
  lib.bind(a.mimeData, "curl_mime_data");
  lib.bind(a.mimeFiledata, "curl_mime_filedata");
  lib.bind(a.mimeType, "curl_mime_type");
  lib.bind(a.url, "curl_url");
  lib.bind(a.urlCleanup, "curl_url_cleanup");
  lib.bind(a.urlSet, "curl_url_set");
  lib.bind(a.urlGet, "curl_url_get");
  lib.bind(a.urlStrerror, "curl_url_strerror");
  // The order matters: globalInit is itself one of the pointers bound above, so it is called only
  // when the library reports no failure.
  if (lib.ok() && a.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    lib.refuse(std::string("cannot initialise ") + kCurlLibrary);
}

}  // namespace

Result<const CurlApi*> curl() {
  // Never closed: the shared connection cache and the TLS library's own
  // state live until the process ends.
  static LazyApi<CurlApi> table(kCurlLibrary, load);
  auto api = table.get();
  // A plain failure (exit 1) rather than an unavailable service: retrying
  // cannot help.
  if (!api)
    return fail(output::failure(output::Exit::Failed,
                                "the network library is unavailable: " + api.error().message(),
                                std::string("install ") + kCurlLibrary));
  // Transfers, the shared cache and the per-thread handles keep this pointer after the call, so
  // the table must stay at one address.
  return *api;
}

}  // namespace budgora::httpclient::detail
