/*
 * Borrows argv's own strings, so argv must outlive the object.
 */
#include "common/command_line.h"

utf8_arguments::utf8_arguments(int argc, char** argv) : pointers_(argv, argv + argc) {}
