/*
 * Keeps the chosen adapter and reports it with 25 text rows.
 */
#include "platform/video.h"

namespace {
int16_t adapter = adapter_vga;
}  // namespace

void set_display_adapter(int16_t a) { adapter = a; }

void get_video_config(VideoConfig& config) {
    config.adapter = adapter;
    config.text_rows = 25;
}
