#pragma once
// Texts are bytes everywhere in the program; the window system gets them as UTF-8.

#include <QString>
#include <string>

namespace bakrun::platform {

inline QString ToQString(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace bakrun::platform
