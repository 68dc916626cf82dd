// libgsf calls of the injection build (linked with --wrap): NULL, -1, or
// NULL with the GError set, as libgsf fails. gsf_init, the GLib logging set-up
// and g_object_unref cannot fail and are not wrapped.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include "inject/fault_point.h"

extern "C" {

// With --wrap, the linker sends calls of gsf_x to __wrap_gsf_x, and __real_gsf_x names the
// library's own function.
GsfInput* __real_gsf_input_memory_new(const guint8* buffer, gsf_off_t length, gboolean needs_free);
GsfInfile* __real_gsf_infile_msole_new(GsfInput* source, GError** error);
int __real_gsf_infile_num_children(GsfInfile* infile);
const char* __real_gsf_infile_name_by_index(GsfInfile* infile, int index);
GsfInput* __real_gsf_infile_child_by_index(GsfInfile* infile, int index);
gsf_off_t __real_gsf_input_size(GsfInput* input);
const guint8* __real_gsf_input_read(GsfInput* input, size_t bytes, guint8* optional_buffer);

// An injected failure happens before libgsf sees the buffer, so it is not freed, whatever
// needs_free says.
GsfInput* __wrap_gsf_input_memory_new(const guint8* buffer, gsf_off_t length, gboolean needs_free) {
  if (fail_this_call("gsf_input_memory_new")) return nullptr;
  return __real_gsf_input_memory_new(buffer, length, needs_free);
}

GsfInfile* __wrap_gsf_infile_msole_new(GsfInput* source, GError** error) {
  if (fail_this_call("gsf_infile_msole_new")) {
    // Does nothing when the caller passed no place for an error; otherwise the caller owns the new
    // GError and must free it. The domain is one of this build's own, so the error cannot be
    // mistaken for one from libgsf.
    g_set_error_literal(error, g_quark_from_static_string("o2t-inject"), 1, "injected failure");
    return nullptr;
  }
  return __real_gsf_infile_msole_new(source, error);
}

int __wrap_gsf_infile_num_children(GsfInfile* infile) {
  // A negative count cannot be confused with 0, an infile without children.
  if (fail_this_call("gsf_infile_num_children")) return -1;
  return __real_gsf_infile_num_children(infile);
}

const char* __wrap_gsf_infile_name_by_index(GsfInfile* infile, int index) {
  if (fail_this_call("gsf_infile_name_by_index")) return nullptr;
  return __real_gsf_infile_name_by_index(infile, index);
}

GsfInput* __wrap_gsf_infile_child_by_index(GsfInfile* infile, int index) {
  if (fail_this_call("gsf_infile_child_by_index")) return nullptr;
  return __real_gsf_infile_child_by_index(infile, index);
}

gsf_off_t __wrap_gsf_input_size(GsfInput* input) {
  // gsf_off_t is signed; a caller that converts the size to an unsigned type before testing it
  // would see a huge value.
  if (fail_this_call("gsf_input_size")) return -1;
  return __real_gsf_input_size(input);
}

const guint8* __wrap_gsf_input_read(GsfInput* input, size_t bytes, guint8* optional_buffer) {
  // The real read is not made, so the input's position stays where it was and optional_buffer is
  // left unwritten.
  if (fail_this_call("gsf_input_read")) return nullptr;
  return __real_gsf_input_read(input, bytes, optional_buffer);
}

}  // extern "C"
