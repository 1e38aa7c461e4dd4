// GET "chat/tools": the catalogue of the assistant's tools, which `call` and
// `batch` run directly. The schemas use the shapes real catalogues have
// (nullable members as anyOf with null, $ref to shared definitions, arrays of
// objects, enumerations and defaults) so that clients meet them here first.
#include "sandbox/assistant/tools.h"

#include <string>
#include <string_view>

#include "sandbox/http/router.h"

namespace budgora::sandbox {
namespace {

// One text so that the members keep the order they are written in.
constexpr std::string_view kCatalogue = R"json({
  "tools": [
    {
      "name": "add_expense",
      "description": "Record one expense. The amount is a decimal text in the main currency unless a currency is given.\nReturns the new expense and its change batch.",
      "input_schema": {
        "type": "object",
        "properties": {
          "amount": {"$ref": "#/$defs/Money", "description": "How much was spent, such as \"12.50\"."},
          "description": {"type": "string", "description": "What it was for."},
          "category_id": {"anyOf": [{"type": "string"}, {"type": "null"}], "description": "The category's id; null for Other."},
          "occurred_on": {"type": ["string", "null"], "description": "The day, YYYY-MM-DD; null for today."},
          "currency": {"anyOf": [{"type": "string"}, {"type": "null"}], "description": "ISO 4217 code when not the main currency."}
        },
        "required": ["amount", "description", "category_id", "occurred_on", "currency"],
        "additionalProperties": false,
        "$defs": {"Money": {"type": "string", "pattern": "^[0-9]+(\\.[0-9]{1,2})?$"}}
      },
      "requires": null,
      "available": true
    },
    {
      "name": "add_expenses",
      "description": "Record up to 25 expenses in one change batch. Prefer this over many add_expense calls.",
      "input_schema": {
        "type": "object",
        "properties": {
          "expenses": {
            "type": "array",
            "description": "The expenses, at most 25.",
            "maxItems": 25,
            "items": {
              "type": "object",
              "properties": {
                "amount": {"$ref": "#/$defs/Money"},
                "description": {"type": "string"},
                "category_id": {"anyOf": [{"type": "string"}, {"type": "null"}]},
                "occurred_on": {"type": ["string", "null"]}
              },
              "required": ["amount", "description", "category_id", "occurred_on"],
              "additionalProperties": false
            }
          }
        },
        "required": ["expenses"],
        "additionalProperties": false,
        "$defs": {"Money": {"type": "string", "pattern": "^[0-9]+(\\.[0-9]{1,2})?$"}}
      },
      "requires": null,
      "available": true
    },
    {
      "name": "list_expenses",
      "description": "List expenses, newest first, filtered by month, category or text.",
      "input_schema": {
        "type": "object",
        "properties": {
          "month": {"type": ["string", "null"], "description": "YYYY-MM; null for every month."},
          "category_id": {"anyOf": [{"type": "string"}, {"type": "null"}]},
          "query": {"type": ["string", "null"], "description": "Words to look for in the description."},
          "limit": {"type": "integer", "minimum": 1, "maximum": 200, "default": 50}
        },
        "required": ["month", "category_id", "query", "limit"],
        "additionalProperties": false
      },
      "requires": null,
      "available": true
    },
    {
      "name": "edit_expense",
      "description": "Change one expense. A null member leaves that field as it is.",
      "input_schema": {
        "type": "object",
        "properties": {
          "expense_id": {"type": "string"},
          "amount": {"anyOf": [{"$ref": "#/$defs/Money"}, {"type": "null"}]},
          "description": {"type": ["string", "null"]},
          "category_id": {"anyOf": [{"type": "string"}, {"type": "null"}]},
          "occurred_on": {"type": ["string", "null"], "description": "YYYY-MM-DD."}
        },
        "required": ["expense_id", "amount", "description", "category_id", "occurred_on"],
        "additionalProperties": false,
        "$defs": {"Money": {"type": "string", "pattern": "^[0-9]+(\\.[0-9]{1,2})?$"}}
      },
      "requires": null,
      "available": true
    },
    {
      "name": "delete_expense",
      "description": "Delete one expense. The change batch can be undone.",
      "input_schema": {
        "type": "object",
        "properties": {"expense_id": {"type": "string"}},
        "required": ["expense_id"],
        "additionalProperties": false
      },
      "requires": null,
      "available": true
    },
    {
      "name": "list_categories",
      "description": "List the categories with their colours and groups.",
      "input_schema": {"type": "object", "properties": {}, "additionalProperties": false},
      "requires": null,
      "available": true
    },
    {
      "name": "start_statement_import",
      "description": "Stage the lines of a bank statement shared in the chat for review. Nothing is recorded until the import is confirmed.",
      "input_schema": {
        "type": "object",
        "properties": {
          "account_id": {"anyOf": [{"type": "string"}, {"type": "null"}], "description": "The account the statement belongs to."},
          "lines": {
            "type": "array",
            "maxItems": 500,
            "items": {
              "type": "object",
              "properties": {
                "occurred_on": {"type": "string", "description": "YYYY-MM-DD."},
                "description": {"type": "string"},
                "amount": {"$ref": "#/$defs/Money"},
                "kind": {"type": "string", "enum": ["expense", "refund"], "default": "expense"}
              },
              "required": ["occurred_on", "description", "amount", "kind"],
              "additionalProperties": false
            }
          }
        },
        "required": ["account_id", "lines"],
        "additionalProperties": false,
        "$defs": {"Money": {"type": "string", "pattern": "^[0-9]+(\\.[0-9]{1,2})?$"}}
      },
      "requires": "chat",
      "available": true
    },
    {
      "name": "get_statement_import",
      "description": "Read a staged statement import: its account, status and lines.",
      "input_schema": {
        "type": "object",
        "properties": {"import_id": {"type": "string"}},
        "required": ["import_id"],
        "additionalProperties": false
      },
      "requires": null,
      "available": true
    },
    {
      "name": "read_attachment",
      "description": "Read the text of a file attached to the chat.",
      "input_schema": {
        "type": "object",
        "properties": {"attachment_id": {"type": "string", "description": "The file attached to the chat."}},
        "required": ["attachment_id"],
        "additionalProperties": false
      },
      "requires": "chat_attachment",
      "available": false
    }
  ],
  "limits": {
    "calls_per_minute": 120,
    "max_args_bytes": 65536,
    "max_batch_calls": 50,
    "max_result_bytes": 1048576
  }
})json";

// Sent as written: the JSON writer sorts keys, and clients show the properties
// of a schema in the order the service lists them.
Reply tools(Call&) {
  // The catalogue is a raw string literal, so its backslashes belong to the JSON and reach the
  // client untouched. The Money pattern is written with two backslashes before the dot; a JSON
  // reader turns them into one, which makes the dot literal in the regular expression. Keep both
  // when editing, and keep the text valid JSON, since nothing on this path parses it. Each request
  // gets its own copy, with a newline added at the end.
  return TextReply{200, std::string(kCatalogue) + "\n", "application/json", {}};
}

}  // namespace

// The decoded form of the same text that the route sends, so the schemas clients see and those the
// code looks up cannot drift apart. Use this one for lookups and the raw text for output, because
// only the text preserves the order of the members. Decoding happens on the first call, and C++
// guarantees that a static local is initialised once even if several threads arrive together.
const jsonx::Value& toolCatalogue() {
  // A fixed text: a decoding failure is a bug caught by the first request.
  static const jsonx::Value catalogue = jsonx::DecodeExact(kCatalogue).value_or(jsonx::Value());
  // Returned by reference to an object that lives until the program ends. findTool depends on
  // this, as it gives out pointers into the tree; a catalogue built afresh for each call would
  // leave them dangling. If the text failed to decode, this would be a default Value without the
  // tools.
  return catalogue;
}

// Finds a tool's entry by its exact, case-sensitive name. The result is the whole entry, with
// input_schema, requires and available, and it belongs to the catalogue, so the caller must not
// free it. Finding an entry does not mean that the tool can run: "read_attachment" is returned
// like the others although its available member is false. A caller that cares must read available
// and requires itself.
const jsonx::Value* findTool(std::string_view name) {
  // The loop variable has to stay a reference, because its address is returned; the address of a
  // copy would be invalid once the function ends. A plain scan is enough for a list of nine tools.
  for (const jsonx::Value& t : jsonx::List(toolCatalogue(), "tools"))
    if (jsonx::Str(t, "name") == name) return &t;
  // Null is the answer for an unknown name, so callers must test the pointer before reading the
  // schema.
  return nullptr;
}

// Installs the catalogue route and, through addToolCallRoutes, the ones registered there, so that
// a single call from the setup code covers both.
void addToolRoutes(Router& r) {
  // The handler ignores its request, so query values such as a filter have no effect and every
  // client receives the full list, unavailable tools included.
  r.add("GET", "/api/v1/chat/tools", tools);
  addToolCallRoutes(r);
}

}  // namespace budgora::sandbox
