// Move-only owner of a glibc iconv descriptor. iconv_t signals failure
// with (iconv_t)-1 rather than null, so unique_ptr's null test cannot be
// used for it.
#pragma once

#include <iconv.h>

class iconv_handle {
 public:
  iconv_handle() = default;
  // Opens a converter from `from` to `to`; test with operator bool.
  iconv_handle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  iconv_handle(iconv_handle&& other) noexcept : cd_(other.release()) {}
  iconv_handle& operator=(iconv_handle&& other) noexcept {
    if (this != &other) {
      close();
      cd_ = other.release();
    }
    return *this;
  }
  iconv_handle(const iconv_handle&) = delete;
  iconv_handle& operator=(const iconv_handle&) = delete;
  ~iconv_handle() { close(); }

  explicit operator bool() const { return cd_ != invalid(); }
  iconv_t get() const { return cd_; }
  iconv_t release() {
    iconv_t cd = cd_;
    cd_ = invalid();
    return cd;
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  void close() {
    if (cd_ != invalid()) iconv_close(cd_);
    cd_ = invalid();
  }

  iconv_t cd_ = invalid();
};
