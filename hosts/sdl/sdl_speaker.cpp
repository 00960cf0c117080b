#include "hosts/sdl/sdl_speaker.h"

#include <dlfcn.h>

#include <cstdio>
#include <ctime>

namespace tovlak {

namespace {
// Full volume is a moderate level, well below clipping.
constexpr double full_volume_amplitude = 0.3;

// libasound prints its own complaints on stderr when there is no sound card;
// SDL's one-line reason is enough. SDL loads the same library later.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
// The clock both threads stamp and read: the system's monotonic clock.
int64_t clock_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void silence_alsa_errors() {
    void* lib = dlopen("libasound.so.2", RTLD_LAZY);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&quiet_alsa);
}
}  // namespace

SdlSpeaker::~SdlSpeaker() { close(); }

void SdlSpeaker::open(int volume) {
    if (volume <= 0) return;
    const double amplitude = full_volume_amplitude * volume / 100.0;
    silence_alsa_errors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "tovlak: no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlSpeaker::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        std::fprintf(stderr, "tovlak: no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    timeline_ = std::make_unique<ToneTimeline>(have.freq, have.samples, amplitude);
    if (hz_ > 0) timeline_->set_tone(clock_us(), hz_);
    SDL_PauseAudioDevice(device_, 0);
}

void SdlSpeaker::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::set_tone(double hz) {
    hz_ = hz;
    if (timeline_) timeline_->set_tone(clock_us(), hz);
}

void SdlSpeaker::callback(void* self, Uint8* stream, int bytes) {
    auto* s = static_cast<SdlSpeaker*>(self);
    s->timeline_->render(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float), clock_us());
}

}  // namespace tovlak
