// TODO(audio): replaced by the engine.
#include "audio/bass.h"
#include "audio/testing.h"

extern "C" {
DWORD BASS_GetVersion(void) { return AUDIO_VERSION_WORD; }
// From here to BASS_Free the calls report success and keep no state, so their order and repetition
// do not matter.
BOOL BASS_Init(int, DWORD, DWORD, void*) { return 1; }
BOOL BASS_Start(void) { return 1; }
BOOL BASS_Stop(void) { return 1; }
BOOL BASS_Pause(void) { return 1; }
BOOL BASS_Free(void) { return 1; }
int BASS_ErrorGetCode(void) { return 0; }
// Both loaders return a zero handle, which callers test as failure before they play anything.
HMUSIC BASS_MusicLoad(BOOL, const void*, DWORD, DWORD, DWORD) { return 0; }
HSTREAM BASS_StreamCreateFile(BOOL, const void*, DWORD, DWORD, DWORD) { return 0; }
const char* BASS_MusicGetName(HMUSIC) { return nullptr; }
// DWORD(-1) wraps to 0xFFFFFFFF, which keeps this result distinct from a length of zero.
DWORD BASS_MusicGetLength(HMUSIC, BOOL) { return DWORD(-1); }
DWORD BASS_StreamGetLength(HSTREAM) { return DWORD(-1); }
BOOL BASS_MusicFree(HMUSIC) { return 0; }
BOOL BASS_StreamFree(HSTREAM) { return 0; }
BOOL BASS_MusicPlayEx(HMUSIC, DWORD, int, BOOL) { return 0; }
BOOL BASS_StreamPlay(HSTREAM, BOOL, DWORD) { return 0; }
DWORD BASS_ChannelIsActive(DWORD) { return 0; }
// The output pointers are not written, so check the zero result before reading them.
BOOL BASS_ChannelGetAttributes(DWORD, DWORD*, DWORD*, int*) { return 0; }
BOOL BASS_ChannelSetAttributes(DWORD, int, int, int) { return 0; }
DWORD BASS_ChannelGetLevel(DWORD) { return DWORD(-1); }
DWORD BASS_ChannelGetPosition(DWORD) { return DWORD(-1); }
BOOL BASS_ChannelSetPosition(DWORD, DWORD) { return 0; }
}
namespace tavro::audio::testing {
void SetReportedVersion(std::optional<DWORD>) {}
void SetDeviceOpenFails(bool) {}
// Leaves the buffer untouched: on false its samples are whatever the caller put there.
bool Mix(std::int16_t*, int) { return false; }
}  // namespace tavro::audio::testing
