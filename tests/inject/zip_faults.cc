// libzip calls of the injection build (linked with --wrap): each returns
// what libzip returns on failure and sets the error where libzip keeps it
// (the caller's zip_error_t, the archive's or the file's). A failing
// zip_name_locate says "no such member", as libzip does. Calls that free,
// initialise or only read an error back cannot fail and are not wrapped.
#include <zip.h>

#include "inject/fault_point.h"

extern "C" {

zip_source_t* __real_zip_source_buffer_create(const void* data, zip_uint64_t length, int free_data,
                                              zip_error_t* error);
zip_t* __real_zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error);
zip_int64_t __real_zip_get_num_entries(zip_t* archive, zip_flags_t flags);
const char* __real_zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags);
zip_int64_t __real_zip_name_locate(zip_t* archive, const char* name, zip_flags_t flags);
int __real_zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat);
zip_file_t* __real_zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags);
zip_int64_t __real_zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length);

zip_source_t* __wrap_zip_source_buffer_create(const void* data, zip_uint64_t length, int free_data,
                                              zip_error_t* error) {
  if (fail_this_call("zip_source_buffer_create")) {
    zip_error_set(error, ZIP_ER_MEMORY, 0);
    return nullptr;
  }
  return __real_zip_source_buffer_create(data, length, free_data, error);
}

zip_t* __wrap_zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
  if (fail_this_call("zip_open_from_source")) {
    zip_error_set(error, ZIP_ER_MEMORY, 0);
    return nullptr;
  }
  return __real_zip_open_from_source(source, flags, error);
}

zip_int64_t __wrap_zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
  if (fail_this_call("zip_get_num_entries")) return -1;
  return __real_zip_get_num_entries(archive, flags);
}

const char* __wrap_zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  if (fail_this_call("zip_get_name")) {
    zip_error_set(zip_get_error(archive), ZIP_ER_MEMORY, 0);
    return nullptr;
  }
  return __real_zip_get_name(archive, index, flags);
}

zip_int64_t __wrap_zip_name_locate(zip_t* archive, const char* name, zip_flags_t flags) {
  if (fail_this_call("zip_name_locate")) {
    zip_error_set(zip_get_error(archive), ZIP_ER_NOENT, 0);
    return -1;
  }
  return __real_zip_name_locate(archive, name, flags);
}

int __wrap_zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
  if (fail_this_call("zip_stat_index")) {
    zip_error_set(zip_get_error(archive), ZIP_ER_INVAL, 0);
    return -1;
  }
  return __real_zip_stat_index(archive, index, flags, stat);
}

zip_file_t* __wrap_zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  if (fail_this_call("zip_fopen_index")) {
    zip_error_set(zip_get_error(archive), ZIP_ER_MEMORY, 0);
    return nullptr;
  }
  return __real_zip_fopen_index(archive, index, flags);
}

zip_int64_t __wrap_zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
  if (fail_this_call("zip_fread")) {
    zip_error_set(zip_file_get_error(file), ZIP_ER_READ, 0);
    return -1;
  }
  return __real_zip_fread(file, buffer, length);
}

}  // extern "C"
