#include "pkzip/base/report.h"

#include <cstdint>

namespace bakrun::pkzip {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0, and the code point it encodes.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  return codePoint >= smallest && codePoint <= 0x10FFFF ? length : 0;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string TerminalSafe(std::string_view text, bool keepLineBreaks) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if ((byte < 0x20 && !(keepLineBreaks && byte == '\n')) || byte == 0x7F)
        AppendEscaped(safe, byte);
      else
        safe += static_cast<char>(byte);
      ++at;
      continue;
    }
    std::uint32_t codePoint = 0;
    if (std::size_t length = Utf8Sequence(text, at, codePoint); length > 0) {
      for (std::size_t i = 0; i < length; ++i) {
        if (codePoint <= 0x9F)
          AppendEscaped(safe, static_cast<unsigned char>(text[at + i]));
        else
          safe += text[at + i];
      }
      at += length;
      continue;
    }
    if (byte <= 0x9F)
      AppendEscaped(safe, byte);
    else
      safe += static_cast<char>(byte);  // a byte of another encoding (Latin-1): as it is
    ++at;
  }
  return safe;
}

int SavedPercent(std::uint64_t size, std::uint64_t compressedSize) {
  if (size == 0 || compressedSize >= size) return 0;
  std::uint64_t saved = size - compressedSize;
  return static_cast<int>((saved * 200 + size) / (2 * size));
}

Report::~Report() {
  if (flusher_.joinable()) {
    {
      std::lock_guard lock(flushMutex_);
      stopping_ = true;
    }
    flushWake_.notify_one();
    flusher_.join();
  }
  std::fflush(out_);
}

void Report::FlushPeriodically(std::chrono::milliseconds period) {
  if (flusher_.joinable()) return;
  periodic_ = true;
  flusher_ = std::thread([this, period] {
    std::unique_lock lock(flushMutex_);
    while (!stopping_) {
      flushWake_.wait_for(lock, period);
      // stdio locks the stream itself, so this cannot tear a line being written.
      if (pending_.exchange(false)) std::fflush(out_);
    }
  });
}

void Report::Written() {
  if (periodic_)
    pending_ = true;
  else
    std::fflush(out_);
}

void Report::Archive(bool creating, const std::string& dosPath) {
  Line((creating ? "Creating ZIP: " : "Updating ZIP: ") + dosPath);
}

void Report::EntryDone(bool replacing, const std::string& name, bool stored, std::uint64_t size,
                       std::uint64_t compressedSize) {
  std::string method = stored ? "Storing" : "Deflating";
  Line((replacing ? "Updating: " : "  Adding: ") + name + "  " + method + " (" +
       std::to_string(stored ? 0 : SavedPercent(size, compressedSize)) + "%), done.");
}

void Report::Waiting(const std::string& zipDosPath) {
  Line("Waiting: another PKZIP is writing in the directory of " + zipDosPath);
}

void Report::Deleted(const std::string& name) {
  Line("Deleting: " + name);
}

void Report::Line(const std::string& text) {
  // One call: a flush never shows half a line.
  std::fputs((TerminalSafe(text) + '\n').c_str(), out_);
  Written();
}

void Report::Text(const std::string& text) {
  std::fputs(TerminalSafe(text, true).c_str(), out_);
  Written();
}

void Report::Problem(const std::string& message) {
  std::fflush(out_);
  std::fputs((program_ + ": " + TerminalSafe(message) + "\n").c_str(), err_);
  std::fflush(err_);
}

}  // namespace bakrun::pkzip
