#pragma once
// The display adapter the machine reports.

#include <cstdint>

struct VideoConfig {
    int16_t adapter = 8;      // 1 mono, 2 CGA, 4 EGA, 8 VGA, 16 MCGA, 32 Hercules
    int16_t text_rows = 25;
};

enum : int16_t {
    adapter_mono = 1, adapter_cga = 2, adapter_ega = 4, adapter_vga = 8,
    adapter_mcga = 16, adapter_hercules = 32,
};

// The adapter the machine reports; set from the command line.
void set_display_adapter(int16_t adapter);
void get_video_config(VideoConfig& config);
