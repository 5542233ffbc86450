// The program's binding of the software controller library's exports.
#pragma once

void BindLinkedTvLink();
