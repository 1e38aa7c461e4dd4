/*
 * Walks a schema and a value side by side and stops at the first mismatch, whose message carries
 * the path built on the way down. The walk starts at the schema's root; check settles references
 * and alternatives first, then type and enum, and hands the rest to the checker for the value's
 * own kind. Objects and arrays call check again for their members, so nested values follow the
 * same rules. The root schema stays at hand throughout, because references are looked up there and
 * not in the subschema being checked.
 */
#include "sandbox/assistant/validate.h"

#include <regex>

#include "output/output.h"

namespace budgora::sandbox {
namespace {

class Checker {
 public:
  explicit Checker(const jsonx::Value& root) : root_(root) {}

  Result<> check(const jsonx::Value& s, const jsonx::Value& v, const std::string& at) const {
    // A reference replaces the schema that holds it: keywords written beside "$ref" are not looked
    // at. The path stays the same because the value has not changed.
    if (std::string ref = jsonx::Str(s, "$ref"); !ref.empty()) {
      const jsonx::Value* target = resolve(ref);
      if (!target) return fail(at + ": the schema names an unknown definition " + ref);
      return check(*target, v, at);
    }
    // The first form that fits wins. The errors of the separate forms are dropped, so the message
    // does not say how close a form came.
    if (const jsonx::Array* any = jsonx::Get(s, "anyOf").asArray()) {
      for (const jsonx::Value& alt : *any)
        if (check(alt, v, at)) return {};
      return fail(at + ": matches none of the allowed forms");
    }
    if (auto r = checkType(s, v, at); !r) return r;
    // Runs after the type check, so a value of the wrong type is reported as such and not as
    // missing from the list.
    if (const jsonx::Array* allowed = jsonx::Get(s, "enum").asArray()) {
      bool found = false;
      for (const jsonx::Value& e : *allowed) found = found || same(e, v);
      if (!found) return fail(at + ": must be one of the listed values");
    }
    if (v.isObject()) return checkObject(s, *v.asObject(), at);
    if (v.isArray()) return checkArray(s, *v.asArray(), at);
    if (v.isString()) return checkText(s, *v.asString(), at);
    if (v.isNumber()) return checkNumber(s, v, at);
    return {};
  }

 private:
  const jsonx::Value* resolve(const std::string& ref) const {
    // "#/$defs/Money" looks up "Money" in the root's "$defs". Another kind of reference, or a
    // definition that is null, counts as unknown.
    constexpr std::string_view prefix = "#/$defs/";
    if (!ref.starts_with(prefix)) return nullptr;
    const jsonx::Value& d = jsonx::Get(root_, "$defs", ref.substr(prefix.size()));
    return d.isNull() ? nullptr : &d;
  }

  static bool same(const jsonx::Value& a, const jsonx::Value& b) {
    // Compares the written JSON, which lets one test serve texts, numbers and nested values alike.
    return output::toCompactJSON(a) == output::toCompactJSON(b);
  }

  static bool isType(const std::string& t, const jsonx::Value& v) {
    if (t == "string") return v.isString();
    if (t == "boolean") return v.isBool();
    if (t == "null") return v.isNull();
    if (t == "object") return v.isObject();
    if (t == "array") return v.isArray();
    if (t == "number") return v.isNumber();
    // Goes by how the number is written: 5 is an integer, while 5.0 and 5e0 are not.
    if (t == "integer")
      return v.isNumber() && v.asNumber()->text.find_first_of(".eE") == std::string::npos;
    return false;
  }

  static Result<> checkType(const jsonx::Value& s, const jsonx::Value& v, const std::string& at) {
    const jsonx::Value& type = jsonx::Get(s, "type");
    // "type" may be one name or a list. For ["string", "null"] a number fails with "must be string
    // or null"; a schema without a type accepts every kind of value here.
    std::vector<std::string> types;
    if (const std::string* t = type.asString()) types.push_back(*t);
    for (const jsonx::Value& t : jsonx::List(type)) types.push_back(jsonx::Str(t));
    if (types.empty()) return {};
    std::string want;
    for (const std::string& t : types) {
      if (isType(t, v)) return {};
      want += (want.empty() ? "" : " or ") + t;
    }
    return fail(at + ": must be " + want);
  }

  Result<> checkObject(const jsonx::Value& s, const jsonx::Object& o, const std::string& at) const {
    const jsonx::Object* props = jsonx::Obj(s, "properties");
    // Presence is what counts: a member sent as null passes here and is then judged by its own
    // schema.
    for (const jsonx::Value& name : jsonx::List(s, "required"))
      if (!o.contains(jsonx::Str(name)))
        return fail(at + "." + jsonx::Str(name) +
                    ": is required (send null when it does not apply)");
    for (const auto& [key, value] : o) {
      const jsonx::Value* child = props ? props->find(key) : nullptr;
      if (!child) {
        // Unknown members are refused only for a literal false. The isBool test keeps an absent
        // keyword from being read as false.
        if (jsonx::Get(s, "additionalProperties").isBool() &&
            !jsonx::Bool(s, "additionalProperties"))
          return fail(at + "." + key + ": is not a member of this schema");
        continue;
      }
      if (auto r = check(*child, value, at + "." + key); !r) return r;
    }
    return {};
  }

  Result<> checkArray(const jsonx::Value& s, const jsonx::Array& a, const std::string& at) const {
    const jsonx::Value& most = jsonx::Get(s, "maxItems");
    if (!most.isNull() && double(a.size()) > jsonx::Num(most))
      return fail(at + ": at most " + jsonx::Str(most) + " items");
    const jsonx::Value& items = jsonx::Get(s, "items");
    if (items.isNull()) return {};
    for (size_t i = 0; i < a.size(); ++i)
      if (auto r = check(items, a[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    return {};
  }

  static Result<> checkText(const jsonx::Value& s, const std::string& text, const std::string& at) {
    std::string pattern = jsonx::Str(s, "pattern");
    if (pattern.empty()) return {};
    try {
      // The search accepts a match anywhere in the text, so a pattern must carry its own ^ and $
      // to cover the whole of it.
      if (!std::regex_search(text, std::regex(pattern, std::regex::ECMAScript)))
        return fail(at + ": does not match " + pattern);
    } catch (const std::regex_error&) {
      return fail(at + ": the schema's pattern cannot be used");
    }
    return {};
  }

  static Result<> checkNumber(const jsonx::Value& s, const jsonx::Value& v, const std::string& at) {
    const double n = jsonx::Num(v);
    const jsonx::Value& lo = jsonx::Get(s, "minimum");
    const jsonx::Value& hi = jsonx::Get(s, "maximum");
    // Both bounds are inclusive: with minimum 1, the value 1 passes and 0.5 fails.
    if (!lo.isNull() && n < jsonx::Num(lo))
      return fail(at + ": must be at least " + jsonx::Str(lo));
    if (!hi.isNull() && n > jsonx::Num(hi)) return fail(at + ": must be at most " + jsonx::Str(hi));
    return {};
  }

  // A reference, so the schema must outlive the checker; validateArgs uses its checker within a
  // single expression.
  const jsonx::Value& root_;
};

}  // namespace

Result<> validateArgs(const jsonx::Value& schema, const jsonx::Value& args) {
  return Checker(schema).check(schema, args, "args");
}

}  // namespace budgora::sandbox
