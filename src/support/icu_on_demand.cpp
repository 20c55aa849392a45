// The ICU functions kivo calls, defined here under ICU's own names and
// forwarded to libicuuc, which is opened at the first call. Most compiles
// and programs meet only ASCII, which the callers answer without ICU:
// linking libicuuc would make every run load it, its 30 MB data library and
// the shared C++ runtime it needs, and relocate all three before `main`.
// (The WebAssembly runtime has its own stand-ins, runtime/linked/wasm/.)
#include <dlfcn.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <string>

#include "support/fatal.hpp"

namespace {

// ICU's headers rename every function after the library's version
// (u_charType becomes u_charType_72); the name is spelt after that renaming.
#define KIVO_ICU_TEXT(name) #name
#define KIVO_ICU_NAME(name) KIVO_ICU_TEXT(name)

void* icu_library() {
  static void* const library = [] {
    const std::string soname = "libicuuc.so." KIVO_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);
    // Never closed: case maps opened through it may live as long as the process.
    void* opened = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) kivo::support::fatal("Unicode support is unavailable: " + std::string(dlerror()));
    return opened;
  }();
  return library;
}

// The library's definition of `name`, whose type is that of `Fn`. A lookup
// in the library's own scope, which never finds the definitions below.
template <class Fn>
Fn icu_function(Fn, const char* name) {
  void* found = dlsym(icu_library(), name);
  if (found == nullptr) kivo::support::fatal(std::string("Unicode support lacks ") + name);
  return reinterpret_cast<Fn>(found);
}

#define KIVO_ICU_FUNCTION(name) icu_function(&name, KIVO_ICU_NAME(name))

}  // namespace

U_CAPI int8_t U_EXPORT2 u_charType(UChar32 c) {
  static const auto real = KIVO_ICU_FUNCTION(u_charType);
  return real(c);
}

U_CAPI UBool U_EXPORT2 u_hasBinaryProperty(UChar32 c, UProperty which) {
  static const auto real = KIVO_ICU_FUNCTION(u_hasBinaryProperty);
  return real(c, which);
}

U_CAPI UBool U_EXPORT2 u_isUUppercase(UChar32 c) {
  static const auto real = KIVO_ICU_FUNCTION(u_isUUppercase);
  return real(c);
}

U_CAPI UBool U_EXPORT2 u_isUWhiteSpace(UChar32 c) {
  static const auto real = KIVO_ICU_FUNCTION(u_isUWhiteSpace);
  return real(c);
}

U_CAPI UCaseMap* U_EXPORT2 ucasemap_open(const char* locale, uint32_t options, UErrorCode* error) {
  static const auto real = KIVO_ICU_FUNCTION(ucasemap_open);
  return real(locale, options, error);
}

U_CAPI void U_EXPORT2 ucasemap_close(UCaseMap* map) {
  static const auto real = KIVO_ICU_FUNCTION(ucasemap_close);
  real(map);
}

U_CAPI int32_t U_EXPORT2 ucasemap_utf8ToLower(const UCaseMap* map, char* dest, int32_t capacity, const char* src,
                                              int32_t length, UErrorCode* error) {
  static const auto real = KIVO_ICU_FUNCTION(ucasemap_utf8ToLower);
  return real(map, dest, capacity, src, length, error);
}

U_CAPI int32_t U_EXPORT2 ucasemap_utf8ToUpper(const UCaseMap* map, char* dest, int32_t capacity, const char* src,
                                              int32_t length, UErrorCode* error) {
  static const auto real = KIVO_ICU_FUNCTION(ucasemap_utf8ToUpper);
  return real(map, dest, capacity, src, length, error);
}
