// The one JSON writer: every document the program prints goes through here.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "output/output.h"

namespace budgora::output {

namespace {

using jsonx::Value;
using Member = jsonx::Object::Member;

class Writer {
 public:
  // With a sink, the text goes out in chunks as it grows, so that a large
  // document never sits whole in memory.
  explicit Writer(std::string& out, std::ostream* sink = nullptr, bool compact = false)
      : out_(out), sink_(sink), compact_(compact) {}

  void flush() {
    sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }

  void value(const Value& v, int level) {
    switch (v.kind()) {
      case Value::Kind::Null:
        out_ += "null";
        return;
      case Value::Kind::Bool:
        out_ += *v.asBool() ? "true" : "false";
        return;
      case Value::Kind::Number: {
        const std::string& t = v.asNumber()->text;
        // A number text the program made up badly must not break the
        // document: it is written as the text it is.
        if (jsonx::ValidNumber(t))
          out_ += t;
        else
          jsonx::AppendString(out_, t);
        return;
      }
      case Value::Kind::String:
        jsonx::AppendString(out_, *v.asString());
        return;
      case Value::Kind::Int: {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, *v.asInt());
        out_.append(buf, r.ptr);
        return;
      }
      case Value::Kind::Double: {
        double d = *v.asDouble();
        if (!std::isfinite(d)) {
          out_ += "null";
          return;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        out_.append(buf, r.ptr);
        return;
      }
      case Value::Kind::Array:
        array(*v.asArray(), level);
        return;
      case Value::Kind::Object:
        object(*v.asObject(), level);
        return;
    }
  }

 private:
  void newline(int level) {
    if (compact_) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(level) * 2, ' ');
  }

  void array(const jsonx::Array& a, int level) {
    if (a.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Value& e : a) {
      if (!first) out_ += ',';
      first = false;
      newline(level + 1);
      value(e, level + 1);
      if (sink_ && out_.size() >= kChunk) flush();
    }
    newline(level);
    out_ += ']';
  }

  void object(const jsonx::Object& o, int level) {
    if (o.empty()) {
      out_ += "{}";
      return;
    }
    // Members sorted by key (stably, so the last of duplicate keys is last)
    // in a shared scratch stack; nested objects push above this segment, so
    // it is addressed by index.
    size_t base = scratch_.size();
    for (const Member& m : o) scratch_.push_back(&m);
    size_t end = scratch_.size();
    auto first = scratch_.begin() + static_cast<ptrdiff_t>(base);
    auto last = scratch_.begin() + static_cast<ptrdiff_t>(end);
    auto less = [](const Member* a, const Member* b) { return a->first < b->first; };
    if (end - base <= 16) {
      for (auto it = first + 1; it < last; ++it)  // insertion sort: stable, fast when small
        for (auto k = it; k > first && less(*k, *(k - 1)); --k) std::iter_swap(k, k - 1);
    } else {
      std::stable_sort(first, last, less);
    }
    out_ += '{';
    bool firstOut = true;
    for (size_t i = base; i < end; ++i) {
      const Member* m = scratch_[i];
      if (i + 1 < end && scratch_[i + 1]->first == m->first) continue;
      if (!firstOut) out_ += ',';
      firstOut = false;
      newline(level + 1);
      jsonx::AppendString(out_, m->first);
      out_ += compact_ ? ":" : ": ";
      value(m->second, level + 1);
      if (sink_ && out_.size() >= kChunk) flush();
    }
    scratch_.resize(base);
    newline(level);
    out_ += '}';
  }

  static constexpr size_t kChunk = 1 << 20;

  std::string& out_;
  std::ostream* sink_;
  bool compact_;
  std::vector<const Member*> scratch_;
};

}  // namespace

std::string toJSON(const jsonx::Value& v) {
  std::string out;
  Writer(out).value(v, 0);
  return out;
}

std::string toCompactJSON(const jsonx::Value& v) {
  std::string out;
  Writer(out, nullptr, true).value(v, 0);
  return out;
}

void appendJSON(std::string& out, const jsonx::Value& v, int level) { Writer(out).value(v, level); }

Result<> JSON(std::ostream& w, const jsonx::Value& v) {
  try {
    std::string out;
    out.reserve(1 << 21);
    errno = 0;
    Writer writer(out, &w);
    writer.value(v, 0);
    out += '\n';
    writer.flush();
    w.flush();
    if (!w) {
      int e = errno;
      return fail(std::string("writing output: ") + (e ? std::strerror(e) : "write failed"));
    }
    return {};
  } catch (const std::exception& e) {
    return fail(std::string("writing output: ") + e.what());
  }
}

}  // namespace budgora::output
