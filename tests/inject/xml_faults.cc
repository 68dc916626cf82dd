// libxml2 calls of the injection build (linked with --wrap). A failing
// xmlParseChunk does what libxml2 does when it cannot take a chunk in (a
// buffer it cannot grow, input its encoder refuses): it halts the parser and
// returns an error code, without calling any error handler. Setting error
// handlers and stopping a parser cannot fail and are not wrapped.
#include <libxml/parser.h>

#include "inject/fault_point.h"

extern "C" {

xmlParserCtxtPtr __real_xmlCreatePushParserCtxt(xmlSAXHandlerPtr sax, void* user_data, const char* chunk, int size,
                                                const char* filename);
int __real_xmlCtxtUseOptions(xmlParserCtxtPtr context, int options);
int __real_xmlParseChunk(xmlParserCtxtPtr context, const char* chunk, int size, int terminate);

xmlParserCtxtPtr __wrap_xmlCreatePushParserCtxt(xmlSAXHandlerPtr sax, void* user_data, const char* chunk, int size,
                                                const char* filename) {
  if (fail_this_call("xmlCreatePushParserCtxt")) return nullptr;
  return __real_xmlCreatePushParserCtxt(sax, user_data, chunk, size, filename);
}

// libxml2 answers with the options it could not set.
int __wrap_xmlCtxtUseOptions(xmlParserCtxtPtr context, int options) {
  if (fail_this_call("xmlCtxtUseOptions")) return options;
  return __real_xmlCtxtUseOptions(context, options);
}

int __wrap_xmlParseChunk(xmlParserCtxtPtr context, const char* chunk, int size, int terminate) {
  if (fail_this_call("xmlParseChunk")) {
    xmlStopParser(context);
    return XML_ERR_NO_MEMORY;
  }
  return __real_xmlParseChunk(context, chunk, size, terminate);
}

}  // extern "C"
