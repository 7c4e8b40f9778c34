/*
 * Keeps an INI file in memory as ordered sections of ordered entries and turns it to and from
 * text. Load splits the file into lines and decodes values with UnescapeIniValue; Text encodes
 * them again with EscapeIniValue, so the entries in memory hold plain, unescaped strings. SetValue
 * and Remove change memory only, and nothing reaches the disk until Save, which compares Text()
 * with the text last loaded or saved. Load and SetValue both look a name up before adding it, so a
 * section name, and a key within its section, occurs once.
 */
#include "schedules/program_ini.h"

#include <algorithm>
#include <charconv>

#include "platform/dos_text.h"

namespace bakrun::schedules {
namespace {

// The escapes QSettings writes and reads by letter; "?" and "'" are only read.
struct NamedEscape {
  char letter;
  char byte;
};
constexpr NamedEscape kNamedEscapes[] = {
    {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller has checked the character with IsHexDigit; anything else would give a meaningless
// number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A code point from a \x or octal escape, as UTF-8.
void AppendCodePoint(std::string& out, unsigned value) {
  value = std::min(value, 0xFFFFu);  // QSettings keeps one UTF-16 unit
  // One, two or three bytes by size: 0xE9 is below 0x800, so it becomes 0xC0 | 3 and 0x80 | 0x29,
  // the bytes C3 A9.
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string EscapeIniValue(std::string_view value) {
  std::string out;
  if (!value.empty() && value.front() == '@') out += '@';  // "@" starts QSettings' types
  bool needsQuotes = false;
  // A \x or \0 escape has no end mark, so a reader takes following digits into it. Byte 1 followed
  // by "f" would be written "\x1f" and read back as byte 0x1F; the "f" is therefore escaped too,
  // giving "\x1\x66". The flag stays set after such a digit, because its own escape is open-ended
  // as well.
  bool escapeNextIfHexDigit = false;
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    if (escapeNextIfHexDigit && IsHexDigit(c)) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      continue;
    }
    escapeNextIfHexDigit = false;
    if (c == '\0') {
      out += "\\0";
      escapeNextIfHexDigit = true;
      continue;
    }
    const auto named = std::find_if(std::begin(kNamedEscapes), std::end(kNamedEscapes),
                                    [c](const NamedEscape& e) { return e.byte == c; });
    // "?" and "'" are in the table for reading, and are written as they are.
    if (named != std::end(kNamedEscapes) && c != '?' && c != '\'') {
      out += '\\';
      out += named->letter;
    } else if (byte <= 0x1F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      if (byte >= 0x10) out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      escapeNextIfHexDigit = true;
    } else {
      out += c;
    }
  }
  // The reader drops unquoted blanks at both ends. Only the space needs the test, since a tab has
  // already become "\t".
  if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
    out = '"' + out + '"';
  }
  return out;
}

std::string UnescapeIniValue(std::string_view text) {
  std::string out;
  // `i` is the read position in `text`, while `keep` is a length of `out`. Unquoted blanks are
  // appended at once but `keep` moves past them only when something else follows, so "a b  " gives
  // "a b", while a quoted "a b  " keeps its last two spaces.
  std::size_t i = 0;
  bool quoted = false;
  // Trailing blanks after this length were outside quotes and are dropped.
  std::size_t keep = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipBlanks();
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      // A lone backslash at the end of the text adds nothing. An escape with an unknown letter is
      // dropped together with its letter.
      if (++i >= text.size()) break;
      const char e = text[i++];
      const auto named = std::find_if(std::begin(kNamedEscapes), std::end(kNamedEscapes),
                                      [e](const NamedEscape& n) { return n.letter == e; });
      if (named != std::end(kNamedEscapes)) {
        out += named->byte;
      } else if (e == 'x') {
        unsigned value = 0;
        while (i < text.size() && IsHexDigit(text[i])) value = value * 16 + HexValue(text[i++]);
        AppendCodePoint(out, value);
      } else if (e >= '0' && e <= '7') {
        unsigned value = e - '0';
        while (i < text.size() && text[i] >= '0' && text[i] <= '7')
          value = value * 8 + (text[i++] - '0');
        AppendCodePoint(out, value);
      }
      // An escaped character counts as content even when it is a blank, so a final "\t" survives
      // the trimming.
      keep = out.size();
    } else if (c == '"') {
      ++i;
      quoted = !quoted;
      if (!quoted) {
        keep = out.size();
        skipBlanks();
      }
    } else if (c == ',' && !quoted) {
      // QSettings reads this as a list; a list is kept here as its text.
      out += ',';
      ++i;
      keep = out.size();
      skipBlanks();
    } else {
      out += c;
      ++i;
      if (quoted || (c != ' ' && c != '\t')) keep = out.size();
    }
  }
  out.resize(keep);
  // Undoes the doubling by EscapeIniValue: "@home" is stored as "@@home" and loses one "@" here. A
  // value with a single leading "@" stays as it stands.
  if (out.size() >= 2 && out[0] == '@' && out[1] == '@') out.erase(0, 1);
  return out;
}

std::string ProgramIniPath(const std::string& programDirectory) {
  return platform::JoinDos(programDirectory, kProgramIniName);
}

platform::Result<ProgramIni> ProgramIni::Load(const platform::DosFiles& files, std::string path) {
  ProgramIni ini(std::move(path));
  if (!files.Exists(ini.path_)) return ini;
  auto bytes = files.ReadAll(ini.path_);
  if (!bytes) return bytes.status();
  Section* current = nullptr;
  for (const std::string& raw : platform::SplitLines(*bytes)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // For "[offsite]" the bracket is found at 8, so 7 characters are taken from position 1.
      // Without a closing bracket the rest of the line is the name.
      const std::string name(
          TrimBlanks(line.substr(1, close == line.npos ? line.npos : close - 1)));
      auto found = std::find_if(ini.sections_.begin(), ini.sections_.end(),
                                [&](const Section& s) { return s.name == name; });
      // A section that appears twice in the file is continued, not duplicated. Adding to the
      // vector may move its elements, so `current` is set anew from the added element and no older
      // pointer is used afterwards.
      current =
          found != ini.sections_.end() ? &*found : &ini.sections_.emplace_back(Section{name, {}});
      continue;
    }
    const auto equals = line.find('=');
    if (equals == line.npos) continue;
    if (!current) {
      current = &ini.sections_.emplace_back(Section{"General", {}});
    }
    const std::string key(TrimBlanks(line.substr(0, equals)));
    // The split is at the first "=", so later ones belong to the value.
    std::string value = UnescapeIniValue(line.substr(equals + 1));
    auto entry = std::find_if(current->entries.begin(), current->entries.end(),
                              [&](const Entry& e) { return e.key == key; });
    if (entry != current->entries.end()) {
      entry->value = std::move(value);  // the last line of a key wins, as in QSettings
    } else {
      current->entries.push_back(Entry{key, std::move(value)});
    }
  }
  // The bytes as read, not Text(), so that Save compares against what the file really holds.
  ini.savedText_ = *bytes;
  return ini;
}

const ProgramIni::Entry* ProgramIni::Find(std::string_view section, std::string_view key) const {
  for (const Section& s : sections_) {
    if (s.name != section) continue;
    for (const Entry& e : s.entries) {
      if (e.key == key) return &e;
    }
  }
  return nullptr;
}

std::string ProgramIni::Value(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
  const Entry* entry = Find(section, key);
  return entry ? entry->value : std::string(fallback);
}

bool ProgramIni::Has(std::string_view section, std::string_view key) const {
  return Find(section, key) != nullptr;
}

int ProgramIni::IntValue(std::string_view section, std::string_view key, int fallback, int minimum,
                         int maximum) const {
  const Entry* entry = Find(section, key);
  if (!entry) return fallback;
  const std::string_view text = TrimBlanks(entry->value);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole trimmed value: "12" passes, "12 old" stops early at the space
  // and gives the fallback, as does a number too large for int.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return fallback;
  return value < minimum || value > maximum ? fallback : value;
}

void ProgramIni::SetValue(std::string_view section, std::string_view key, std::string value) {
  // Names come from the program, never from a user: anything else is a programming fault.
  if (!IsPlainName(section) || !IsPlainName(key)) return;
  auto s = std::find_if(sections_.begin(), sections_.end(),
                        [&](const Section& x) { return x.name == section; });
  // insert returns an iterator to the new section; the old end iterator is not valid after the
  // vector grows.
  if (s == sections_.end())
    s = sections_.insert(sections_.end(), Section{std::string(section), {}});
  auto e = std::find_if(s->entries.begin(), s->entries.end(),
                        [&](const Entry& x) { return x.key == key; });
  if (e == s->entries.end()) {
    s->entries.push_back(Entry{std::string(key), std::move(value)});
  } else {
    e->value = std::move(value);
  }
}

void ProgramIni::Remove(std::string_view section, std::string_view key) {
  for (auto s = sections_.begin(); s != sections_.end(); ++s) {
    if (s->name != section) continue;
    std::erase_if(s->entries, [&](const Entry& e) { return e.key == key; });
    // Erasing invalidates `s`, which is why the loop is left right after; names are unique, so no
    // later section could match.
    if (s->entries.empty()) sections_.erase(s);
    return;
  }
}

std::string ProgramIni::Text() const {
  std::string text;
  for (const Section& s : sections_) {
    if (s.entries.empty()) continue;
    if (!text.empty()) text += '\n';
    text += '[' + s.name + "]\n";
    // Escaping turns line breaks in a value into "\n" and "\r", so an entry always fills exactly
    // one line.
    for (const Entry& e : s.entries) text += e.key + '=' + EscapeIniValue(e.value) + '\n';
  }
  return text;
}

platform::Status ProgramIni::Save(const platform::DosFiles& files) {
  std::string text = Text();
  if (text == savedText_) return platform::Status::Ok();
  if (platform::Status written = files.WriteAll(path_, text); !written) return written;
  // Updated only after a successful write, so a failed Save is tried again by the next call.
  savedText_ = std::move(text);
  return platform::Status::Ok();
}

}  // namespace bakrun::schedules
