// Loading libsoxr by its shared object's name, once per process.
#include "audio/soxr_library.h"

#include <dlfcn.h>

namespace tavro::audio {
namespace {

// The shared object libsoxr's development package links against.
constexpr char kSoname[] = "libsoxr.so.0";

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const SoxrLibrary* load() noexcept {
  // Never unloaded: resamplers may live until the process ends.
  void* library = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static SoxrLibrary soxr;
  const bool complete =
      resolve(library, "soxr_io_spec", soxr.io_spec) &&
      resolve(library, "soxr_quality_spec", soxr.quality_spec) &&
      resolve(library, "soxr_runtime_spec", soxr.runtime_spec) &&
      resolve(library, "soxr_create", soxr.create) && resolve(library, "soxr_process", soxr.process) &&
      resolve(library, "soxr_clear", soxr.clear) && resolve(library, "soxr_delete", soxr.destroy);
  return complete ? &soxr : nullptr;
}

}  // namespace

const SoxrLibrary* soxrLibrary() noexcept {
  static const SoxrLibrary* const library = load();
  return library;
}

}  // namespace tavro::audio
