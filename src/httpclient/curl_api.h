// libcurl, opened on first use: a command that never reaches the network
// starts without libcurl and the thirty-odd libraries it pulls in. The curl
// headers are still used for types and constants; every call goes through
// this table.
#pragma once

#include <curl/curl.h>

#include "core/err.h"

namespace budgora::httpclient::detail {

// The library opened, by its soname. The one definition lives in its own
// object file of the static library, so a test program can define it first and
// so point the loader at a library that is not there.
extern const char* const kCurlLibrary;

struct CurlApi {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_reset) easyReset = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_easy_escape) easyEscape = nullptr;
  decltype(&curl_easy_unescape) easyUnescape = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&curl_multi_setopt) multiSetopt = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_poll) multiPoll = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_strerror) multiStrerror = nullptr;
  decltype(&curl_share_init) shareInit = nullptr;
  decltype(&curl_share_setopt) shareSetopt = nullptr;
  decltype(&curl_share_cleanup) shareCleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  decltype(&curl_mime_init) mimeInit = nullptr;
  decltype(&curl_mime_free) mimeFree = nullptr;
  decltype(&curl_mime_addpart) mimeAddpart = nullptr;
  decltype(&curl_mime_name) mimeName = nullptr;
  decltype(&curl_mime_filename) mimeFilename = nullptr;
  decltype(&curl_mime_data) mimeData = nullptr;
  decltype(&curl_mime_filedata) mimeFiledata = nullptr;
  decltype(&curl_mime_type) mimeType = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) urlCleanup = nullptr;
  decltype(&curl_url_set) urlSet = nullptr;
  decltype(&curl_url_get) urlGet = nullptr;
  decltype(&curl_url_strerror) urlStrerror = nullptr;
};

// The table, loaded and globally initialised once (safe from any thread); the
// same failure on every call when the library or one of its functions is
// missing. Nothing was sent, so the failure is no transport failure: it
// carries its own record (exit 1, "install ...").
Result<const CurlApi*> curl();

}  // namespace budgora::httpclient::detail
