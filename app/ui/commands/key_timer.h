// The key timer KeyTimerW (every 50 ms): the controller keypad's codes turned
// into the main window's actions. While a machine mode or a job runs, that
// state reads the keypad itself; while a question is open a code answers it;
// in idle or with a job loaded one code per call starts jogging, homing, the
// collet or the job.
#pragma once

void KeyTimerTimer();
