// The query lines the connect sequence sends after the controller answered,
// and the replies it keeps to them.
#pragma once

#include <cstdint>

inline constexpr int32_t kConnectQueryCount = 115;
// In sending order, each ending in CR.
extern const char* const kConnectQueries[kConnectQueryCount];

// Fills gCommandLines with the query list and the empty line that ends it.
void FillConnectQueries();
// The reply kept for a query of the list, named without its CR ("&C495");
// "" for a query that is not in the list.
const char* ConnectReply(const char* query);
