// The reset of every unit of the machine modes.
#pragma once

// Every mode back at rest, the modes' windows back to the recording stand-in.
void ResetModesState();
