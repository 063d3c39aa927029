// A fuzz input as a file: every target hands the code under test a path, so each input
// is written to a temporary file of this process and removed again when done with.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavro::fuzz {

// One input as a file of this process, named "/tmp/tavro-fuzz-<pid><suffix>", there for
// the object's lifetime.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size, const std::string& suffix)
      : path_("/tmp/tavro-fuzz-" + std::to_string(::getpid()) + suffix) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  ~InputFile() { std::remove(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tavro::fuzz
