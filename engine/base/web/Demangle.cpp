// The page has no use for C++'s demangler: the only caller is the runtime's
// report of an uncaught exception, which then names the type as the
// compiler spelled it. Defining it here keeps the C++ runtime's own (some
// 45 KB of code) out of what a phone downloads and compiles. Browser build
// only.
#include <cstddef>

extern "C" char* __cxa_demangle(const char* /*mangled*/, char* /*buffer*/, std::size_t* /*length*/, int* status) {
  if (status) *status = -2;  // "not a valid name under the C++ ABI mangling rules"
  return nullptr;
}
