/*
 * Serves a link's target path to libzip from memory, as an entry stored without compression.
 * Opening rewinds offset_, each read moves it on, and closing compares it with the target's length
 * to decide whether the entry is reported. The object keeps its own copy of the target and must
 * live until libzip is done with the source.
 */
#include "pkzip/archive/link_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace bakrun::pkzip {

LinkSource::LinkSource(EntryJob job, std::string target, Report& report)
    : job_(std::move(job)), target_(std::move(target)), report_(report) {
  zip_error_init(&error_);
}

LinkSource::~LinkSource() {
  zip_error_fini(&error_);
}

zip_int64_t LinkSource::Callback(void* self, void* data, zip_uint64_t length,
                                 zip_source_cmd_t command) {
  return static_cast<LinkSource*>(self)->Handle(data, length, command);
}

zip_int64_t LinkSource::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
      st->mtime = job_.mtime;
      st->size = target_.size();
      st->comp_method = ZIP_CM_STORE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_OPEN:
      // Starts over at each open, so that the data can be read more than once.
      offset_ = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // offset_ never passes the target's length, so the subtraction cannot wrap. A 10-byte target
      // read with room for 8 gives 8, then 2, then 0, which tells libzip that the data has ended.
      std::size_t n = std::min<std::size_t>(length, target_.size() - offset_);
      std::memcpy(data, target_.data() + offset_, n);
      offset_ += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      // An entry closed before its whole target was read gets no line.
      if (offset_ == target_.size()) {
        report_.EntryDone(job_.replacing, job_.name, true, target_.size(), target_.size());
      }
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the command that made this source owns it
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace bakrun::pkzip
