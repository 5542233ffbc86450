// The connect sequence's query list.
#include "core/commands/connect_queries.h"

#include <cstring>

#include "core/commands/command_sequencer.h"

// Lines 18 to 21 and 114 refresh positions and status through the reply
// parser; 46 and 47 switch spindle and coolant off; the replies to 28, 79 and
// 80 are kept without further use.
const char* const kConnectQueries[kConnectQueryCount] = {
    "@M0\r",    "&ZX\r",    "&ZY\r",    "&ZZ\r",    "&NX\r",    "&NY\r",    "&NZ\r",    "&YX\r",
    "&YY\r",    "&YZ\r",    "&M\r",     "&R\r",     "&S\r",     "&I255\r",  "&I233\r",  "&I228\r",
    "&I227\r",  "&Q244\r",  "@PX\r",    "@PY\r",    "@PZ\r",    "@X\r",     "@V1\r",    "&C36\r",
    "&I234\r",  "&Q248\r",  "&I219\r",  "&C492\r",  "&C493\r",  "&C495\r",  "&C496\r",  "&C497\r",
    "@Q248\r",  "&I221\r",  "&C35\r",   "&C491\r",  "&C490\r",  "&C489\r",  "&I238\r",  "&ZU\r",
    "&NU\r",    "&YU\r",    "@O\r",     "&C30\r",   "&I251\r",  "&I250\r",  "@Q242,0\r", "@Q243,0\r",
    "&I235\r",  "&I236\r",  "&I237\r",  "&C488\r",  "@V4\r",    "&C487\r",  "&I201\r",  "&I202\r",
    "&I203\r",  "&I204\r",  "&I205\r",  "&I206\r",  "&I207\r",  "&I208\r",  "&I209\r",  "&I210\r",
    "&I222\r",  "@I222\r",  "&C486\r",  "&MX\r",    "&MY\r",    "&MZ\r",    "&MU\r",    "&RX\r",
    "&RY\r",    "&RZ\r",    "&RU\r",    "&SX\r",    "&SY\r",    "&SZ\r",    "&SU\r",    "@V8\r",
    "@V9\r",    "&C12\r",   "&C47\r",   "@I181\r",  "@I182\r",  "@I183\r",  "@I184\r",  "@I185\r",
    "@I186\r",  "@I187\r",  "@I188\r",  "@I189\r",  "@I190\r",  "&I181\r",  "&I182\r",  "&I183\r",
    "&I184\r",  "&I185\r",  "&I186\r",  "&I187\r",  "&I188\r",  "&I189\r",  "&I190\r",  "&UX\r",
    "&UY\r",    "&UZ\r",    "&OX\r",    "&OY\r",    "&OZ\r",    "&C23\r",   "&C50\r",   "&I220\r",
    "&C45\r",   "&Q218\r",  "@PU\r",
};

// The results of the appends are not looked at, since 115 lines fit the 149 the list can hold. The
// list is filled in array order, which makes reply k the answer to query k; ConnectReply depends
// on that.
void FillConnectQueries() {
  ClearCommandLines();
  for (const char* query : kConnectQueries) AppendCommandLine(query);
}

// Searches the array for the query and returns the reply slot with the same index. The pointer
// leads into gCommandReplies, so its text changes once another line list stores replies there.
const char* ConnectReply(const char* query) {
  const std::size_t length = std::strlen(query);
  for (int32_t k = 0; k < kConnectQueryCount; ++k) {
    const char* line = kConnectQueries[k];
    // The CR must follow directly, otherwise a short name would match a longer query: "&R" finds
    // "&R" and not "&RX".
    if (std::strncmp(line, query, length) == 0 && line[length] == '\r') return gCommandReplies[k];
  }
  // An unlisted query thus looks like one the controller left without a reply.
  return "";
}
