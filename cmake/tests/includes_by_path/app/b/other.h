// Another folder's header.
#pragma once
