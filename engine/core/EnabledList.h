// The lists that world registries keep of their enabled components: an item
// is added once, and removing one keeps the others in order (enable order
// breaks ties when drawing).
#pragma once
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
void AddEnabled(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
void RemoveEnabled(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace engine
