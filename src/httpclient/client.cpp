// Transfers run on a private multi handle per request so that the wait for the
// network can be cut into short polls: libcurl's own easy loop only wakes about
// once a second, far too late for an interrupt. Connections, DNS answers and
// TLS sessions live in one shared cache, locked per kind of data.
#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "httpclient/curl_init.h"
#include "httpclient/httpclient.h"

namespace budgora::httpclient {

namespace detail {
// Concurrent first callers wait here until libcurl's process-wide setup is complete.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace detail

namespace {

// The longest single wait for the network, and so about how late a cancel or deadline is noticed.
constexpr auto kPollStep = std::chrono::milliseconds(50);

// unique_ptr calls its deleter only for a non-null pointer, so this and the deleters below need no
// test of their own.
struct EasyFree {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiFree {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeFree {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// An unset variable and an empty one look the same to the caller.
std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string readable(std::string path) {
  return !path.empty() && ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}

bool is2xx(long status) { return status >= 200 && status <= 299; }

// The URL as errors show it: no user information, query or fragment, since
// storage addresses handed out by the service carry their signature there.
std::string shownURL(const std::string& url) {
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (u &&
      curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    // Setting a part to null removes it from the parsed URL.
    curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_QUERY, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) == CURLUE_OK && out) {
      // The text belongs to libcurl, so it is copied before curl_free releases it.
      std::string s(out);
      curl_free(out);
      return s;
    }
  }
  return url.substr(0, url.find_first_of("?#"));
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold; hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A line break inside a header field would end it and start another header of the caller's making.
bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The state one transfer's callbacks share.
struct Transfer {
  CURL* easy = nullptr;
  // Borrowed from the caller of Do. The function it points at may be empty, in which case the body
  // is collected in resp.
  const Sink* sink = nullptr;
  Response resp;
  // Kept apart from cut because libcurl reports both stops with the same write error; Do tells
  // them apart by these flags.
  bool sinkStopped = false;
  std::string sinkError;  // a sink that threw
  bool cut = false;       // an error body reached its bound
  // Borrowed; the unique_ptr in Do closes it.
  FILE* upload = nullptr;

  // Zero until a status line has arrived.
  long status() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
};

// libcurl calls this once per header line. Any return value other than size * n would abort the
// transfer, so lines that are not understood are skipped and still counted as consumed.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer begins (after a 100 Continue, say): forget the earlier one.
    t->resp.headers = Headers();
    return size * n;
  }
  if (line.empty()) return size * n;
  if ((line.front() == ' ' || line.front() == '\t') && !t->resp.headers.empty()) {
    // An obsolete folded continuation of the previous field.
    auto fields = t->resp.headers.all();
    Headers h;
    // Copies all fields but the last, which is then added again with the continuation joined by
    // one space: "a" followed by "  b" becomes "a b".
    for (size_t i = 0; i + 1 < fields.size(); ++i) h.add(fields[i].name, fields[i].value);
    auto trimmed = line.substr(line.find_first_not_of(" \t"));
    h.add(fields.back().name, fields.back().value + " " + std::string(trimmed));
    t->resp.headers = std::move(h);
    return size * n;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  auto name = line.substr(0, colon);
  auto value = line.substr(colon + 1);
  auto b = value.find_first_not_of(" \t");
  // Blanks around the value are dropped, and a value of blanks alone becomes an empty one.
  value = b == std::string_view::npos ? std::string_view() : value.substr(b);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t->resp.headers.add(name, value);
  return size * n;
}

// The status decides where the bytes go. A 2xx body is handed to the sink, or gathered whole when
// there is none; any other body is gathered up to kMaxErrorBody even if a sink was given, so the
// sink never receives an error page.
size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  const long status = t->status();
  if (is2xx(status)) {
    if (t->sink && *t->sink) {
      // An exception must not unwind through libcurl's C frames, so it is caught on this side of
      // them.
      try {
        if (!(*t->sink)(std::string_view(data, len))) {
          t->sinkStopped = true;
          return CURL_WRITEFUNC_ERROR;
        }
      } catch (const std::exception& e) {
        t->sinkError = e.what();
        return CURL_WRITEFUNC_ERROR;
      } catch (...) {
        t->sinkError = "unknown failure";
        return CURL_WRITEFUNC_ERROR;
      }
      return len;
    }
    t->resp.body.append(data, len);
    return len;
  }
  // The stored part never exceeds kMaxErrorBody, so this cannot wrap. With 10 bytes of room and 16
  // arriving, 10 are kept and the transfer stops; exactly 10 arriving would not count as cut.
  const size_t room = kMaxErrorBody - t->resp.body.size();
  if (len > room) {
    t->resp.body.append(data, room);
    t->cut = true;
    return CURL_WRITEFUNC_ERROR;  // enough of it: stop reading
  }
  t->resp.body.append(data, len);
  return len;
}

size_t onRead(char* buf, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t got = std::fread(buf, 1, size * n, t->upload);
  // Zero bytes read means either the end of the file or a failure. Without this test a read error
  // would look like a normal end.
  if (got == 0 && std::ferror(t->upload)) return CURL_READFUNC_ABORT;
  return got;
}

}  // namespace

// libcurl keeps this object's address as the user data of its lock callbacks, so the object must
// stay where it was built; that is why copying is deleted.
struct Client::Impl {
  std::string userAgent;
  // As OpenSSL does, a named file or directory that cannot be read adds
  // nothing (and takes nothing away) rather than failing every request.
  std::string caFile = readable(envOr("SSL_CERT_FILE"));
  std::string caDir = readable(envOr("SSL_CERT_DIR"));
  CURLSH* share = nullptr;
  // Indexed by the kind of data libcurl passes to the callbacks.
  std::mutex locks[CURL_LOCK_DATA_LAST];

  explicit Impl(std::string ua) : userAgent(std::move(ua)) {
    detail::globalInit();
    share = curl_share_init();
    // Without a share, requests still work, each with caches of its own; Do tests the pointer
    // before using it.
    if (!share) return;
    // The callbacks and their user data are in place before the first kind of data is shared.
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Impl() {
    if (share) curl_share_cleanup(share);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The requested access, shared or single, is ignored: each lock is exclusive.
  static void lock(CURL*, curl_lock_data d, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[d].lock();
  }
  static void unlock(CURL*, curl_lock_data d, void* user) {
    static_cast<Impl*>(user)->locks[d].unlock();
  }
};

Client Client::New(std::string_view version) {
  return Client(std::make_shared<Impl>(UserAgent(version)));
}

const std::string& Client::userAgent() const { return impl_->userAgent; }

// Performs one request and blocks until it ends. It checks the context, sets up an easy handle,
// drives it in short polls and then sorts out the outcome. An HTTP error status is not a failure
// here: a 404 comes back as a Response, and only a transfer that could not be completed, or was
// stopped, gives an Err.
Result<Response> Client::Do(const Context& ctx, const Request& req, const Sink& sink) const {
  const std::string where = req.method + " " + shownURL(req.url);
  // The two helpers keep causes apart: ended wraps the context's error, so is(ErrCanceled) and
  // is(ErrDeadlineExceeded) still hold, while broken gives the ErrNetwork identity. Local problems
  // such as an unreadable file use plain fail and have neither.
  auto ended = [&](Err cause) { return fail(Err::wrapf(where, std::move(cause))); };
  auto broken = [&](std::string why) { return fail(Err::of(ErrNetwork, where + ": " + why)); };
  if (auto e = ctx.err()) return ended(*e);

  // Owned resources first, so that they outlive the handle that points at them.
  std::unique_ptr<curl_slist, SlistFree> headerList;
  std::unique_ptr<curl_mime, MimeFree> mime;
  std::unique_ptr<FILE, FileClose> upload;
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return broken("cannot start a transfer");
  CURL* h = easy.get();

  Transfer t;
  t.easy = h;
  t.sink = &sink;

  auto addHeader = [&](const std::string& line) -> bool {
    // After the first call the returned head is the same pointer the list already holds. It has to
    // be released before the reset, which would otherwise free the list just extended. On failure
    // the old list is left intact and still owned.
    curl_slist* next = curl_slist_append(headerList.get(), line.c_str());
    if (!next) return false;
    headerList.release();
    headerList.reset(next);
    return true;
  };
  for (const auto& f : req.headers.all()) {
    // The agent is always the program's own (set below).
    if (f.name.empty() || hasLineBreak(f.name) || hasLineBreak(f.value) ||
        f.name.find(':') != std::string::npos)
      return fail(where + ": invalid header field \"" + f.name + "\"");
    if (sameName(f.name, "User-Agent")) continue;
    // An empty value needs the "Name;" form, or libcurl would drop the field.
    if (!addHeader(f.value.empty() ? f.name + ";" : f.name + ": " + f.value))
      return broken("out of memory");
  }
  // No 100-continue round trip unless asked for; no form content type that the
  // caller did not choose.
  if (!req.headers.has("Expect")) addHeader("Expect:");
  // POST, PUT and PATCH count as having a body even when it is empty, so an empty POST announces a
  // size of 0. Multipart requests are tested separately.
  const bool hasBody = !req.body.empty() || !req.bodyFile.empty() || req.method == "POST" ||
                       req.method == "PUT" || req.method == "PATCH";
  if (hasBody && req.multipart.empty() && !req.headers.has("Content-Type"))
    addHeader("Content-Type:");

  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed; a 3xx answer goes back to the caller like any other.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Bounds the connection phase only. No total time is set, so a slow transfer runs until the
  // context ends it.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  // Keeps a proxy's answer to CONNECT out of onHeader, and so out of the response's fields.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, impl_->userAgent.c_str());
  // libcurl decodes a compressed body only when this option is set, so a caller that sends its own
  // Accept-Encoding receives the bytes as they came.
  if (!req.headers.has("Accept-Encoding")) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (!impl_->caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, impl_->caFile.c_str());
  if (!impl_->caDir.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, impl_->caDir.c_str());
  if (impl_->share) curl_easy_setopt(h, CURLOPT_SHARE, impl_->share);
  // Stays empty when libcurl has no details to give, which the error path at the end tests for.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  if (!req.multipart.empty()) {
    mime.reset(curl_mime_init(h));
    if (!mime) return broken("out of memory");
    for (const auto& p : req.multipart) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, p.name.c_str());
      if (!p.path.empty()) {
        if (curl_mime_filedata(part, p.path.c_str()) != CURLE_OK)
          return fail(where + ": cannot read " + p.path);
        // filedata names the part after the file; an explicit name wins, and
        // an empty one means none.
        curl_mime_filename(part, p.filename.empty() ? nullptr : p.filename.c_str());
      } else {
        // The explicit size lets the data contain zero bytes, and libcurl copies it.
        curl_mime_data(part, p.data.data(), p.data.size());
        if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
      }
      if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    // MIMEPOST already implies POST; another method only replaces the word in the request line and
    // keeps the body.
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else if (!req.bodyFile.empty()) {
    upload.reset(std::fopen(req.bodyFile.c_str(), "rb"));
    struct stat st {};
    if (!upload || fstat(fileno(upload.get()), &st) != 0)
      return fail(where + ": cannot read " + req.bodyFile);
    t.upload = upload.get();
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The size of the opened file is announced up front. POSTFIELDS stays unset, which makes
    // libcurl fetch the content through onRead.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else if (hasBody) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    // libcurl does not copy this buffer, so req.body must stay unchanged until the transfer is
    // over. The size set before it allows zero bytes inside.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else if (req.method == "HEAD") {
    // Merely naming the method HEAD would leave libcurl waiting for a body that does not come.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (req.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

  std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  if (!multi) return broken("cannot start a transfer");
  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) return broken("cannot start a transfer");
  // Declared after multi and easy, so it is destroyed before them: the handle has to leave the
  // multi handle before either is freed.
  struct Detach {
    CURLM* m;
    CURL* e;
    ~Detach() { curl_multi_remove_handle(m, e); }
  } detach{multi.get(), h};

  bool stoppedByContext = false;
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi.get(), &running);
    if (mc != CURLM_OK) return broken(curl_multi_strerror(mc));
    // Tested before the context, so a transfer that has just finished is returned even if a cancel
    // arrived meanwhile.
    if (running == 0) break;
    if (ctx.done()) {
      stoppedByContext = true;
      break;
    }
    // Returns early when the connection has activity; otherwise it gives up after kPollStep so
    // that the context is looked at again.
    mc = curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kPollStep.count()), nullptr);
    if (mc != CURLM_OK) return broken(curl_multi_strerror(mc));
    if (ctx.done()) {
      stoppedByContext = true;
      break;
    }
  }
  if (stoppedByContext) {
    auto e = ctx.err();
    // err() looks at the flags afresh, and the interrupt flag can be cleared between the two
    // calls; the fallback still yields an error then.
    return ended(e ? *e : Err::of(ErrCanceled));
  }

  CURLcode rc = CURLE_OK;
  int left = 0;
  // A multi handle reports a transfer's result only through its messages. The queue is drained and
  // the result of this one handle kept.
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) rc = msg->data.result;

  // The sink's own failures are looked at first, because they also reach rc as a write error and
  // would otherwise be reported as network trouble.
  if (!t.sinkError.empty()) return fail(where + ": reading the answer failed: " + t.sinkError);
  if (t.sinkStopped) return fail(Err::of(ErrSinkStopped, where + ": " + ErrSinkStopped.text));
  // Stopping at the bound was deliberate, so the answer still counts: a 500 with a very long page
  // returns its status and the first kMaxErrorBody bytes, marked truncated.
  if (rc == CURLE_WRITE_ERROR && t.cut) {
    t.resp.truncated = true;
  } else if (rc != CURLE_OK) {
    return broken(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
  }
  t.resp.status = static_cast<int>(t.status());
  // A member is not moved implicitly on return; without std::move the whole body would be copied.
  return std::move(t.resp);
}

}  // namespace budgora::httpclient
