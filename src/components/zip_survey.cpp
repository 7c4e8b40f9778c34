#include "components/zip_survey.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace bakrun::components {
namespace {

constexpr std::size_t kEndRecordFields = 20;  // all of the end record but the comment length
constexpr std::uint32_t kInZip64Field = 0xFFFFFFFF;
constexpr std::uint16_t kZip64FieldId = 0x0001;
constexpr std::uint16_t kAesFieldId = 0x9901;
constexpr std::uint16_t kMethodAes = 99;
// What a record libzip refuses for its method is shown with: a method nobody supports,
// so that nothing can ever be read from it.
constexpr std::uint16_t kNoMethod = 0xFFFF;

std::uint64_t Little(std::string_view bytes, std::size_t at, int width) {
  return LittleEndian(bytes, at, width);
}

std::string LittleBytes(std::uint64_t value, int width) {
  std::string bytes(static_cast<std::size_t>(width), '\0');
  for (int i = 0; i < width; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::optional<std::string> ReadBytes(ArchiveBytes& file, std::uint64_t offset, std::size_t length) {
  if (offset > file.Size() || length > file.Size() - offset) return std::nullopt;
  std::string bytes(length, '\0');
  if (length > 0 && !file.ReadAt(offset, bytes.data(), length)) return std::nullopt;
  return bytes;
}

// The extra field's (id, data) pairs, or nullopt when it is no run of whole fields (up to
// three bytes of zeros may follow them, the padding some writers align data with).
std::optional<std::vector<std::pair<std::uint16_t, std::string_view>>> Fields(
    std::string_view extra) {
  std::vector<std::pair<std::uint16_t, std::string_view>> fields;
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const auto id = static_cast<std::uint16_t>(Little(extra, at, 2));
    const std::size_t length = Little(extra, at + 2, 2);
    if (length > extra.size() - at - 4) return std::nullopt;
    fields.emplace_back(id, extra.substr(at + 4, length));
    at += 4 + length;
  }
  if (extra.substr(at).find_first_not_of('\0') != std::string_view::npos) return std::nullopt;
  return fields;
}

std::optional<std::string_view> FieldOf(
    const std::vector<std::pair<std::uint16_t, std::string_view>>& fields, std::uint16_t id) {
  for (const auto& [fieldId, data] : fields)
    if (fieldId == id) return data;
  return std::nullopt;
}

// An AES extra field as an AES entry needs one: vendor version 1 or 2, vendor "AE", key
// strength 1 to 3, the real method.
bool UsableAesField(std::optional<std::string_view> field) {
  if (!field || field->size() < 7) return false;
  const std::uint64_t version = Little(*field, 0, 2), strength = Little(*field, 4, 1);
  return (version == 1 || version == 2) && field->substr(2, 2) == "AE" && strength >= 1 &&
         strength <= 3;
}

// An end record found in the file's tail, perhaps cut short, and where its directory is.
struct FoundEnd {
  std::uint64_t at = 0;     // in the file
  std::size_t present = 0;  // of its bytes and what follows, up to the file's end
  CentralPlace place;
  std::uint64_t directoryLimit = 0;  // where the directory must end: at the (ZIP64) end record
};

// The data an entry's record says it has, from its local header on: at least this much.
// The name is read again only when the span overlaps another: a hundred thousand copies
// of names would cost more than the rest of the survey.
struct Span {
  std::uint64_t start = 0, end = 0;
  std::uint64_t ordinal = 0;
  std::uint64_t nameAt = 0;  // in the file
  std::uint16_t nameLength = 0;
};

// What one end record gives: its directory's entries, and what libzip must be shown.
struct Examined {
  bool whole = false;
  bool endIntact = false;
  std::vector<BytePatch> recordPatches;
  std::vector<SurveyedEntry> damaged;
  std::vector<SurveyedEntry> namesWithNul;
  std::vector<Span> spans;
  std::vector<std::uint64_t> localHeaders;  // by ordinal
};

Examined ExamineDirectory(ArchiveBytes& file, const FoundEnd& end) {
  Examined result;
  const CentralPlace& place = end.place;
  if (place.offset > end.directoryLimit || place.size > end.directoryLimit - place.offset ||
      place.count > place.size / kCentralRecordSize) {
    return result;
  }
  result.spans.reserve(static_cast<std::size_t>(place.count));
  result.localHeaders.reserve(static_cast<std::size_t>(place.count));
  result.whole = WalkCentralRecords(
      file, place, [&](std::size_t ordinal, std::string_view record, std::uint64_t recordInFile) {
        const std::size_t nameLength = Little(record, 28, 2), extraLength = Little(record, 30, 2);
        const auto method = static_cast<std::uint16_t>(Little(record, 10, 2));
        std::uint64_t compressedSize = Little(record, 20, 4), size = Little(record, 24, 4),
                      localOffset = Little(record, 42, 4);
        const std::string_view name = record.substr(kCentralRecordSize, nameLength);
        const std::string_view extra = record.substr(kCentralRecordSize + nameLength, extraLength);

        std::string why;
        auto fields = Fields(extra);
        if (!fields) {
          why = "its extra field is damaged";
          result.recordPatches.push_back(
              {recordInFile + kCentralRecordSize + nameLength, std::string(extraLength, '\0')});
        } else {
          const bool needSize = size == kInZip64Field,
                     needCompressed = compressedSize == kInZip64Field,
                     needOffset = localOffset == kInZip64Field;
          if (needSize || needCompressed || needOffset) {
            auto zip64 = FieldOf(*fields, kZip64FieldId);
            std::size_t fieldAt = 0;
            for (auto [need, value] :
                 {std::pair{needSize, &size}, std::pair{needCompressed, &compressedSize},
                  std::pair{needOffset, &localOffset}}) {
              if (!need) continue;
              if (!zip64 || fieldAt + 8 > zip64->size()) {
                why = "its sizes need a ZIP64 extra field, which it lacks";
                break;
              }
              *value = Little(*zip64, fieldAt, 8);
              fieldAt += 8;
            }
            if (!why.empty()) {
              for (std::size_t field : {std::size_t{20}, std::size_t{24}, std::size_t{42}}) {
                if (Little(record, field, 4) == kInZip64Field)
                  result.recordPatches.push_back({recordInFile + field, std::string(4, '\0')});
              }
            }
          }
          if (why.empty() && method == kMethodAes &&
              !UsableAesField(FieldOf(*fields, kAesFieldId))) {
            why = "its method is AES encryption (99), but it has no usable AES extra field";
            result.recordPatches.push_back({recordInFile + 10, LittleBytes(kNoMethod, 2)});
          }
        }
        if (name.find('\0') != std::string_view::npos)
          result.namesWithNul.push_back({ordinal, std::string(name), {}});
        result.localHeaders.push_back(why.empty() ? localOffset : 0);
        if (!why.empty()) {
          result.damaged.push_back({ordinal, std::string(name), std::move(why)});
        } else {
          // Never read, a damaged entry's data does not count; every other entry's does.
          const std::uint64_t start = localOffset;
          const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
          const std::uint64_t spanEnd = compressedSize > most - start - kLocalHeaderSize
                                            ? most
                                            : start + kLocalHeaderSize + compressedSize;
          result.spans.push_back({start, spanEnd, ordinal, recordInFile + kCentralRecordSize,
                                  static_cast<std::uint16_t>(nameLength)});
        }
        return true;
      });
  return result;
}

std::string NameOf(const Span& span, ArchiveBytes& file) {
  auto name = ReadBytes(file, span.nameAt, span.nameLength);
  if (!name || name->empty()) return "entry " + std::to_string(span.ordinal + 1);
  return *name;
}

// Why entries overlap one another or the central directory; empty when none do.
std::string OverlapOf(std::vector<Span> spans, const CentralPlace& place, ArchiveBytes& file) {
  auto name = [&](const Span& span) { return NameOf(span, file); };
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.start != b.start ? a.start < b.start : a.ordinal < b.ordinal;
  });
  const Span* reach = nullptr;  // the span that reaches farthest so far
  for (const Span& span : spans) {
    if (reach && span.start < reach->end) {
      return "the data of " + name(*reach) + " and of " + name(span) +
             " overlap (a ZIP bomb: one piece of data stands for many files)";
    }
    if (!reach || span.end > reach->end) reach = &span;
  }
  const std::uint64_t directoryEnd = place.offset + place.size;
  for (const Span& span : spans) {
    if (span.start < directoryEnd && span.end > place.offset)
      return "the data of " + name(span) + " overlaps the central directory";
  }
  return {};
}

// Where the end record at `at` says its directory is; the ZIP64 end record takes over when
// a locator stands right before it.
FoundEnd PlaceOf(ArchiveBytes& file, std::string_view fields, std::uint64_t at,
                 std::size_t present) {
  FoundEnd end{
      at, present, {Little(fields, 10, 2), Little(fields, 12, 4), Little(fields, 16, 4)}, at};
  if (auto zip64 = ReadZip64End(file, at)) {
    end.place = zip64->place;
    end.directoryLimit = zip64->at;
  }
  return end;
}

}  // namespace

const SurveyedEntry* ZipSurvey::Damaged(std::uint64_t ordinal) const {
  for (const SurveyedEntry& entry : damagedEntries)
    if (entry.ordinal == ordinal) return &entry;
  return nullptr;
}

void ZipSurvey::Overlay(std::uint64_t offset, char* data, std::size_t length) const {
  for (const BytePatch& patch : patches) {
    const std::uint64_t from = std::max(offset, patch.offset);
    const std::uint64_t to = std::min(offset + length, patch.offset + patch.bytes.size());
    if (from >= to) continue;
    std::memcpy(data + (from - offset), patch.bytes.data() + (from - patch.offset),
                static_cast<std::size_t>(to - from));
  }
}

ZipSurvey SurveyZip(ArchiveBytes& file) {
  ZipSurvey survey;
  const std::uint64_t fileSize = file.Size();
  survey.fileSize = survey.shownSize = fileSize;
  if (fileSize < kEndRecordFields) return survey;
  const std::uint64_t tailStart =
      fileSize - std::min<std::uint64_t>(fileSize, kEndRecordSize + kLongestArchiveComment);
  auto tail = ReadBytes(file, tailStart, static_cast<std::size_t>(fileSize - tailStart));
  if (!tail) return survey;

  // Every end record whose directory is whole, the one nearest the file's end first.
  std::vector<std::pair<FoundEnd, Examined>> found;
  for (std::size_t at = tail->size() - kEndRecordFields + 1; at-- > 0;) {
    std::string_view fields = std::string_view(*tail).substr(at);
    if (Little(fields, 0, 4) != kEndSignature) continue;
    const bool intact =
        fields.size() >= kEndRecordSize && Little(fields, 20, 2) <= fields.size() - kEndRecordSize;
    // Where a ZIP64 end record takes over, the end record's own fields, unless they say
    // "see the ZIP64 record" (all ones), may point at another directory: a reader that
    // takes those must not meet an unsafe one either.
    FoundEnd end = PlaceOf(file, fields, tailStart + at, fields.size());
    const FoundEnd own{end.at,
                       end.present,
                       {Little(fields, 10, 2), Little(fields, 12, 4), Little(fields, 16, 4)},
                       end.at};
    const bool ownSaysZip64 = own.place.count == 0xFFFF || own.place.size == kInZip64Field ||
                              own.place.offset == kInZip64Field;
    const bool twoPlaces =
        !ownSaysZip64 && (own.place.offset != end.place.offset ||
                          own.place.size != end.place.size || own.place.count != end.place.count);
    for (const FoundEnd& place : twoPlaces ? std::vector{end, own} : std::vector{end}) {
      Examined examined = ExamineDirectory(file, place);
      if (!examined.whole) continue;
      examined.endIntact = intact;
      found.emplace_back(place, std::move(examined));
    }
  }
  if (found.empty()) return survey;
  survey.directoryWhole = true;

  // libzip takes a directory that it can read as it stands; only when there is none is it
  // shown the one nearest the end, mended.
  auto usable = std::find_if(found.begin(), found.end(), [](const auto& candidate) {
    return candidate.second.endIntact && candidate.second.recordPatches.empty();
  });
  const bool mend = usable == found.end();
  auto& [end, chosen] = mend ? found.front() : *usable;
  // Whichever directory libzip takes, none may be unsafe.
  for (const auto& [candidateEnd, candidate] : found) {
    survey.unsafe = OverlapOf(candidate.spans, candidateEnd.place, file);
    if (!survey.unsafe.empty()) break;
  }
  survey.damagedEntries = std::move(chosen.damaged);
  survey.namesWithNul = std::move(chosen.namesWithNul);
  survey.localHeaders = std::move(chosen.localHeaders);
  if (!mend) return survey;

  survey.patches = std::move(chosen.recordPatches);
  if (!chosen.endIntact) {
    const std::size_t present = end.present;
    const std::size_t available = present >= kEndRecordSize ? present - kEndRecordSize : 0;
    if (present < kEndRecordSize) {
      survey.damagedEnd = "its end record lost its last " +
                          std::to_string(kEndRecordSize - present) + " of 22 bytes";
    } else {
      const std::size_t stated = Little(std::string_view(*tail).substr(end.at - tailStart), 20, 2);
      survey.statedCommentLength = stated;
      survey.survivingComment =
          tail->substr(static_cast<std::size_t>(end.at - tailStart) + kEndRecordSize, available);
      survey.damagedEnd = available == 0
                              ? "its comment of " + std::to_string(stated) + " bytes is missing"
                              : "its comment is cut short (" + std::to_string(available) + " of " +
                                    std::to_string(stated) + " bytes)";
    }
    // The comment libzip is shown is a placeholder that is never the true one: a run that
    // writes the archive then sets the true one, which makes libzip write the archive
    // anew even when nothing else changed.
    const bool placeholderIsEmpty = !survey.survivingComment.empty();
    survey.patches.push_back({end.at + 20, LittleBytes(placeholderIsEmpty ? 0 : 1, 2)});
    if (!placeholderIsEmpty) survey.patches.push_back({end.at + kEndRecordSize, " "});
    survey.shownSize = end.at + kEndRecordSize + (placeholderIsEmpty ? 0 : 1);
  }
  return survey;
}

namespace {

// The source behind NewSurveyedSource: the file read ahead a piece at a time, the patches
// laid over each piece.
class SurveyedSource {
 public:
  SurveyedSource(std::shared_ptr<ArchiveBytes> file, ZipSurvey survey)
      : file_(std::move(file)), survey_(std::move(survey)) {
    zip_error_init(&error_);
  }
  ~SurveyedSource() { zip_error_fini(&error_); }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<SurveyedSource*>(self)->Handle(data, length, command);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_CLOSE:
        buffer_.reset();
        bufferLength_ = 0;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = survey_.shownSize;
        return sizeof(*st);
      }
      case ZIP_SOURCE_READ:
        return Read(static_cast<char*>(data), length);
      case ZIP_SOURCE_SEEK: {
        zip_int64_t to =
            zip_source_seek_compute_offset(position_, survey_.shownSize, data, length, &error_);
        if (to < 0) return -1;
        position_ = static_cast<std::uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(position_);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t Read(char* data, std::uint64_t length) {
    std::uint64_t copied = 0;
    while (copied < length && position_ < survey_.shownSize) {
      if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
        if (!Fill()) {
          zip_error_set(&error_, ZIP_ER_READ, 0);
          return -1;
        }
      }
      const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
      const auto n = static_cast<std::size_t>(
          std::min<std::uint64_t>(length - copied, bufferLength_ - offset));
      std::memcpy(data + copied, buffer_.get() + offset, n);
      copied += n;
      position_ += n;
    }
    return static_cast<zip_int64_t>(copied);
  }

  bool Fill() {
    constexpr std::size_t kPiece = 256 << 10;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kPiece);
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, survey_.shownSize - position_));
    const std::uint64_t inFile =
        position_ >= survey_.fileSize
            ? 0
            : std::min<std::uint64_t>(length, survey_.fileSize - position_);
    if (inFile > 0 && !file_->ReadAt(position_, buffer_.get(), static_cast<std::size_t>(inFile)))
      return false;
    std::memset(buffer_.get() + inFile, 0, length - static_cast<std::size_t>(inFile));
    survey_.Overlay(position_, buffer_.get(), length);
    bufferStart_ = position_;
    bufferLength_ = length;
    return true;
  }

  std::shared_ptr<ArchiveBytes> file_;
  ZipSurvey survey_;
  zip_error_t error_;
  std::uint64_t position_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
};

}  // namespace

zip_source_t* NewSurveyedSource(std::shared_ptr<ArchiveBytes> file, ZipSurvey survey,
                                zip_error_t* error) {
  auto source = std::make_unique<SurveyedSource>(std::move(file), std::move(survey));
  zip_source_t* made = zip_source_function_create(&SurveyedSource::Callback, source.get(), error);
  if (made != nullptr) static_cast<void>(source.release());  // freed by ZIP_SOURCE_FREE
  return made;
}

}  // namespace bakrun::components
