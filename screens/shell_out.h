#pragma once
// The boss key: hide the game behind the command interpreter.

void shell_out();
