// The readable digest of a tool's input schema: type names, required marks,
// enumerations, defaults and nested fields, so that a person or an agent can
// write the arguments without reading the schema's JSON.
#include <algorithm>

#include "cmd/agents/agents.h"
#include "output/output.h"

namespace budgora::cmd::agents {

namespace {

// Decodes a JSON schema into a tree of Schema nodes, then reads that tree to name types and list
// fields. decodeSchema and decodeMembers recurse into each other, partly through nodeList, and the
// first malformed node at any depth fails the whole decode. typeName, fields and writeParams work
// on the finished tree and look through anyOf and oneOf with variants, so a nullable object is
// shown like a plain one.
Err schemaError(std::string_view member, std::string_view want) {
  return Err("schema member \"" + std::string(member) + "\" must be " + std::string(want));
}

// A null counts as an empty list, but a null inside the array fails, because decodeSchema accepts
// only objects.
Result<std::vector<Schema>> nodeList(const jsonx::Value& v, std::string_view member) {
  std::vector<Schema> out;
  if (v.isNull()) return out;
  const jsonx::Array* a = v.asArray();
  if (!a) return fail(schemaError(member, "an array of schemas"));
  for (const jsonx::Value& e : *a) {
    out.push_back(TRY(decodeSchema(e)));
  }
  return out;
}

Result<std::string> textOf(const jsonx::Value& v, std::string_view member) {
  if (v.isNull()) return std::string();
  if (const std::string* s = v.asString()) return *s;
  return fail(schemaError(member, "a text"));
}

// Members with other names are skipped without an error, so a schema may carry keywords the digest
// does not show. Known members must have the expected shape, with null accepted in place of a
// text, list or object.
Result<> decodeMembers(const jsonx::Object& o, Schema& s) {
  for (const auto& [key, v] : o) {
    if (key == "type") {
      s.type = v;
    } else if (key == "description" || key == "$ref") {
      (key == "description" ? s.description : s.ref) = TRY(textOf(v, key));
    } else if (key == "enum") {
      if (!v.isNull() && !v.isArray()) return fail(schemaError(key, "an array"));
      s.enumeration = jsonx::List(v);
    } else if (key == "default") {
      s.defaultValue = v;
    } else if (key == "required") {
      if (!v.isNull() && !v.isArray()) return fail(schemaError(key, "an array of texts"));
      s.required.clear();
      for (const jsonx::Value& e : jsonx::List(v)) {
        if (!e.isString()) return fail(schemaError(key, "an array of texts"));
        s.required.push_back(*e.asString());
      }
    } else if (key == "items") {
      // Holds one schema at most, which is why readers test for empty and then take items[0].
      s.items.clear();
      if (v.isNull()) continue;
      s.items.push_back(TRY(decodeSchema(v)));
    } else if (key == "anyOf" || key == "oneOf") {
      (key == "anyOf" ? s.anyOf : s.oneOf) = TRY(nodeList(v, key));
    } else if (key == "properties") {
      if (v.isNull()) continue;
      const jsonx::Object* props = v.asObject();
      if (!props) return fail(schemaError(key, "an object of schemas"));
      s.properties.clear();
      for (const auto& [name, child] : *props) {
        s.properties.emplace_back(name, TRY(decodeSchema(child)));
      }
    }
  }
  return {};
}

// Its anyOf entries, then its oneOf entries; itself when it has neither.
std::vector<const Schema*> variants(const Schema& s) {
  // The pointers lead into s, so they hold only while s lives and its lists are unchanged. Only
  // one level is opened; a variant with its own anyOf comes back as it is.
  std::vector<const Schema*> out;
  for (const Schema& v : s.anyOf) out.push_back(&v);
  for (const Schema& v : s.oneOf) out.push_back(&v);
  if (out.empty()) out.push_back(&s);
  return out;
}

// A value written plainly: a text without quotes, anything else as JSON.
std::string plainForm(const jsonx::Value& v) {
  if (const std::string* s = v.asString()) return *s;
  return output::toCompactJSON(v);
}

// Collects type names without repeats, in the order first seen. "null" is kept apart as a flag so
// that typeName can put it last.
struct Names {
  std::vector<std::string> list;
  bool nullable = false;
  void add(const std::string& name) {
    if (name == "null")
      nullable = true;
    else if (!name.empty() && std::ranges::find(list, name) == list.end())
      list.push_back(name);
  }
};

// The type member may be one name or a list of them: ["string","null"] gives two entries, and a
// schema without a type gives none.
std::vector<std::string> typeTexts(const Schema& v) {
  std::vector<std::string> out;
  if (const std::string* t = v.type.asString()) out.push_back(*t);
  if (const jsonx::Array* a = v.type.asArray())
    for (const jsonx::Value& e : *a) out.push_back(plainForm(e));
  return out;
}

bool hasProperties(const Schema& s) { return !s.properties.empty(); }

}  // namespace

Result<Schema> decodeSchema(const jsonx::Value& v) {
  const jsonx::Object* o = v.asObject();
  if (!o) return fail("a schema must be a JSON object");
  Schema s;
  TRY(decodeMembers(*o, s));
  return s;
}

// Builds a phrase such as "array of string or null": for type ["null","array"] with string items,
// null sets the flag, "array" becomes "array of string", and null is appended at the end. A schema
// that names no type reads "any".
std::string typeName(const Schema& s) {
  Names names;
  for (const Schema* v : variants(s)) {
    if (!v->ref.empty()) {
      // Keeps what follows the last slash, so "#/$defs/Line" gives Line. Without a slash, rfind
      // returns npos, adding 1 wraps it to 0, and the whole text is kept.
      names.add(v->ref.substr(v->ref.rfind('/') + 1));
      continue;
    }
    std::vector<std::string> types = typeTexts(*v);
    // A variant without a type may hold variants of its own, so it is named by recursion. When s
    // has no variants, v is s itself, and recursing on it would never end.
    if (types.empty() && v != &s) {
      names.add(typeName(*v));
      continue;
    }
    for (std::string& t : types) {
      if (t == "array" && !v->items.empty()) t = "array of " + typeName(v->items[0]);
      names.add(t);
    }
  }
  if (names.list.empty()) names.list.push_back("any");
  if (names.nullable) names.list.push_back("null");
  std::string out;
  for (const std::string& n : names.list) out += (out.empty() ? "" : " or ") + n;
  return out;
}

// Finds the first variant with properties, looking through arrays to their elements, so a nullable
// list of objects yields the fields of one object. When there are none it returns an empty Schema,
// and callers test the properties.
Schema fields(const Schema& s) {
  for (const Schema* v : variants(s)) {
    if (hasProperties(*v)) return *v;
    if (!v->items.empty()) {
      Schema inner = fields(v->items[0]);
      if (hasProperties(inner)) return inner;
    }
  }
  return Schema{};
}

void writeParams(std::string& out, const ui::Term& t, const Schema& s, const std::string& indent,
                 int width, int depth) {
  for (const auto& [name, child] : s.properties) {
    std::string line =
        indent + t.Accent(ui::CleanLine(name)) + "  " + t.Yellow(ui::CleanLine(typeName(child)));
    if (std::ranges::find(s.required, name) != s.required.end()) line += "  " + t.Dim("required");
    out += line + "\n";
    const std::string inner = indent + "    ";
    if (!child.description.empty())
      out += ui::Wrap(ui::Clean(child.description), width, inner) + "\n";
    for (const Schema* v : variants(child)) {
      if (v->enumeration.empty()) continue;
      std::string values;
      for (const jsonx::Value& e : v->enumeration)
        if (!e.isNull()) values += (values.empty() ? "" : ", ") + plainForm(e);
      out += t.Dim(ui::Wrap(ui::Clean("one of: " + values), width, inner)) + "\n";
      // Only the first variant with an enumeration is listed.
      break;
    }
    // A default of null prints no line.
    if (!child.defaultValue.isNull())
      out += inner + t.Dim(ui::CleanLine("default: " + output::toCompactJSON(child.defaultValue))) +
             "\n";
    Schema nested = fields(child);
    if (!hasProperties(nested)) continue;
    // The depth bounds the recursion. toolPage starts at 0, so fields are printed at depths 0 to
    // 3, and anything nested below depth 3 is replaced by this note.
    if (depth > 2)
      out += inner + t.Dim("(more fields: see --json)") + "\n";
    else
      writeParams(out, t, nested, inner, width, depth + 1);
  }
}

}  // namespace budgora::cmd::agents
