/*
 * Reads, writes, removes and searches for login secrets in the desktop keyring through libsecret,
 * which is opened at run time instead of being linked. api() fills one process-wide table of
 * function pointers on first use, and load() turns its outcome into a Result. The four operations
 * check load() before they touch the table, then make one blocking call that takes the caller's
 * Cancellable, so another thread can end it. GLib errors pass through takeError, which copies the
 * message and releases the error.
 */
#include "store/secret.h"

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <mutex>

namespace budgora::store::secret {

namespace {

// Items are found by these two attributes alone, whatever schema name other
// tools wrote them with.
const SecretSchema kSchema = {"org.budgora.cli.Login",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// The pointer types come from the library's headers through decltype, which names the functions
// without linking to them. If failure is not empty, some of the pointers may be null.
struct Api {
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) freePassword = nullptr;
  decltype(&g_cancellable_new) cancellableNew = nullptr;
  decltype(&g_cancellable_cancel) cancellableCancel = nullptr;
  decltype(&g_object_unref) unref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&secret_password_search_sync) search = nullptr;
  decltype(&g_list_free_full) listFreeFull = nullptr;
  std::string failure;
};

const Api& api() {
  static Api a;
  static std::once_flag once;
  // Callers that arrive during the first load wait here. A failed load is final: its text stays in
  // failure and no later call tries again.
  std::call_once(once, [] {
    // Never closed: GLib starts threads and registers types that must outlive
    // any use.
    void* h = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = ::dlerror();
      a.failure = why ? why : "cannot load libsecret-1.so.0";
      return;
    }
    // Keeps the name of the first missing symbol; later lookups still run. The g_ names resolve
    // through the same handle because dlsym also searches the libraries that libsecret depends on.
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(h, name));
      if (!fn && a.failure.empty()) a.failure = std::string("libsecret lacks ") + name;
    };
    sym(a.lookup, "secret_password_lookup_sync");
    sym(a.store, "secret_password_store_sync");
    sym(a.clear, "secret_password_clear_sync");
    sym(a.freePassword, "secret_password_free");
    sym(a.cancellableNew, "g_cancellable_new");
    sym(a.cancellableCancel, "g_cancellable_cancel");
    sym(a.unref, "g_object_unref");
    sym(a.errorFree, "g_error_free");
    sym(a.search, "secret_password_search_sync");
    sym(a.listFreeFull, "g_list_free_full");
  });
  return a;
}

// Takes ownership of e and copies its message before freeing it. A null e gives the fallback text,
// which store needs when the call reports FALSE without an error.
Err takeError(GError* e) {
  Err out(e && e->message ? e->message : "unknown keyring failure");
  if (e) api().errorFree(e);
  return out;
}

}  // namespace

Result<> load() {
  if (const auto& a = api(); !a.failure.empty()) return fail(a.failure);
  return {};
}

Cancellable::Cancellable() {
  // When loading failed the handle stays null, so the destructor and cancel() do not call through
  // a table that may hold null pointers.
  if (load()) handle_ = api().cancellableNew();
}

Cancellable::~Cancellable() {
  if (handle_) api().unref(handle_);
}

void Cancellable::cancel() {
  if (handle_) api().cancellableCancel(static_cast<GCancellable*>(handle_));
}

Result<std::optional<std::string>> lookup(const std::string& service, const std::string& account,
                                          Cancellable& c) {
  TRY(load());
  GError* err = nullptr;
  gchar* pw = api().lookup(&kSchema, static_cast<GCancellable*>(c.get()), &err, "service",
                           service.c_str(), "username", account.c_str(), nullptr);
  // The error decides first: a null password without an error means that no item matched, which is
  // a successful empty result.
  if (err) {
    if (pw) api().freePassword(pw);
    return fail(takeError(err));
  }
  if (!pw) return std::optional<std::string>();
  std::string out(pw);
  api().freePassword(pw);
  return std::optional<std::string>(std::move(out));
}

Result<> store(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret, Cancellable& c) {
  TRY(load());
  GError* err = nullptr;
  gboolean ok = api().store(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                            static_cast<GCancellable*>(c.get()), &err, "service", service.c_str(),
                            "username", account.c_str(), nullptr);
  if (err || !ok) return fail(takeError(err));
  return {};
}

Result<bool> clear(const std::string& service, const std::string& account, Cancellable& c) {
  TRY(load());
  GError* err = nullptr;
  gboolean removed = api().clear(&kSchema, static_cast<GCancellable*>(c.get()), &err, "service",
                                 service.c_str(), "username", account.c_str(), nullptr);
  // FALSE also means that nothing matched, so err alone tells a failure apart from an empty
  // removal.
  if (err) return fail(takeError(err));
  return removed != FALSE;
}

Result<bool> exists(const std::string& service, const std::string& account, Cancellable& c) {
  TRY(load());
  GError* err = nullptr;
  // Locked items included, nothing unlocked and no secret read.
  GList* found =
      api().search(&kSchema, SECRET_SEARCH_ALL, static_cast<GCancellable*>(c.get()), &err,
                   "service", service.c_str(), "username", account.c_str(), nullptr);
  if (err) {
    if (found) api().listFreeFull(found, api().unref);
    return fail(takeError(err));
  }
  // GLib represents an empty list as null. The answer is taken before the list and its item
  // references are released.
  bool any = found != nullptr;
  if (found) api().listFreeFull(found, api().unref);
  return any;
}

}  // namespace budgora::store::secret
