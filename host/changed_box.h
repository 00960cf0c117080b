#pragma once
// The box around the pixels where two indexed pictures of the same size
// differ, found eight pixels at a time: a host that keeps the picture it
// last showed hands on only what changed since.

#include <cstdint>

#include "host/frame_scaler.h"

namespace tovlak {

// The smallest box holding every pixel where now and was (w x h, one byte
// a pixel, rows w bytes apart) differ; empty (w = h = 0) when none does.
Area changed_box(const uint8_t* now, const uint8_t* was, int w, int h);

}  // namespace tovlak
