// Where a converted job lies on the machine: the limit check before a job
// starts, and the centring and scaling of the job on the machine table.
#pragma once

#include <cstdint>

// The first limit the job exceeds, tested in this order: 3 the lifted Z
// (UZ - TLIFT) below the table's or the working area's lower Z limit, 6 the
// pen-up Z below it, 2 X/Y outside the working area, 1 X/Y outside the machine
// table, 5 Z outside the working area, 4 Z outside the table; 0 within all.
int32_t CheckJobLimits();

// 1 centres the job on the table (the zero point by NP), 2 scales it to fill
// 90 % of the table, 3 100 %. Returns 0 when done; 1, changing nothing, when
// the table is not defined, there is no job to fit, the job has no width or
// height, or for any other command.
int32_t FitJobToTable(int32_t command);
