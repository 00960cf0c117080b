#pragma once
// The PC speaker's square wave through SDL audio. Without an audio device the
// game runs silent, after one line on stderr.

#include <SDL.h>

#include <memory>

#include "host/tone_timeline.h"

namespace tovlak {

class SdlSpeaker {
public:
    SdlSpeaker() = default;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;
    ~SdlSpeaker();

    // volume 0 to 100; 0 opens no device at all.
    void open(int volume);
    // Stamped with the clock now, and heard from the sample of this moment.
    void set_tone(double hz);
    void close();

private:
    static void callback(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<ToneTimeline> timeline_;
    double hz_ = 0.0;  // the tone the ports ask for, on the game's thread
};

}  // namespace tovlak
