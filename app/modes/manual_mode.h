// The manual mode as the dispatcher and the key timer reach it: its step runs
// jogging's sub-steps (modes/manual) and the point moves' (modes/points) in one
// sub-step machine; its keypad handler turns the controller's keys into jogs,
// stops, step sizes and point actions.
#pragma once

// The step of psManual.
void ManualStep();
// Key timer, every 50 ms while psManual is current: at most one key a call.
void ManualKeys();
