// Helpers for the managers' lists of non-owning links.
#pragma once

#include <bvc/list.h>
#include <bvc/vector.h>

#include <iterator>

namespace vemrel {

// Erases every link to the object.
template <class T>
void eraseLinks(BVC::_List<BVC::_Link<T>>& links, const T* object) {
  for (auto link = links.begin(); link != links.end();) {
    link = link->get() == object ? links.erase(link) : std::next(link);
  }
}

}  // namespace vemrel
