// The dynamic type of an object as the source names it, such as
// "tindrel::QuorletRenderer", for tests that check which class a table or a
// factory hands out.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace tindrel::testing {

template <class T>
std::string typeName(const T& object) {
    const char* const mangled = typeid(object).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const std::string result = status == 0 ? name : mangled;
    std::free(name);
    return result;
}

}  // namespace tindrel::testing
