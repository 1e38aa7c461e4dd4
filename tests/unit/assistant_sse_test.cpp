// The event-stream framing, and the reply printer that holds a possible
// import link until its line ends.
#include <gtest/gtest.h>

#include <sstream>

#include "assistant/sse.h"
#include "assistant/turn.h"
#include "printing.h"

using namespace budgora;
using namespace budgora::cmd;
using namespace budgora::assistant;

namespace {

// Owned copies of one event's fields, because the callbacks receive views and the comparison
// happens after the reading is over. The defaulted equality lets whole vectors of events be
// compared.
struct Seen {
  std::string id, event, data;
  bool operator==(const Seen&) const = default;
};

// Collects the events that readSSE reports. The outcome is stored only if the caller passes a
// place for it, and an empty stopAt means the callback never asks to stop.
std::vector<Seen> events(std::string_view bytes, Result<>* result = nullptr,
                         std::string_view stopAt = {}) {
  std::vector<Seen> got;
  auto r = readSSE(bytes, [&](std::string_view id, std::string_view ev, std::string_view data) {
    got.push_back({std::string(id), std::string(ev), std::string(data)});
    // Returning true ends the reading. The event was stored just before, so the one that stops it
    // is part of the result.
    return !stopAt.empty() && ev == stopAt;
  });
  if (result) *result = r;
  return got;
}

TEST(ReadSSE, Framing) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<Seen> want;
  };
  // One space after the colon belongs to the framing and any further one to the data, so "data:
  // x" gives " x". An event counts once its blank line arrives, which is why the unfinished "data:
  // b" is dropped.
  const std::vector<Case> cases = {
      {"crlf", "id: 1\r\nevent: a\r\ndata: x\r\n\r\n", {{"1", "a", "x"}}},
      {"comment skipped", ": hi\ndata: x\n\n", {{"", "", "x"}}},
      {"multi-line data", "data: a\ndata: b\n\n", {{"", "", "a\nb"}}},
      {"no space and one space",
       "data:x\n\ndata: x\n\ndata:  x\n\n",
       {{"", "", "x"}, {"", "", "x"}, {"", "", " x"}}},
      {"id not carried over", "id: 7\ndata: a\n\ndata: b\n\n", {{"7", "", "a"}, {"", "", "b"}}},
      {"id alone is no event", "id: 7\n\nevent: e\n\n", {{"", "e", ""}}},
      {"field without colon", "data\n\n", {{"", "", ""}}},
      {"retry and unknown ignored", "retry: 5\nfoo: bar\ndata: x\n\n", {{"", "", "x"}}},
      {"unfinished last event dropped", "data: a\n\ndata: b\n", {{"", "", "a"}}},
  };
  for (const Case& c : cases) {
    Result<> r;
    EXPECT_EQ(events(c.in, &r), c.want) << c.name;
    // None of these inputs makes the callback return true, so each reading ends by running out of
    // bytes. That is a failure even when every event in it was complete.
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().is(ErrUnexpectedEOF)) << c.name;
  }
}

TEST(ReadSSE, StopsWhenAskedAndAcrossPieces) {
  Result<> r;
  // Three events are sent and the second one stops the reading: two are seen, and the result is a
  // success because the end was asked for.
  EXPECT_EQ(events("event: a\n\nevent: stop\n\nevent: c\n\n", &r, "stop").size(), 2u);
  EXPECT_TRUE(r) << r.error().message();

  // Byte by byte gives the same events as one piece.
  const std::string in = "id: 1\r\ndata: {\"a\":\ndata: 1}\r\n\r\n: c\nevent: e\n\n";
  std::vector<Seen> got;
  sseReader reader([&](std::string_view id, std::string_view ev, std::string_view d) {
    got.push_back({std::string(id), std::string(ev), std::string(d)});
    return false;
  });
  // Single bytes put a cut at every possible place, also between "\r" and "\n" and inside the
  // blank line that ends an event, so the reader has to keep its state from one feed to the next.
  for (char ch : in) reader.feed(std::string_view(&ch, 1));
  EXPECT_EQ(got, events(in));
}

TEST(ReadSSE, LineOverTheBoundEndsTheReading) {
  sseReader reader([](auto, auto, auto) { return false; });
  const std::string piece(1 << 20, 'a');
  EXPECT_TRUE(reader.feed("data: "));
  bool more = true;
  // No newline is ever fed, so this is one growing line. The 6 bytes of "data: " and eight pieces
  // of 1 MiB come to 6 bytes over 8 MiB; the ninth turn is to spare. The loop stops at the first
  // refusal.
  for (int i = 0; i < 9 && more; ++i) more = reader.feed(piece);
  EXPECT_FALSE(more);
  auto r = reader.end();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "an event-stream line is longer than 8 MiB");
  // Exactly at the bound is still a line.
  Result<> ok;
  // "data:" is 5 bytes, so the line is exactly kMaxSSELine long without its newline. The reading
  // then fails only because the input runs out, not because of the length.
  const std::string atBound = "data:" + std::string(kMaxSSELine - 5, 'b') + "\n\n";
  EXPECT_EQ(events(atBound, &ok).size(), 1u);
  EXPECT_TRUE(ok.error().is(ErrUnexpectedEOF));
}

TEST(ReplyPrinter, HoldsAPossibleLinkUntilItsLineEnds) {
  const std::string id = "0b9f1c2e-3d4a-4b5c-8d6e-7f8091a2b3c4";
  struct Case {
    std::vector<std::string> pieces;
    std::string want;
  };
  // The second case sends an indented link in three pieces. Nothing can be decided until the
  // newline comes; then the spaces around it go and the link turns into the command. Lines that
  // turn out not to be a link come out as they were, except for control characters: ESC and BEL
  // are removed, while the harmless "[31m" stays as text.
  const std::vector<Case> cases = {
      {{"Hi ", "there\n"}, "Hi there\n"},
      {{"  budgora://imp", "ort/" + id.substr(0, 10), id.substr(10) + "  \nok"},
       "Review the import: budgora imports show " + id + "\nok"},
      {{"budgora://import", "X and more\n"}, "budgora://importX and more\n"},
      {{"budgora://import/short\n"}, "budgora://import/short\n"},
      {{"red \x1b[31mtext\x07\n"}, "red [31mtext\n"},
  };
  for (const Case& c : cases) {
    Printing s;
    replyPrinter p(s.a, nullptr);
    for (const auto& piece : c.pieces) p.write(piece);
    EXPECT_EQ(s.out.str(), c.want) << c.want;
  }
}

TEST(ReplyPrinter, ProgressEndsAnOpenLineOnlyWhenBothAreColoured) {
  Printing coloured(true);
  replyPrinter p(coloured.a, nullptr);
  p.write("half a line");
  // The first text is used when the error stream is coloured and the second when it is not. The
  // reply's open line is ended first, so the progress does not land behind "half a line".
  p.progress("coloured", "plain");
  EXPECT_EQ(coloured.out.str(), "half a line\n");
  EXPECT_EQ(coloured.err.str(), "coloured\n");

  Printing plain;
  replyPrinter q(plain.a, nullptr);
  q.write("half");
  q.progress("coloured", "plain");
  // Without colour the reply gets no added newline, so its text stays exactly as it was sent.
  EXPECT_EQ(plain.out.str(), "half");
  EXPECT_EQ(plain.err.str(), "plain\n");
}

TEST(OnEvent, KindsSequencesAndBadData) {
  Printing s;
  s.a.json = true;
  turnState t;
  replyPrinter p(s.a, nullptr);
  // All calls share one turnState and one printer, so the expectations below add up over the
  // events. The result says whether the event ended the turn.
  auto ev = [&](std::string_view name, std::string_view data) {
    return onEvent(s.a, "", name, data, t, p);
  };
  EXPECT_FALSE(ev("x", R"({"type":"assistant.delta","text":"a","seq":3,"turn_id":"T"})"));
  // Data that is not JSON is passed over without ending the turn; the reply "ab" below shows that
  // it added nothing.
  EXPECT_FALSE(ev("assistant.delta", "not json {"));
  EXPECT_FALSE(ev("assistant.delta", R"({"text":"b","seq":4})"));
  EXPECT_EQ(t.reply, "ab");
  EXPECT_EQ(t.lastSeq, 4);
  EXPECT_EQ(t.turnID, "T");
  // Both events have the same call_id and import_id, so they must leave one tool record and one
  // import id, although each prints its own line: "!" for the error, "✓" for the empty status.
  EXPECT_FALSE(ev("tool.finished",
                  R"({"call_id":"c","status":"error","summary":"S","meta":{"import_id":"I"}})"));
  EXPECT_FALSE(ev("tool.finished",
                  R"({"call_id":"c","status":"","summary":"S2","meta":{"import_id":"I"}})"));
  EXPECT_EQ(t.importIDs, std::vector<std::string>{"I"});
  ASSERT_EQ(t.tools.size(), 1u);
  // Neither event named the tool, so the key is absent from the record instead of being there with
  // an empty value.
  EXPECT_FALSE(t.tools[0]->contains("tool"));
  EXPECT_EQ(s.err.str(), "! S\n✓ S2\n");
  // "type" wins over the event name; without it the name decides.
  EXPECT_TRUE(ev("error", R"({"type":"done"})"));
  EXPECT_EQ(t.status, "done");
  EXPECT_TRUE(ev("error", R"({"code":"x"})"));
  EXPECT_EQ(t.status, "error");
  EXPECT_EQ(s.out.str(), "");
}

// Only a seq that names an integer moves the resume point; the largest wins.
TEST(OnEvent, SequenceForms) {
  Printing s;
  s.a.json = true;
  // A quoted number counts, and 10.9 is cut to 10. 1e30 and the 20-digit number do not fit in an
  // int64_t, so they are ignored like null and -5.
  const std::pair<std::string, int64_t> cases[] = {
      {"7", 7},     {"\"9\"", 9}, {"10.9", 10}, {"1e30", -1}, {"12345678901234567890", -1},
      {"null", -1}, {"-5", -1},   {"42 ", 42},
  };
  for (const auto& [seq, want] : cases) {
    SCOPED_TRACE(seq);
    turnState t;
    // Lower than any sequence that counts, so a value still at -1 afterwards shows that the event
    // moved nothing.
    t.lastSeq = -1;
    replyPrinter p(s.a, nullptr);
    onEvent(s.a, "", "assistant.delta", R"({"text":"x","seq":)" + seq + "}", t, p);
    EXPECT_EQ(t.lastSeq, want);
  }
}

// An event at or below the last sequence handled is a repeat: it changes
// neither the reply nor the screen. Events without a usable seq always count.
TEST(OnEvent, RepeatedSequencesAreSkipped) {
  struct Case {
    const char* name;
    // (seq, text) per event; an empty seq is an event without one.
    std::vector<std::pair<std::string, std::string>> events;
    std::string want;
    int64_t last;
  };
  // In the replay case 1 and 2 bring lastSeq to 2, the second 1 and 2 are not above it and are
  // dropped, and 3 goes through. Negative numbers are treated like a missing seq: their text is
  // added each time, and the -1 after 2 does not move lastSeq back.
  const std::vector<Case> cases = {
      {"repeats and a step back",
       {{"1", "A"}, {"2", "B"}, {"2", "B"}, {"1", "A"}, {"3", "C"}},
       "ABC",
       3},
      {"replay from the start",
       {{"1", "A"}, {"2", "B"}, {"1", "A"}, {"2", "B"}, {"3", "C"}},
       "ABC",
       3},
      {"zero is a place of its own", {{"0", "A"}, {"0", "A"}, {"1", "B"}}, "AB", 1},
      {"no seq is never a repeat", {{"5", "A"}, {"", "B"}, {"", "C"}}, "ABC", 5},
      {"negative seq says nothing", {{"-3", "A"}, {"-3", "B"}, {"2", "C"}, {"-1", "D"}}, "ABCD", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printing s;
    turnState t;
    replyPrinter p(s.a, nullptr);
    for (const auto& [seq, text] : c.events) {
      std::string data = R"({"text":")" + text + "\"";
      // The number goes in unquoted, and an empty one leaves the key out altogether.
      if (!seq.empty()) data += ",\"seq\":" + seq;
      onEvent(s.a, "", "assistant.delta", data + "}", t, p);
    }
    // None of the texts ends in a newline, so the line is still open here; closing it gives the
    // "\n" expected below.
    p.endLine();
    EXPECT_EQ(t.lastSeq, c.last);
    EXPECT_EQ(t.reply, c.want);
    EXPECT_EQ(s.out.str(), c.want + "\n");
  }
  // A replayed start does not put a finished tool back to "running".
  Printing s(false, true);
  turnState t;
  replyPrinter p(s.a, nullptr);
  onEvent(s.a, "", "tool.started", R"({"call_id":"c","tool":"t","summary":"S","seq":1})", t, p);
  onEvent(s.a, "", "tool.finished", R"({"call_id":"c","status":"ok","seq":2})", t, p);
  // lastSeq is already 2, so this copy with seq 1 is dropped before it can touch the record.
  onEvent(s.a, "", "tool.started", R"({"call_id":"c","tool":"t","summary":"S","seq":1})", t, p);
  ASSERT_EQ(t.tools.size(), 1u);
  EXPECT_EQ(jsonx::Str(jsonx::Value(*t.tools[0]), "status"), "ok");
}

TEST(RenderReply, LinksOnTheirOwnLines) {
  const std::string id = "0B9F1C2E-3D4A-4B5C-8D6E-7F8091A2B3C4";
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, false);
  // A link is replaced only when it has a line to itself, and its indent goes with it. The last
  // one follows "end: " and stays as written. The upper-case id is accepted and keeps its case.
  EXPECT_EQ(renderReply(t, "see\n budgora://import/" + id + "\nend: budgora://import/" + id),
            "see\nReview the import: budgora imports show " + id + "\nend: budgora://import/" + id);
}

}  // namespace
