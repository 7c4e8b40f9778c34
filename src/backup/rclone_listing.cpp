/*
 * Turns the JSON printed by rclone's lsjson into entries, with a small recursive-descent reader
 * that moves a single position forward through the text. Fields it knows are stored, others are
 * stepped over, and the first thing that does not fit fails the whole listing, so a caller never
 * gets part of one. Every helper reports failure by returning false and leaves the position where
 * it stopped; nothing backs up to try again.
 */
#include "backup/rclone_listing.h"

#include <cctype>

namespace bakrun::backup {
namespace {

// A reader for the JSON that lsjson prints: strict about what it reads, depth-bounded so
// that hostile nesting cannot exhaust the stack.
class Reader {
 public:
  // Keeps only a view, so the text must outlive the reader. The position never goes back, which
  // makes a reader good for one Listing call.
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::vector<RemoteEntry>> Listing() {
    SkipSpace();
    std::vector<RemoteEntry> entries;
    // With --stat lsjson prints one bare object, otherwise an array; both come out as a vector, so
    // callers of the first kind test for a size of 1.
    if (Peek() == '{') {
      RemoteEntry entry;
      if (!Entry(entry)) return std::nullopt;
      entries.push_back(std::move(entry));
    } else {
      if (!Take('[')) return std::nullopt;
      SkipSpace();
      if (!Take(']')) {
        do {
          RemoteEntry entry;
          SkipSpace();
          if (!Entry(entry)) return std::nullopt;
          entries.push_back(std::move(entry));
          SkipSpace();
        } while (Take(','));
        if (!Take(']')) return std::nullopt;
      }
    }
    SkipSpace();
    // Text left after the value means the output was not one whole listing, so it is refused.
    if (pos_ != text_.size()) return std::nullopt;
    return entries;
  }

 private:
  // An entry's own object is depth 1 and the values of its fields are depth 2; each further object
  // or array adds one, and depth 33 is refused.
  static constexpr int kDeepest = 32;

  // The '\0' at the end matches none of the characters the reader looks for, so callers need no
  // bounds test of their own before a Take.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // An object of fields; each field's value goes to `field`, which reads it or skips it.
  template <typename Field>
  bool Object(int depth, Field&& field) {
    if (depth > kDeepest || !Take('{')) return false;
    SkipSpace();
    if (Take('}')) return true;
    do {
      SkipSpace();
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      if (!field(key)) return false;
      SkipSpace();
    } while (Take(','));
    return Take('}');
  }

  bool Entry(RemoteEntry& entry) {
    return Object(1, [&](const std::string& key) {
      if (key == "Name") return String(entry.name);
      if (key == "Size") return Size(entry.size, entry.sizeKnown);
      if (key == "IsDir") return Boolean(entry.isDirectory);
      if (key == "Hashes") {
        return Object(2, [&](const std::string& type) {
          std::string hash;
          if (!String(hash)) return false;
          // Hex digits may come in either case; one case lets hashes from two listings be compared
          // as plain text.
          for (char& c : hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          entry.hashes[type] = hash;
          return true;
        });
      }
      return Skip(2);
    });
  }

  bool Boolean(bool& value) {
    if (Word("true")) return value = true, true;
    if (Word("false")) return value = false, true;
    return false;
  }

  // A size: a whole number that fits in 64 bits, or -1 for none known.
  bool Size(std::uint64_t& value, bool& known) {
    if (Word("-1")) {
      value = 0;
      known = false;
      // "-1" is matched as a prefix, so a digit after it, as in "-12", must be refused here.
      return !std::isdigit(static_cast<unsigned char>(Peek()));
    }
    known = true;
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
    std::uint64_t result = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_++] - '0');
      // Tests before multiplying, as unsigned overflow would wrap silently. At 1844674407370955161
      // a next digit of 5 gives exactly UINT64_MAX and passes; with 6 the limit drops to
      // 1844674407370955160 and the size is refused.
      if (result > (UINT64_MAX - digit) / 10) return false;
      result = result * 10 + digit;
    }
    value = result;
    return true;
  }

  bool Skip(int depth) {
    if (depth > kDeepest) return false;
    const char c = Peek();
    if (c == '"') {
      std::string ignored;
      return String(ignored);
    }
    if (c == '{') return Object(depth, [&](const std::string&) { return Skip(depth + 1); });
    if (c == '[') {
      ++pos_;
      SkipSpace();
      if (Take(']')) return true;
      do {
        SkipSpace();
        if (!Skip(depth + 1)) return false;
        SkipSpace();
      } while (Take(','));
      return Take(']');
    }
    if (Word("true") || Word("false") || Word("null")) return true;
    return Number();
  }

  // Looser than JSON, since the value is thrown away: it takes a run of number characters and asks
  // only that the last be a digit. A lone "-" or an empty run fails.
  bool Number() {
    const std::size_t start = pos_;
    Take('-');
    while (std::isdigit(static_cast<unsigned char>(Peek())) || Peek() == '.' || Peek() == 'e' ||
           Peek() == 'E' || Peek() == '+' || Peek() == '-') {
      ++pos_;
    }
    return pos_ > start && std::isdigit(static_cast<unsigned char>(text_[pos_ - 1]));
  }

  // Puts the high bits in the lead byte and six bits in each byte after it: 0xE9 becomes 0xC3
  // 0xA9.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool Hex4(std::uint32_t& code) {
    // Checked once for all four digits, as the loop below reads without a bounds test.
    if (pos_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool String(std::string& out) {
    if (!Take('"')) return false;
    out.clear();
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes of 0x80 and up would be negative and be
      // refused, though they are the UTF-8 of names and pass through unchanged.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          // Characters above 0xFFFF come as two escapes, each carrying ten bits. D83D and DE00
          // give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Half a pair stands for no character, so
          // it fails the string.
          if (code >= 0xD800 && code < 0xDC00) {
            std::uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
              return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote, as in output that was cut short.
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Gives nullopt for text that does not parse, but an empty vector for "[]"; callers rely on the
// difference to tell a failure from an empty folder.
std::optional<std::vector<RemoteEntry>> ParseRcloneListing(std::string_view json) {
  return Reader(json).Listing();
}

}  // namespace bakrun::backup
