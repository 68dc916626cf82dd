// glibc iconv calls of the injection build (linked with --wrap). A failing
// iconv reports EBADF, a converter that is broken, not EILSEQ: EILSEQ is
// how the tool learns that GBK has no form for a character, which it shows
// as "?" by design. iconv_close cannot fail usefully and is not wrapped.
#include <iconv.h>

#include <cerrno>

#include "inject/fault_point.h"

extern "C" {

iconv_t __real_iconv_open(const char* to, const char* from);
std::size_t __real_iconv(iconv_t converter, char** in, std::size_t* in_left, char** out, std::size_t* out_left);

iconv_t __wrap_iconv_open(const char* to, const char* from) {
  if (fail_this_call("iconv_open")) {
    errno = ENOMEM;
    return reinterpret_cast<iconv_t>(-1);
  }
  return __real_iconv_open(to, from);
}

std::size_t __wrap_iconv(iconv_t converter, char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
  if (fail_this_call("iconv")) {
    errno = EBADF;
    return static_cast<std::size_t>(-1);
  }
  return __real_iconv(converter, in, in_left, out, out_left);
}

}  // extern "C"
