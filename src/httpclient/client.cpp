// Transfers run on a multi handle of their thread's own so that the wait for
// the network can be cut into short polls: libcurl's own easy loop only wakes
// about once a second, far too late for an interrupt. Connections, DNS answers
// and TLS sessions live in one shared cache, locked per kind of data.
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "httpclient/curl_api.h"
#include "httpclient/httpclient.h"

namespace budgora::httpclient {

namespace {

using detail::CurlApi;

constexpr auto kPollStep = std::chrono::milliseconds(50);
// Idle connections kept for reuse, across all threads: room for the most
// requests any command sends side by side.
constexpr long kKeptConnections = 64;

struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

// A part's name as it may stand in its header: the backslash form escapes
// quotes and backslashes only, so a control character (a line break would
// end the header) is sent as %XX, as the default form does for CR and LF.
std::string partName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F)
      out += fmt::format("%{:02X}", b);
    else
      out += ch;
  }
  return out;
}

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
std::string shownURL(const CurlApi& c, const std::string& url) {
  std::unique_ptr<CURLU, decltype(c.urlCleanup)> u(c.url(), c.urlCleanup);
  if (u && c.urlSet(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    c.urlSet(u.get(), CURLUPART_USER, nullptr, 0);
    c.urlSet(u.get(), CURLUPART_PASSWORD, nullptr, 0);
    c.urlSet(u.get(), CURLUPART_QUERY, nullptr, 0);
    c.urlSet(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
    char* out = nullptr;
    if (c.urlGet(u.get(), CURLUPART_URL, &out, 0) == CURLUE_OK && out) {
      std::string s(out);
      c.free(out);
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
  const CurlApi* curl = nullptr;
  CURL* easy = nullptr;
  const Sink* sink = nullptr;
  const std::function<void(uint64_t)>* onLength = nullptr;
  Response resp;
  bool sinkStopped = false;
  std::string sinkError;  // a sink that threw
  bool cut = false;       // an error body reached its bound
  FILE* upload = nullptr;
  int uploadFd = -1;
  const std::function<void(uint64_t)>* onSent = nullptr;
  uint64_t sent = 0;

  long status() const {
    long code = 0;
    curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &code);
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

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  const long status = t->status();
  if (is2xx(status)) {
    if (t->onLength && *t->onLength) {
      curl_off_t announced = -1;
      if (t->curl->easyGetinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
              CURLE_OK &&
          announced > 0)
        (*t->onLength)(static_cast<uint64_t>(announced));
      t->onLength = nullptr;
    }
    if (t->sink && *t->sink) {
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
  size_t got = 0;
  if (t->uploadFd >= 0) {
    ssize_t r;
    do r = ::read(t->uploadFd, buf, size * n);
    while (r < 0 && errno == EINTR);
    if (r < 0) return CURL_READFUNC_ABORT;
    got = size_t(r);
  } else {
    got = std::fread(buf, 1, size * n, t->upload);
    if (got == 0 && std::ferror(t->upload)) return CURL_READFUNC_ABORT;
  }
  t->sent += got;
  if (t->onSent && *t->onSent && got > 0) (*t->onSent)(t->sent);
  return got;
}

// What all copies of a client share: its settings and the connection cache.
class Shared {
 public:
  std::string userAgent;
  // As OpenSSL does, a named file or directory that cannot be read adds
  // nothing (and takes nothing away) rather than failing every request.
  std::string caFile = readable(envOr("SSL_CERT_FILE"));
  std::string caDir = readable(envOr("SSL_CERT_DIR"));

  explicit Shared(std::string ua) : userAgent(std::move(ua)) {}
  ~Shared() {
    if (share_) curl_->shareCleanup(share_);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // The connection cache, made on the first transfer (a client that never
  // sends anything never loads libcurl); null when it cannot be made.
  CURLSH* share(const CurlApi& c) {
    std::call_once(shareOnce_, [&] {
      curl_ = &c;
      share_ = c.shareInit();
      if (!share_) return;
      c.shareSetopt(share_, CURLSHOPT_LOCKFUNC, &Shared::lock);
      c.shareSetopt(share_, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
      c.shareSetopt(share_, CURLSHOPT_USERDATA, this);
      c.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
      c.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      c.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    });
    return share_;
  }

 private:
  static void lock(CURL*, curl_lock_data d, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks_[d].lock();
  }
  static void unlock(CURL*, curl_lock_data d, void* user) {
    static_cast<Shared*>(user)->locks_[d].unlock();
  }

  std::once_flag shareOnce_;
  const CurlApi* curl_ = nullptr;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// An easy and a multi handle per thread, kept from one transfer to the next.
// New ones per request cost more than many a request on a kept connection:
// a multi handle makes a socket pair for its wake-ups, and closing one takes
// a process-wide lock (below); an easy handle is made under libcurl's global
// spin lock, on which threads starting transfers side by side would spin.
class ThreadHandles {
 public:
  // The thread's handles while no other transfer of the thread holds them (a
  // callback that sends a request of its own), else handles of the lease's
  // own. Either way null handles when libcurl cannot make them.
  class Lease {
   public:
    explicit Lease(const CurlApi& c) : c_(c) {
      ThreadHandles& t = mine();
      if (!t.busy_) {
        if (!t.multi_) t.multi_ = openMulti(c);
        if (!t.easy_) t.easy_ = openEasy(c);
        if (t.multi_ && t.easy_) {
          t.c_ = &c;
          t.busy_ = true;
          kept_ = &t;
          multi_ = t.multi_;
          easy_ = t.easy_;
          return;
        }
      }
      multi_ = openMulti(c);
      easy_ = openEasy(c);
    }
    // A kept easy handle is reset here, while what its options point at (the
    // header list, a form, the error buffer) still exists, and leaves the
    // client's shared cache, which may end before the thread does.
    ~Lease() {
      if (kept_) {
        c_.easyReset(easy_);
        quiet(c_, easy_);
        c_.easySetopt(easy_, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
        kept_->busy_ = false;
        return;
      }
      if (easy_) c_.easyCleanup(easy_);
      if (multi_) closeMulti(c_, multi_);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    CURLM* multi() const { return multi_; }
    CURL* easy() const { return easy_; }

   private:
    const CurlApi& c_;
    ThreadHandles* kept_ = nullptr;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
  };

  ~ThreadHandles() {
    if (easy_) c_->easyCleanup(easy_);
    if (multi_) closeMulti(*c_, multi_);
  }

 private:
  static ThreadHandles& mine() {
    thread_local ThreadHandles t;
    return t;
  }

  // Closing an easy handle without CURLOPT_NOSIGNAL ignores SIGPIPE for a
  // moment, process-wide, as closing a multi handle does (below); handles
  // closing on threads that end together could leave it ignored. So every
  // handle has it from the start, and again after a reset.
  static void quiet(const CurlApi& c, CURL* e) { c.easySetopt(e, CURLOPT_NOSIGNAL, 1L); }
  static CURL* openEasy(const CurlApi& c) {
    CURL* e = c.easyInit();
    if (e) quiet(c, e);
    return e;
  }

  static CURLM* openMulti(const CurlApi& c) {
    CURLM* m = c.multiInit();
    // A finished connection goes back to the shared cache only while the
    // cache holds fewer than the multi handle allows, by default four times
    // its transfers: four. Transfers side by side would then close all but
    // four of their connections as they end, and open new ones for the next
    // requests.
    if (m) c.multiSetopt(m, CURLMOPT_MAXCONNECTS, kKeptConnections);
    return m;
  }

  // Closing a multi handle makes libcurl ignore SIGPIPE for a moment and then
  // put back what it found, process-wide (its internal closing handle does not
  // take CURLOPT_NOSIGNAL). Two handles closing at once on two threads could
  // thus leave SIGPIPE ignored for the rest of the run, and a closed pipe
  // would no longer end the program quietly: one at a time.
  static void closeMulti(const CurlApi& c, CURLM* m) {
    static std::mutex closing;
    std::lock_guard lock(closing);
    c.multiCleanup(m);
  }

  const CurlApi* c_ = nullptr;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  bool busy_ = false;
};

// One request on its thread's handles: the easy handle set up from the
// request, the transfer driven in short polls, the outcome read back.
class Call {
 public:
  Call(const CurlApi& c, Shared& client, const Request& req, const Sink& sink)
      : c_(c),
        client_(client),
        req_(req),
        headerList_(nullptr, c.slistFreeAll),
        mime_(nullptr, c.mimeFree),
        handles_(c) {
    t_.curl = &c;
    t_.easy = handles_.easy();
    t_.sink = &sink;
    t_.onLength = &req.onLength;
  }

  Result<Response> run(const Context& ctx) {
    if (!handles_.easy() || !handles_.multi()) return broken("cannot start a transfer");
    TRY(setHeaders());
    setOptions();
    TRY(setBody());
    set(CURLOPT_HTTPHEADER, headerList_.get());
    auto rc = TRY(perform(ctx));
    return outcome(rc);
  }

 private:
  template <class V>
  void set(CURLoption opt, V value) {
    c_.easySetopt(handles_.easy(), opt, value);
  }

  // The request as failures name it; made only for a failure, as it parses
  // the URL again.
  std::string where() const { return req_.method + " " + shownURL(c_, req_.url); }

  std::unexpected<Err> broken(const std::string& why) const {
    return fail(Err::of(ErrNetwork, where() + ": " + why));
  }
  std::unexpected<Err> ended(Err cause) const {
    return fail(Err::wrapf(where(), std::move(cause)));
  }

  bool addHeader(const std::string& line) {
    curl_slist* next = c_.slistAppend(headerList_.get(), line.c_str());
    if (!next) return false;
    headerList_.release();
    headerList_.reset(next);
    return true;
  }

  bool hasBody() const {
    return !req_.body.empty() || !req_.bodyFile.empty() || req_.bodyFd >= 0 ||
           req_.method == "POST" || req_.method == "PUT" || req_.method == "PATCH";
  }

  Result<> setHeaders() {
    for (const auto& f : req_.headers.all()) {
      if (f.name.empty() || hasLineBreak(f.name) || hasLineBreak(f.value) ||
          f.name.find(':') != std::string::npos)
        return fail(where() + ": invalid header field \"" + f.name + "\"");
      // The agent is always the program's own (set with the options).
      if (sameName(f.name, "User-Agent")) continue;
      // An empty value needs the "Name;" form, or libcurl would drop the field.
      if (!addHeader(f.value.empty() ? f.name + ";" : f.name + ": " + f.value))
        return broken("out of memory");
    }
    // No 100-continue round trip unless asked for; no form content type that
    // the caller did not choose.
    if (!req_.headers.has("Expect")) addHeader("Expect:");
    if (hasBody() && req_.multipart.empty() && !req_.headers.has("Content-Type"))
      addHeader("Content-Type:");
    return {};
  }

  void setOptions() {
    set(CURLOPT_URL, req_.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_USERAGENT, client_.userAgent.c_str());
    if (!req_.headers.has("Accept-Encoding")) set(CURLOPT_ACCEPT_ENCODING, "");
    if (!client_.caFile.empty()) set(CURLOPT_CAINFO, client_.caFile.c_str());
    if (!client_.caDir.empty()) set(CURLOPT_CAPATH, client_.caDir.c_str());
    if (CURLSH* sh = client_.share(c_)) set(CURLOPT_SHARE, sh);
    set(CURLOPT_ERRORBUFFER, errbuf_);
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, &t_);
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, &t_);
  }

  // Any method other than the one libcurl picks for the body.
  void setMethod(const char* implied) {
    if (req_.method != implied) set(CURLOPT_CUSTOMREQUEST, req_.method.c_str());
  }

  Result<> setBody() {
    if (!req_.multipart.empty()) return setMultipart();
    if (req_.bodyFd >= 0) return setUploadFd();
    if (!req_.bodyFile.empty()) return setUpload();
    if (hasBody()) {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req_.body.size()));
      set(CURLOPT_POSTFIELDS, req_.body.data());
      setMethod("POST");
    } else if (req_.method == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else {
      setMethod("GET");
    }
    return {};
  }

  Result<> setMultipart() {
    mime_.reset(c_.mimeInit(handles_.easy()));
    if (!mime_) return broken("out of memory");
    // Names and file names go out with backslash escapes (my \"bill\".csv), the
    // form the service reads back; the default form would store %22 in them.
    set(CURLOPT_MIME_OPTIONS, long(CURLMIMEOPT_FORMESCAPE));
    for (const auto& p : req_.multipart) {
      curl_mimepart* part = c_.mimeAddpart(mime_.get());
      const std::string name = partName(p.name), filename = partName(p.filename);
      c_.mimeName(part, name.c_str());
      if (!p.path.empty()) {
        if (c_.mimeFiledata(part, p.path.c_str()) != CURLE_OK)
          return fail(where() + ": cannot read " + p.path);
        // filedata names the part after the file; an explicit name wins, and
        // an empty one means none.
        c_.mimeFilename(part, filename.empty() ? nullptr : filename.c_str());
      } else {
        c_.mimeData(part, p.data.data(), p.data.size());
        if (!filename.empty()) c_.mimeFilename(part, filename.c_str());
      }
      if (!p.contentType.empty()) c_.mimeType(part, p.contentType.c_str());
    }
    set(CURLOPT_MIMEPOST, mime_.get());
    setMethod("POST");
    return {};
  }

  Result<> setUpload() {
    upload_.reset(std::fopen(req_.bodyFile.c_str(), "rb"));
    struct stat st {};
    if (!upload_ || fstat(fileno(upload_.get()), &st) != 0)
      return fail(where() + ": cannot read " + req_.bodyFile);
    t_.upload = upload_.get();
    streamBody(static_cast<uint64_t>(st.st_size));
    return {};
  }

  Result<> setUploadFd() {
    if (::lseek(req_.bodyFd, 0, SEEK_SET) != 0)
      return fail(where() + ": cannot read the file to send: " + std::strerror(errno));
    t_.uploadFd = req_.bodyFd;
    streamBody(req_.bodyLength);
    return {};
  }

  // A body read piece by piece by onRead, `length` bytes announced.
  void streamBody(uint64_t length) {
    t_.onSent = &req_.onSent;
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    set(CURLOPT_READFUNCTION, &onRead);
    set(CURLOPT_READDATA, &t_);
    setMethod("POST");
  }

  // Drives the transfer to its end, or until the context ends; libcurl's
  // result code for the transfer.
  Result<CURLcode> perform(const Context& ctx) {
    CURLM* multi = handles_.multi();
    CURL* easy = handles_.easy();
    if (c_.multiAddHandle(multi, easy) != CURLM_OK) return broken("cannot start a transfer");
    struct Detach {
      const CurlApi& c;
      CURLM* m;
      CURL* e;
      ~Detach() { c.multiRemoveHandle(m, e); }
    } detach{c_, multi, easy};

    for (;;) {
      int running = 0;
      CURLMcode mc = c_.multiPerform(multi, &running);
      if (mc != CURLM_OK) return broken(c_.multiStrerror(mc));
      if (running == 0) break;
      if (ctx.done()) return stopped(ctx);
      mc = c_.multiPoll(multi, nullptr, 0, static_cast<int>(kPollStep.count()), nullptr);
      if (mc != CURLM_OK) return broken(c_.multiStrerror(mc));
      if (ctx.done()) return stopped(ctx);
    }
    CURLcode rc = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = c_.multiInfoRead(multi, &left))
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) rc = msg->data.result;
    return rc;
  }

  std::unexpected<Err> stopped(const Context& ctx) const {
    auto e = ctx.err();
    return afterSend(ended(e ? *e : Err::of(ErrCanceled)));
  }

  // Whether the request went out before the transfer ended: the service may
  // then have acted on it, even though no answer came back.
  bool requestSent() const {
    long size = 0;
    return c_.easyGetinfo(handles_.easy(), CURLINFO_REQUEST_SIZE, &size) == CURLE_OK && size > 0;
  }

  std::unexpected<Err> afterSend(std::unexpected<Err> e) const {
    if (!requestSent()) return e;
    return fail(Err::mark(ErrRequestSent, std::move(e.error())));
  }

  // Our words for the failures a person can do something about, then the
  // library's own, then the proxy it went through.
  std::string failureText(CURLcode rc) const {
    std::string why = errbuf_[0] ? std::string(errbuf_) : std::string(c_.easyStrerror(rc));
    if (rc == CURLE_PEER_FAILED_VERIFICATION)
      why = "the server's certificate is not trusted by this system (" + why +
            "); for a private certificate authority, set SSL_CERT_FILE or SSL_CERT_DIR";
    else if (rc == CURLE_SSL_CACERT_BADFILE)
      why = "cannot read the trusted certificates (" + why +
            "); check SSL_CERT_FILE and SSL_CERT_DIR";
    if (const std::string proxy = ProxyFor(req_.url); !proxy.empty())
      why += " (through the proxy " + proxy + ")";
    return why;
  }

  Result<Response> outcome(CURLcode rc) {
    if (!t_.sinkError.empty())
      return fail(where() + ": reading the answer failed: " + t_.sinkError);
    if (t_.sinkStopped) return fail(Err::of(ErrSinkStopped, where() + ": " + ErrSinkStopped.text));
    if (rc == CURLE_WRITE_ERROR && t_.cut) {
      t_.resp.truncated = true;
    } else if (rc != CURLE_OK) {
      return afterSend(broken(failureText(rc)));
    }
    t_.resp.status = static_cast<int>(t_.status());
    return std::move(t_.resp);
  }

  const CurlApi& c_;
  Shared& client_;
  const Request& req_;
  // Owned resources first, so that they outlive the handle that points at them.
  std::unique_ptr<curl_slist, decltype(c_.slistFreeAll)> headerList_;
  std::unique_ptr<curl_mime, decltype(c_.mimeFree)> mime_;
  std::unique_ptr<FILE, FileClose> upload_;
  ThreadHandles::Lease handles_;
  Transfer t_;
  char errbuf_[CURL_ERROR_SIZE] = {0};
};

}  // namespace

struct Client::Impl : Shared {
  using Shared::Shared;
};

Client Client::New(std::string_view version) {
  return Client(std::make_shared<Impl>(UserAgent(version)));
}

const std::string& Client::userAgent() const { return impl_->userAgent; }

Result<Response> Client::Do(const Context& ctx, const Request& req, const Sink& sink) const {
  auto c = detail::curl();
  // Without the library the URL cannot be shown safely (user information
  // included), and the reason does not depend on it.
  if (!c) return fail(c.error());
  if (auto e = ctx.err()) return fail(Err::wrapf(req.method + " " + shownURL(**c, req.url), *e));
  return Call(**c, *impl_, req, sink).run(ctx);
}

}  // namespace budgora::httpclient
