// A source that breaks the rule twice: another folder's header by its bare
// name, and by a path that climbs out of its own folder.
#include "own.h"
#include "other.h"
#include "../b/other.h"
