// Includes its own folder's header by name: allowed.
#pragma once
