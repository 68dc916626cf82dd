// Decryption of a BIFF8 workbook stream that a FILEPASS record marks as
// encrypted with RC4: binary RC4 (encryption version 1.1) and CryptoAPI
// RC4 (versions 2.2, 3.2 and 4.2). Only the built-in default password is
// tried; a workbook encrypted with any other needs_password. XOR
// obfuscation (FILEPASS type 0, and every BIFF5 FILEPASS) is unsupported.
//
// The key stream runs over the whole Workbook stream from its first byte,
// rekeyed at every 1024-byte boundary of the stream (block n of the stream
// has the key of block number n), whether or not a byte is encrypted. What
// stays in the clear:
//   - every record header (type and length);
//   - the bodies of BOF (0x0809), FILEPASS (0x002F), INTERFACEHDR (0x00E1),
//     USREXCL (0x0194), FILELOCK (0x0195), RRDINFO (0x0196) and RRDHEAD
//     (0x0138);
//   - the first 4 bytes of a BOUNDSHEET (0x0085) body, lbPlyPos, the stream
//     offset of the sheet's BOF, so that a reader can find the sheets.
// Everything else from the FILEPASS record on is encrypted, CONTINUE
// records included, in every substream (each sheet's BOF stays clear).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "workbook/decrypt/crypto_primitives.h"
#include "workbook/decrypt/decrypt_error.h"

constexpr std::uint16_t biff_filepass = 0x002F;

class biff_decryptor {
 public:
  enum class scheme { rc4, cryptoapi_rc4 };

  // The decryptor for the body of a FILEPASS record, once the default
  // password has passed its verifier. Fails with needs_password when it
  // does not, unsupported for XOR obfuscation or an unknown version or
  // algorithm, corrupt when the body's lengths disagree, crypto_failed
  // when RC4 cannot be had.
  static decrypt_result<biff_decryptor> from_filepass(std::span<const std::uint8_t> filepass_body);

  biff_decryptor(biff_decryptor&&) noexcept;
  biff_decryptor& operator=(biff_decryptor&&) noexcept;
  ~biff_decryptor();

  scheme kind() const;

  // Decrypts in place `body`, the body of a record of `type` whose 4-byte
  // header starts at `record_offset` in the Workbook stream; the parts
  // that stay clear (above) are left alone. Records may come in any order,
  // but in stream order each costs only its own bytes.
  decrypt_result<void> decrypt_record(std::uint64_t record_offset, std::uint16_t type, std::span<std::uint8_t> body);

  struct state;

 private:
  explicit biff_decryptor(std::unique_ptr<state> implementation);
  std::unique_ptr<state> state_;
};

// Decrypts a whole Workbook stream in place: walks its records from the
// start, and from a FILEPASS record in the globals substream on decrypts
// every record as above. Returns false, touching nothing, when the stream
// has no FILEPASS before the globals' EOF; fails as from_filepass does, or
// with corrupt when a record runs past the end of the stream.
// The FILEPASS record stays where it is: the reader skips it.
decrypt_result<bool> decrypt_workbook_stream(std::span<std::uint8_t> stream);
