// LeakSanitizer: libsecret's item search leaks a few bytes inside GIO's
// asynchronous initialisation (secret_item_new_for_dbus_path). Those frames
// are not ours to fix; every other leak is still reported. GLib is built
// without frame pointers, so the suppression can only see the libsecret frame
// with the slower, complete unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:secret_item_new_for_dbus_path\n";
}
