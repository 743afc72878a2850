// One entry of the driving scene's car list: a car id and the name of the
// object template that makes that vehicle.
#pragma once
#include <string>

namespace Kavuri::Pondra {

struct CarTemplate {
  std::string id;        // "1" to "22"
  std::string templateName;
};

}  // namespace Kavuri::Pondra
