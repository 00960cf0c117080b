#pragma once
// Readies the machine for a pass of the outer loop, or for a game played
// outside it (a replay, a test, a benchmark): the graphics mode and the
// screen geometry from the adapter, the palette and background, the piece
// weights, the speaker.
void prepare_machine();
