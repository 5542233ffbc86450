// The request variables of the position-move and tool-change states.
#include "core/commands/mode_requests.h"

int32_t gPositionMoveRequest = 0;
int32_t gToolChangeRequest = 0;
