/*
 * Both ways out end in a thrown ProgramExit; a break first restores the screen and silences the
 * speaker.
 */
#include "platform/program_exit.h"

#include "host/host.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"

namespace {
bool quitting = false;
}  // namespace

void arm_quit_program() { quitting = false; }

void exit_program(int status) { throw tovlak::ProgramExit{status}; }

void quit_program() {
    // A second break during the shutdown does nothing.
    if (quitting) exit_program(0);
    // Set before the shutdown steps, so a break delivered during them goes straight to the exit.
    quitting = true;
    set_video_mode(video_mode_at_start_up);
    clear_screen(0);
    show_cursor(1);
    speaker_off();
    exit_program(0);
}
