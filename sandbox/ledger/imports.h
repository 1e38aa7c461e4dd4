// Statement imports: the lines of a card bill or bank statement the assistant
// read, each with what confirming would make of it and why, kept for review
// until they are confirmed (one change batch through the ledger's own rules),
// undone, or discarded. They live in memory only, like the chats they came
// from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/http/reply.h"

namespace budgora::sandbox {

struct State;
struct Call;
class Router;

// One line as the statement gave it, before the service says what it is.
struct StatementRow {
  std::string occurredOn;
  std::string description;
  int64_t amount = 0;            // hundredths, positive
  std::string kind = "expense";  // or "refund"
};

struct StatementImport {
  std::string id;
  std::string fileName;
  std::string statementKind;      // "bank statement" or "card bill"
  std::string status = "review";  // then "confirmed", or "discarded"
  std::string accountId;          // "" when none
  std::string chatId;             // "" when it did not come from a chat
  std::string documentId;         // the stored file it was read from, or ""
  int64_t createdAt = 0;
  // The line records in their API form ("id", "lineNo", "action", ...).
  std::vector<jsonx::Object> lines;
  std::string batchId;  // of the confirmation, while confirmed
  // The original statement kept with the import (a chat attachment), or none.
  std::shared_ptr<const std::string> original;
};

struct StatementImports {
  std::map<std::string, StatementImport> byId;
};

// A new import in review: each row's action, record type, category, owner
// and reason decided from the ledger as it is now. Answers the stored import.
StatementImport& stageStatement(State& st, std::vector<StatementRow> rows, std::string fileName,
                                std::string accountId);

// Rows "date,description,amount" of a CSV statement (a header or a malformed
// line is skipped; a negative amount is a refund).
std::vector<StatementRow> csvStatementRows(const std::string& text);

// The API forms: the record (with its summary counts), and one line.
jsonx::Object importJSON(const State& st, const StatementImport& imp);
// The form the assistant's tools answer with: the lines as they were staged
// and the status "staged" while in review.
jsonx::Object importToolJSON(const StatementImport& imp);

// The import named by the route's first capture, or nullptr with `missing`
// set to the 404.
StatementImport* importOf(Call& c, std::optional<Reply>& missing);

// The line with this id, compared without regard to case; nullptr when none.
jsonx::Object* findLine(StatementImport& imp, const std::string& lineId);

// "imports", "imports/{id}" and its lines and account (import_routes.cpp);
// confirm, undo and the stored file (import_confirm.cpp).
void addImportRoutes(Router& r);
void addImportActionRoutes(Router& r);

}  // namespace budgora::sandbox
