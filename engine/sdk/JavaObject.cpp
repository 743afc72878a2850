// JavaObject: lookups of methods and fields that raise like the phone's bridge.
#include "engine/sdk/JavaObject.h"

namespace engine {

// Gives bridge values their Java type names, which JavaAs puts in its error texts, and looks up an
// object's methods and fields by exact name, raising when a name is absent instead of handing back
// an empty value.
std::string JavaTypeName(const JavaValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "void"; }
    std::string operator()(bool) const { return "boolean"; }
    std::string operator()(int) const { return "int"; }
    std::string operator()(long long) const { return "long"; }
    std::string operator()(float) const { return "float"; }
    std::string operator()(double) const { return "double"; }
    std::string operator()(const std::string&) const { return "java.lang.String"; }
    // An empty pointer still counts as an object value, so it is tested before className() is
    // read.
    std::string operator()(const JavaObjectPtr& o) const { return o ? o->className() : "null"; }
  };
  return std::visit(Visitor{}, value);
}

JavaValue JavaObject::Call(std::string_view method, const JavaArgs& args) const {
  auto it = methods_.find(method);
  if (it == methods_.end())
    throw JavaException("java.lang.NoSuchMethodError: no method " + std::string(method) + " in " + className_);
  return it->second(args);
}

JavaValue JavaObject::GetField(std::string_view field) const {
  auto it = fields_.find(field);
  if (it == fields_.end())
    throw JavaException("java.lang.NoSuchFieldError: no field " + std::string(field) + " in " + className_);
  // Returned as a copy, though a copied object pointer still shares its object.
  return it->second;
}

}  // namespace engine
