// libsoxr, loaded the first time a stream needs resampling rather than at every start: a
// module never needs it, and with it comes libgomp, together about 380 KiB of resident
// pages in a process that plays only modules.
#pragma once

#include <soxr.h>

namespace tavro::audio {

// The few entry points the layer calls, by their own types.
struct SoxrLibrary {
  decltype(&::soxr_io_spec) io_spec;
  decltype(&::soxr_quality_spec) quality_spec;
  decltype(&::soxr_runtime_spec) runtime_spec;
  decltype(&::soxr_create) create;
  decltype(&::soxr_process) process;
  decltype(&::soxr_clear) clear;
  decltype(&::soxr_delete) destroy;
};

// The library, loaded on the first call (any thread); null when it cannot be loaded or
// lacks one of the entry points, and then on every later call as well.
const SoxrLibrary* soxrLibrary() noexcept;

}  // namespace tavro::audio
