// Test seams of the playback layer. Tests may replace what the version query and the
// device open report, and mix the channels by hand when no device is open (device 0).
// Nothing else of the layer can be faked.
#pragma once

#include <cstdint>
#include <optional>

#include "audio/layer.h"

namespace tavro::audio::testing {

// Makes BASS_GetVersion report `version` instead of the real word; nullopt restores it.
void SetReportedVersion(std::optional<DWORD> version);

// While true, BASS_Init fails to open any device (as on a machine without sound).
void SetDeviceOpenFails(bool fails);

// Mixes `frames` stereo frames of 16-bit samples into `out` as the output callback
// would, advancing every playing channel. Only valid while the output was opened with
// device 0 (no device); returns false otherwise. With no device there is no decoder
// thread: before each block this call decodes, on the caller's thread, what every
// playing stream needs, so the result does not depend on timing.
bool Mix(std::int16_t* out, int frames);

// Mixes `frames` frames (at most 4096, the device buffer) as one output callback of that
// size does (a mix of at most 2048 frames at a time, whose levels are heard one after the
// other), after decoding what the streams need; false otherwise.
bool MixCallback(std::int16_t* out, int frames);

}  // namespace tavro::audio::testing
