#pragma once
// The PC speaker's square wave through SDL audio. Without an audio device the
// game runs silent, after one line on stderr.

#include <SDL.h>

#include <atomic>
#include <memory>

#include "host/square_wave.h"

namespace tovlak {

class SdlSpeaker {
public:
    SdlSpeaker() = default;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;
    ~SdlSpeaker();

    // volume 0 to 100; 0 opens no device at all.
    void open(int volume);
    void set_tone(double hz) { hz_.store(hz); }
    void close();

private:
    static void callback(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<SquareWave> wave_;
    std::atomic<double> hz_{0.0};
    double amplitude_ = 0.0;
};

}  // namespace tovlak
