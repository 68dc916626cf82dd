#include "workbook/decryption_refusal.h"

workbook_error refusal_of_decryption(const decrypt_error& error) {
  using kind = workbook_error::kind;
  switch (error.what) {
    case decrypt_error::kind::needs_password: return {kind::encrypted, "the workbook is protected by a password"};
    case decrypt_error::kind::unsupported:
    case decrypt_error::kind::crypto_failed: return {kind::unsupported, error.detail};
    case decrypt_error::kind::corrupt: return {kind::corrupt, error.detail};
    case decrypt_error::kind::too_large: return {kind::too_large, error.detail};
  }
  return {kind::corrupt, error.detail};
}
