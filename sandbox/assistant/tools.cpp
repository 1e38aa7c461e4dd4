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
          "category_id": {"anyOf": [{"type": "string"}, {"type": "null"}], "description": "The category's id; null lets the rules choose."},
          "occurred_on": {"type": ["string", "null"], "description": "The day, YYYY-MM-DD; null for today."},
          "currency": {"anyOf": [{"type": "string"}, {"type": "null"}], "description": "ISO 4217 code when not the main currency."}
        },
        "required": ["amount", "description", "category_id", "occurred_on", "currency"],
        "additionalProperties": false,
        "$defs": {"Money": {"type": "string", "pattern": "^-?[0-9]+(\\.[0-9]{1,2})?$"}}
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
        "$defs": {"Money": {"type": "string", "pattern": "^-?[0-9]+(\\.[0-9]{1,2})?$"}}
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
      "name": "list_categories",
      "description": "List the categories with their colours and matching rules.",
      "input_schema": {"type": "object", "properties": {}, "additionalProperties": false},
      "requires": null,
      "available": true
    },
    {
      "name": "get_budget",
      "description": "Show a month's budget: the limit of each category, what was spent and what is left.",
      "input_schema": {
        "type": "object",
        "properties": {
          "month": {"type": ["string", "null"], "description": "YYYY-MM; null for this month."}
        },
        "required": ["month"],
        "additionalProperties": false
      },
      "requires": null,
      "available": true
    },
    {
      "name": "set_budget_limit",
      "description": "Set or clear the monthly limit of one category.",
      "input_schema": {
        "type": "object",
        "properties": {
          "category_id": {"type": "string"},
          "limit": {"anyOf": [{"$ref": "#/$defs/Money"}, {"type": "null"}], "description": "The new limit; null removes it."},
          "scope": {"type": "string", "enum": ["this_month", "every_month"], "default": "every_month"}
        },
        "required": ["category_id", "limit", "scope"],
        "additionalProperties": false,
        "$defs": {"Money": {"type": "string", "pattern": "^-?[0-9]+(\\.[0-9]{1,2})?$"}}
      },
      "requires": null,
      "available": true
    },
    {
      "name": "undo_change",
      "description": "Undo one change batch, as the history lists it.",
      "input_schema": {
        "type": "object",
        "properties": {
          "batch_id": {"type": "string", "description": "The batch to revert."}
        },
        "required": ["batch_id"],
        "additionalProperties": false
      },
      "requires": null,
      "available": true
    },
    {
      "name": "stage_statement_import",
      "description": "Read a bank statement attached to the chat and stage its lines for review. Nothing is recorded until the import is confirmed.",
      "input_schema": {
        "type": "object",
        "properties": {
          "attachment_id": {"type": "string", "description": "The statement file attached to the chat."},
          "account_id": {"anyOf": [{"type": "string"}, {"type": "null"}], "description": "The account the statement belongs to."},
          "options": {
            "type": "object",
            "properties": {
              "skip_duplicates": {"type": "boolean", "default": true},
              "date_format": {"type": ["string", "null"], "enum": ["DD/MM/YYYY", "MM/DD/YYYY", "YYYY-MM-DD", null]}
            },
            "required": ["skip_duplicates", "date_format"],
            "additionalProperties": false
          }
        },
        "required": ["attachment_id", "account_id", "options"],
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
  return TextReply{200, std::string(kCatalogue) + "\n", "application/json", {}};
}

}  // namespace

const jsonx::Value& toolCatalogue() {
  // A fixed text: a decoding failure is a bug caught by the first request.
  static const jsonx::Value catalogue = jsonx::DecodeExact(kCatalogue).value_or(jsonx::Value());
  return catalogue;
}

const jsonx::Value* findTool(std::string_view name) {
  for (const jsonx::Value& t : jsonx::List(toolCatalogue(), "tools"))
    if (jsonx::Str(t, "name") == name) return &t;
  return nullptr;
}

void addToolRoutes(Router& r) { r.add("GET", "/api/v1/chat/tools", tools); }

}  // namespace budgora::sandbox
