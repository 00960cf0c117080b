// Placeholder until the attract cycle lands: shows the frame and waits.
#include "screens/title_sequence.h"

#include "platform/keyboard.h"
#include "screens/status_bar.h"

int16_t run_title_sequence() {
    draw_status_frame();
    show_status();
    return read_key();
}
