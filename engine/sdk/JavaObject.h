// Objects of the Java side as the bridge stand-in models them: a class name,
// named methods and named fields. Values crossing the bridge are strings,
// numbers, booleans and objects; a missing method or field, or a value of
// another type than asked for, raises JavaException, as the phone's bridge
// does.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

// An exception raised on the Java side and carried across the bridge.
class JavaException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class JavaObject;
using JavaObjectPtr = std::shared_ptr<JavaObject>;
using JavaValue = std::variant<std::monostate, bool, int, long long, float, double, std::string, JavaObjectPtr>;
using JavaArgs = std::vector<JavaValue>;
using JavaMethod = std::function<JavaValue(const JavaArgs&)>;

// The Java type name of a value ("void", "int", "java.lang.String", ...).
std::string JavaTypeName(const JavaValue& value);

// `value` as R (void, bool, int, long long, float, double, std::string,
// JavaObjectPtr); JavaException naming `member` when it is of another type.
template <class R>
R JavaAs(const JavaValue& value, std::string_view member);

// One object on the Java side.
class JavaObject {
public:
  explicit JavaObject(std::string className) : className_(std::move(className)) {}

  const std::string& className() const { return className_; }
  void DefineMethod(std::string name, JavaMethod method) { methods_[std::move(name)] = std::move(method); }
  void SetField(std::string name, JavaValue value) { fields_[std::move(name)] = std::move(value); }

  JavaValue Call(std::string_view method, const JavaArgs& args = {}) const;
  JavaValue GetField(std::string_view field) const;

  template <class R, class... A>
  R Call(std::string_view method, A&&... args) const {
    return JavaAs<R>(Call(method, JavaArgs{JavaValue(std::forward<A>(args))...}), method);
  }
  template <class R>
  R Get(std::string_view field) const {
    return JavaAs<R>(GetField(field), field);
  }

private:
  std::string className_;
  std::map<std::string, JavaMethod, std::less<>> methods_;
  std::map<std::string, JavaValue, std::less<>> fields_;
};

template <class R>
R JavaAs(const JavaValue& value, std::string_view member) {
  if constexpr (std::is_void_v<R>) {
    (void)value;
    (void)member;
  } else {
    if (auto* v = std::get_if<R>(&value)) return *v;
    throw JavaException("java.lang.NoSuchMethodError: " + std::string(member) + " gives " + JavaTypeName(value));
  }
}

}  // namespace engine
