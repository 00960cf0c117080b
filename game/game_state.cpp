/*
 * Defines the shared game record, whose member initializers zero it before main runs.
 */
#include "game/game_state.h"

GameState game;
