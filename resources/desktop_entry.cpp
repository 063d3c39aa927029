// Build step: writes the desktop entry's template, or the AppStream metainfo, with the MIME
// types of the formats the player offers (util/formats.h), so the entry, the metainfo, the
// open dialog and the browser read one list: @MIME_TYPES@ becomes the entry's list,
// @MEDIA_TYPES@ one <mediatype> line each. The program's path (@EXEC@) is filled in by the
// install, which knows the prefix.
//   tavro_desktop_entry TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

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
  const std::string listHolder = "@MIME_TYPES@";
  const std::string linesHolder = "@MEDIA_TYPES@";
  std::string list;
  std::string lines;
  for (const QString& type : tavro::util::playableMimeTypes() + tavro::util::playlistMimeTypes()) {
    list += type.toStdString() + ';';
    lines += "    <mediatype>" + type.toStdString() + "</mediatype>\n";
  }
  if (!lines.empty()) lines.pop_back();  // the template's line ends the last one
  bool filled = false;
  for (const auto& [holder, types] : {std::pair{listHolder, list}, std::pair{linesHolder, lines}}) {
    const auto at = entry.find(holder);
    if (at == std::string::npos) continue;
    entry.replace(at, holder.size(), types);
    filled = true;
  }
  if (!filled) {
    std::fprintf(stderr, "%s: %s has neither %s nor %s\n", argv[0], argv[1], listHolder.c_str(),
                 linesHolder.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << entry;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
