// Build step: writes the desktop entry's template with the MIME types of the formats the
// player offers (util/formats.h), so the entry, the open dialog and the browser read one
// list. The program's path (@EXEC@) is filled in by the install, which knows the prefix.
//   tavro_desktop_entry TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "util/formats.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::string entry = text.str();
  const std::string placeholder = "@MIME_TYPES@";
  const auto at = entry.find(placeholder);
  if (at == std::string::npos) {
    std::fprintf(stderr, "%s: %s has no %s\n", argv[0], argv[1], placeholder.c_str());
    return 1;
  }
  std::string types;
  for (const QString& type : tavro::util::playableMimeTypes()) types += type.toStdString() + ';';
  entry.replace(at, placeholder.size(), types);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << entry;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
