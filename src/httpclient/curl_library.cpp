// Alone in its object file: see kCurlLibrary.
#include "httpclient/curl_api.h"

namespace budgora::httpclient::detail {
const char* const kCurlLibrary = "libcurl.so.4";
}
