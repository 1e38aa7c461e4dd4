// One re-indenter for JSON that is shown as it came (an API answer, a
// document to colour): tokens, member order, escapes and number texts kept
// exactly, only the white space between tokens replaced.
#include <algorithm>
#include <array>
#include <cstring>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {

namespace {

// What the re-indenter does at each byte outside a string.
enum class Kind : unsigned char { Token, Space, Open, Close, Comma, Colon, Quote };

constexpr std::array<Kind, 256> kinds() {
  std::array<Kind, 256> k{};
  for (auto& x : k) x = Kind::Token;
  k[' '] = k['\t'] = k['\n'] = k['\r'] = Kind::Space;
  k['{'] = k['['] = Kind::Open;
  k['}'] = k[']'] = Kind::Close;
  k[','] = Kind::Comma;
  k[':'] = Kind::Colon;
  k['"'] = Kind::Quote;
  return k;
}
constexpr std::array<Kind, 256> kKind = kinds();

Kind kindOf(char c) { return kKind[static_cast<unsigned char>(c)]; }

// The output, handed on a piece of about kPiece bytes at a time. An answer of
// many megabytes is the common large case, so bytes go in by memcpy into a
// fixed buffer rather than by growing a string a character at a time.
class Pieces {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;

  // `expected`: about how much will be written; a small answer then does not
  // pay for clearing a whole piece.
  Pieces(const std::function<void(std::string_view)>& write, size_t expected) : write_(write) {
    buf_.resize(std::min(kPiece, expected));
  }
  ~Pieces() = default;
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;

  void put(char c) { *room(1) = c; }
  void put(std::string_view t) {
    // A string longer than a piece goes out as it is, without a copy.
    if (t.size() >= kPiece) {
      flush();
      write_(t);
      return;
    }
    std::memcpy(room(t.size()), t.data(), t.size());
  }
  void newline(size_t depth) {
    char* p = room(1 + 2 * depth);
    *p = '\n';
    std::memset(p + 1, ' ', 2 * depth);
  }
  // At a token boundary: hands on what has gathered once a piece is full.
  void boundary() {
    if (used_ >= buf_.size() - buf_.size() / 8) flush();
  }
  void flush() {
    if (used_ > 0) write_(std::string_view(buf_.data(), used_));
    used_ = 0;
  }

 private:
  char* room(size_t n) {
    if (used_ + n > buf_.size()) {
      flush();
      if (n > buf_.size()) buf_.resize(n);
    }
    char* p = buf_.data() + used_;
    used_ += n;
    return p;
  }

  const std::function<void(std::string_view)>& write_;
  std::string buf_;
  size_t used_ = 0;
};

// Just past the closing quote of the string whose opening quote is at `i`
// (the end of `s` when it is not closed).
size_t stringEnd(std::string_view s, size_t i) {
  size_t j = i + 1;
  while (j < s.size()) {
    const void* q = std::memchr(s.data() + j, '"', s.size() - j);
    if (!q) return s.size();
    const size_t k = static_cast<size_t>(static_cast<const char*>(q) - s.data());
    size_t slashes = 0;
    while (k - slashes > i + 1 && s[k - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return k + 1;
    j = k + 1;
  }
  return s.size();
}

}  // namespace

namespace {

void reindent(std::string_view s, const std::function<void(std::string_view)>& write, bool guard) {
  // Re-indenting adds some white space; a piece holds the rest.
  Pieces out(write, s.size() + s.size() / 4 + 256);
  std::string escaped;
  size_t depth = 0;
  bool open = false;  // just after "{" or "[": the next token goes on a new line
  for (size_t i = 0; i < s.size();) {
    const Kind k = kindOf(s[i]);
    if (k == Kind::Space) {
      ++i;
      continue;
    }
    if (k == Kind::Close) {
      if (depth > 0) --depth;
      if (open)
        open = false;  // an empty object or array stays "{}" / "[]"
      else
        out.newline(depth);
      out.put(s[i++]);
      continue;
    }
    if (open) {
      out.newline(depth);
      open = false;
    }
    switch (k) {
      case Kind::Open:
        out.put(s[i++]);
        ++depth;
        open = true;
        break;
      case Kind::Comma:
        out.put(',');
        out.newline(depth);
        out.boundary();
        ++i;
        break;
      case Kind::Colon:
        out.put(std::string_view(": "));
        ++i;
        break;
      case Kind::Quote: {
        const size_t end = stringEnd(s, i);
        const std::string_view literal = s.substr(i, end - i);
        if (guard && HasGuarded(literal)) {
          escaped.clear();
          AppendGuardedLiteral(escaped, literal);
          out.put(std::string_view(escaped));
        } else {
          out.put(literal);
        }
        i = end;
        break;
      }
      default: {
        // A number or literal: the run up to the next structural byte.
        size_t j = i + 1;
        while (j < s.size() && kindOf(s[j]) == Kind::Token) ++j;
        out.put(s.substr(i, j - i));
        i = j;
      }
    }
  }
  out.flush();
}

std::string reindentAll(std::string_view s, bool guard) {
  std::string all;
  all.reserve(s.size() + s.size() / 2);
  reindent(
      s, [&](std::string_view piece) { all += piece; }, guard);
  return all;
}

}  // namespace

void Reindent(std::string_view s, const std::function<void(std::string_view)>& write) {
  reindent(s, write, false);
}

std::string Reindent(std::string_view s) { return reindentAll(s, false); }

std::string ReindentGuarded(std::string_view s) { return reindentAll(s, true); }

}  // namespace budgora::jsonx
