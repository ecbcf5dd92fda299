// The entry of the sound module (libtervalix_sound.so), which the platform
// opens on demand: see query_sound.cpp.
#pragma once

// The name the platform looks the entry up by.
#define TERVALIX_PLAY_SOUND_ENTRY "tervalix_play_sound_file"

// Starts playing the sound file at path (UTF-8) in the background; false,
// with nothing started, when there is no audio output.
extern "C" bool tervalix_play_sound_file(const char* path);
