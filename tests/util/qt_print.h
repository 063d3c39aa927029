// Readable GoogleTest output for Qt strings and byte arrays.
#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the global
// namespace beside the Qt types.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  *os << '"';
  for (const char c : bytes) {
    // Plain char may be signed, which would make kHex indexes negative; as unsigned, byte 0xC3
    // picks entries 12 and 3.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      *os << "\\n";
    } else if (c == '\r') {
      *os << "\\r";
    } else if (u < 0x20 || u >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      *os << "\\x" << kHex[u >> 4] << kHex[u & 15];
    } else {
      *os << c;
    }
  }
  *os << '"';
}
