// How a workbook that does not decrypt is refused: the decryption's own
// failure (decrypt_error.h) turned into the open failure the readers give,
// the same for an .xls and an .xlsx.
#pragma once

#include "workbook/decrypt/decrypt_error.h"
#include "workbook/workbook.h"

// A password other than the default one is "encrypted", in the words the
// refusal of a password-protected workbook has always used; a scheme we do
// not decrypt, or a crypto library without RC4, is unsupported; the rest
// keep their kind and detail.
workbook_error refusal_of_decryption(const decrypt_error& error);
