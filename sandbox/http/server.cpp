#include "sandbox/http/server.h"

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <filesystem>
#include <iostream>

#include "output/output.h"
#include "sandbox/assistant/chats.h"
#include "sandbox/crypto.h"
#include "sandbox/http/faults.h"
#include "sandbox/store/persist.h"

namespace budgora::sandbox {
namespace {

constexpr size_t kThreads = 64;         // delays and slow clients hold a thread each
constexpr size_t kMaxBody = 64u << 20;  // uploads later; far above any API body
constexpr auto kStartWait = std::chrono::seconds(10);
constexpr int kBacklog = 256;
constexpr size_t kKeepAliveRequests = 10000;

bool startsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// Requests of any other method may change the state, so they are followed by a save.
bool readOnly(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

bool isLoopbackPeer(const std::string& addr) {
  return addr == "127.0.0.1" || addr == "::1" || addr == "::ffff:127.0.0.1";
}

// "Bearer <token>" with the scheme compared ignoring case; "" otherwise.
std::string bearerToken(const std::string& header) {
  constexpr std::string_view scheme = "bearer ";
  if (header.size() <= scheme.size()) return "";
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return "";
  std::string t = header.substr(scheme.size());
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

// Counts a service request from its logging to its answer being ready.
class InFlight {
 public:
  explicit InFlight(State& st) : st_(st) {
    int now = ++st_.inFlight;
    int peak = st_.inFlightPeak.load();
    while (now > peak && !st_.inFlightPeak.compare_exchange_weak(peak, now)) {
    }
  }
  ~InFlight() { --st_.inFlight; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  State& st_;
};

// The HTTP library listens with a backlog of 5 (fixed when the system's copy
// was built): a client opening 32 connections at once then has SYNs dropped
// and waits a second for each retry. listen() again on the bound socket,
// found by its port, raises it.
void raiseBacklog(int port) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = 0;
    const std::string name = entry.path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t optLen = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
    if (addr.ss_family != AF_INET) continue;
    if (ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port) != port) continue;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) != 0 || !listening)
      continue;
    ::listen(fd, kBacklog);
  }
}

}  // namespace

Result<std::unique_ptr<Server>> Server::start(Options opts) {
  if (!cryptoInit()) return fail("cannot initialise libsodium");
  if (opts.certFile.empty() != opts.keyFile.empty())
    return fail("TLS needs both a certificate and a key");
  if (opts.tokenLifetime.count() <= 0) return fail("the token lifetime must be positive");
  auto s = std::make_unique<Server>(Key{}, std::move(opts));
  if (auto r = s->load(); !r) return fail(r.error());
  if (auto r = s->listen(); !r) return fail(r.error());
  return s;
}

Result<> Server::load() {
  if (opts_.dataFile.empty()) return {};
  std::lock_guard saving(saveMu_);
  std::lock_guard lock(st_.mu);
  data_ = std::make_unique<DataFile>(opts_.dataFile);
  auto loaded = data_->load(st_);
  if (!loaded) return fail(loaded.error());
  // A missing file is made by the first change, not by merely starting.
  keeping_ = *loaded;
  return {};
}

void Server::save(bool compact) {
  if (!data_) return;
  std::lock_guard saving(saveMu_);
  keeping_ = true;
  DataFile::Pending p;
  {
    std::lock_guard lock(st_.mu);
    p = data_->collect(st_, compact);
  }
  auto r = data_->write(p);
  if (r) {
    saveFailing_ = false;
  } else if (!saveFailing_) {
    saveFailing_ = true;
    std::cerr << "budgora-sandbox: " << r.error().message() << std::endl;
  }
}

Result<> Server::listen() {
  st_.autoApprove = opts_.autoApprove;
  st_.tokenLifetime = opts_.tokenLifetime;
  addDiscoveryRoutes(api_);
  addAuthorizeRoutes(api_);
  addTokenRoutes(api_);
  addMeRoutes(api_);
  addToolRoutes(api_);
  addCollectionRoutes(api_);
  addExpenseRoutes(api_);
  addChatRoutes(api_);
  addIncomeRoutes(api_);
  addPlannedRoutes(api_);
  addPeopleRoutes(api_);
  addSubscriptionRoutes(api_);
  addCategoryRoutes(api_);
  addBudgetRoutes(api_);
  addHomeRoutes(api_);
  addChangeRoutes(api_);
  addTimelineRoutes(api_);
  addProjectionRoutes(api_);
  addAlertRoutes(api_);
  addReportRoutes(api_);
  addProfileRoutes(api_);
  addSettingsRoutes(api_);
  addAccountRoutes(api_);
  addAssetRoutes(api_);
  addMarketRoutes(api_);
  addImportRoutes(api_);
  addDocumentRoutes(api_);
  addStorageRoutes(api_);
  addControlRoutes(control_);
  addReleaseRoutes(api_);
  addReleaseControlRoutes(control_);
  addDocumentControlRoutes(control_);
  st_.releasesDir = opts_.releasesDir;

  const bool tls = !opts_.certFile.empty();
  if (tls)
    http_ = std::make_unique<httplib::SSLServer>(opts_.certFile.c_str(), opts_.keyFile.c_str());
  else
    http_ = std::make_unique<httplib::Server>();
  if (!http_->is_valid())
    return fail("cannot load the TLS certificate " + opts_.certFile + " or key " + opts_.keyFile);

  // httplib takes ownership of the queue it is handed.
  http_->new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(kThreads).release(); };
  http_->set_payload_max_length(kMaxBody);
  // Without it every request on a kept-alive connection waits out the peer's
  // delayed ACK (about 40 ms), which hides the client's own speed.
  http_->set_tcp_nodelay(true);
  // The library closes a connection after its fifth request by default: a
  // client sending hundreds would spend more on opening connections than on
  // its requests. An idle connection still ends after the keep-alive timeout.
  http_->set_keep_alive_max_count(kKeepAliveRequests);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res);
  };
  http_->Get(".*", handler);
  http_->Post(".*", handler);
  http_->Put(".*", handler);
  http_->Patch(".*", handler);
  http_->Delete(".*", handler);
  http_->Options(".*", handler);

  const std::string host = "127.0.0.1";
  if (opts_.port == 0) {
    port_ = http_->bind_to_any_port(host);
  } else {
    port_ = http_->bind_to_port(host, opts_.port) ? opts_.port : -1;
  }
  if (port_ <= 0) return fail("cannot listen on " + host + ":" + std::to_string(opts_.port));
  raiseBacklog(port_);
  base_ =
      std::string(tls ? "https" : "http") + "://" + opts_.hostName + ":" + std::to_string(port_);

  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // stop() only reaches a server that has entered its accept loop.
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!http_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      return fail("the sandbox server did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

Server::~Server() { stop(); }

void Server::stop() {
  {
    std::lock_guard lock(stopMu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  closeStreams(st_);
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
  bool keeping = false;
  {
    std::lock_guard saving(saveMu_);
    keeping = keeping_;
  }
  // Only a file this run loaded or wrote is saved: a start refused over a bad
  // file must leave that file as it was.
  if (keeping) save(true);
}

void Server::pause(std::chrono::milliseconds d) {
  std::unique_lock lock(stopMu_);
  stopCv_.wait_for(lock, d, [this] { return stopping_; });
}

void Server::dispatch(const httplib::Request& req, httplib::Response& res) {
  try {
    if (req.path == "/__sandbox" || startsWith(req.path, "/__sandbox/")) {
      Reply r = control(req);
      if (!readOnly(req.method)) save();
      return writeReply(std::move(r), res);
    }
    const uint64_t seq = record(req);
    InFlight counted(st_);
    Reply r = serve(req);
    // Saved before the answer goes out, so that a client that saw it succeed
    // finds the change after a restart.
    if (!readOnly(req.method)) save();
    writeReply(std::move(r), res);
    if (res.status < 0) res.status = 200;
    finish(seq, res.status);
    if (opts_.accessLog)
      opts_.accessLog(req.method + " " + req.path + " " + std::to_string(res.status));
  } catch (const std::exception& e) {
    writeReply(apiError(500, "INTERNAL", std::string("sandbox failure: ") + e.what()), res);
  }
}

Reply Server::control(const httplib::Request& req) {
  if (!isLoopbackPeer(req.remote_addr))
    return apiError(403, "FORBIDDEN", "the control surface is for loopback callers only");
  Router::Found found = control_.find(req.method, req.path);
  if (!found.handler)
    return apiError(found.otherMethod ? 405 : 404, "NOT_FOUND", "no control route");
  return run(req, std::move(found), "");
}

Reply Server::serve(const httplib::Request& req) {
  std::shared_ptr<const Fault> shaping;
  if (auto fault = applyFault(req, shaping)) return std::move(*fault);
  Reply r = route(req);
  if (shaping) shapeReply(r, *shaping);
  return r;
}

Reply Server::route(const httplib::Request& req) {
  std::string grantId;
  if (startsWith(req.path, "/api/v1/") && !startsWith(req.path, "/api/v1/oauth/")) {
    auto who = authenticate(req);
    if (Reply* refused = std::get_if<Reply>(&who)) return std::move(*refused);
    grantId = std::get<std::string>(std::move(who));
  }
  Router::Found found = api_.find(req.method, req.path);
  if (!found.handler) {
    if (found.otherMethod)
      return apiError(405, "METHOD_NOT_ALLOWED", req.method + " is not allowed here");
    return apiError(404, "NOT_FOUND", "no route " + req.method + " " + req.path);
  }
  return run(req, std::move(found), std::move(grantId));
}

Reply Server::run(const httplib::Request& req, Router::Found found, std::string grantId) {
  size_t q = req.target.find('?');
  Call c{req,
         st_,
         base_,
         std::move(found.captures),
         parseQuery(q == std::string::npos ? "" : req.target.substr(q + 1)),
         std::move(grantId)};
  std::lock_guard lock(st_.mu);
  return (*found.handler)(c);
}

uint64_t Server::record(const httplib::Request& req) {
  LoggedRequest r;
  r.method = req.method;
  r.path = req.path;
  size_t q = req.target.find('?');
  if (q != std::string::npos) r.rawQuery = req.target.substr(q + 1);
  for (const auto& [k, v] : req.headers)
    // httplib adds these itself; they were not sent by the client.
    if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
      r.headers.emplace_back(k, v);
  r.bodySize = req.body.size();
  if (r.bodySize > kLoggedBodyLimit)
    r.bodySha256 = sha256hex(req.body);
  else
    r.body = req.body;
  // The entry that makes room is freed after the lock, which every request
  // takes, is given back.
  LoggedRequest dropped;
  std::lock_guard lock(st_.mu);
  r.seq = st_.nextSeq++;
  if (st_.log.size() >= kLogLimit) {
    dropped = std::move(st_.log.front());
    st_.log.pop_front();
  }
  st_.log.push_back(std::move(r));
  return st_.log.back().seq;
}

void Server::finish(uint64_t seq, int status) {
  std::lock_guard lock(st_.mu);
  for (auto it = st_.log.rbegin(); it != st_.log.rend(); ++it)
    if (it->seq == seq) {
      it->status = status;
      return;
    }
}

std::optional<Reply> Server::applyFault(const httplib::Request& req,
                                        std::shared_ptr<const Fault>& shaping) {
  std::shared_ptr<const Fault> f;
  {
    std::lock_guard lock(st_.mu);
    f = st_.takeFault(req.method, req.path);
  }
  if (!f) return std::nullopt;
  if (f->delay.count() > 0) pause(f->delay);
  if (f->status == 0) {
    if (shapesReply(*f)) shaping = f;
    return std::nullopt;
  }
  return faultReply(f);
}

std::variant<std::string, Reply> Server::authenticate(const httplib::Request& req) {
  auto refuse = [](const std::string& why) {
    ErrorReply r{401,
                 "UNAUTHORIZED",
                 why,
                 ErrorReply::Form::API,
                 {{"WWW-Authenticate", "Bearer realm=\"budgora\", error=\"invalid_token\""}}};
    return std::variant<std::string, Reply>(Reply(std::move(r)));
  };
  const std::string token = bearerToken(req.get_header_value("Authorization"));
  if (token.empty()) return refuse("a bearer token is required");
  const std::string digest = sha256url(token);
  std::lock_guard lock(st_.mu);
  auto it = st_.accessTokens.find(digest);
  if (it == st_.accessTokens.end()) return refuse("the access token is not valid");
  if (it->second.expiresAt <= st_.now()) return refuse("the access token has expired");
  auto g = st_.grants.find(it->second.grantId);
  if (g == st_.grants.end() || g->second.revoked) return refuse("the access token was revoked");
  g->second.lastUsedAt = st_.now();
  return g->first;
}

}  // namespace budgora::sandbox
