// The string forms of BIFF records turned into UTF-8: BIFF8's Unicode
// strings (8-bit or 16-bit characters, optional rich-text runs and
// phonetic data, which are skipped) and BIFF5/7's byte strings in the
// workbook's code page. Where a string sits in a record is left to the
// callers; their messages name the record.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "workbook/xls/biff_continued_reader.h"
#include "workbook/byte_reader.h"
#include "workbook/xls/codepage.h"

// How wide the character count in front of a string is.
enum class biff_count { byte, word };

// A BIFF8 string with its count, option byte and any run or phonetic data
// after the characters; an ASCII message when it runs past its records or
// cannot be UTF-8.
std::expected<std::string, std::string> read_biff8_string(biff_continued_reader& reader,
                                                          biff_count count);

// The same, written into `out` (whatever it held is replaced), so that a
// table of many strings can reuse one buffer.
std::expected<void, std::string> read_biff8_string(biff_continued_reader& reader, biff_count count,
                                                   std::string& out);

// A BIFF5/7 string: a count, then that many bytes in the code page.
std::expected<std::string, std::string> read_byte_string(byte_reader& reader, biff_count count,
                                                         const xls_codepage& codepage);
