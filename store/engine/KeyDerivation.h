// The derivation of a notebook's key from its password.
#pragma once

#include "store/engine/Secret.h"

#include <QByteArrayView>

// PBKDF2 with HMAC-SHA1 (RFC 8018): `size` bytes derived from `secret` and
// `salt` in `rounds` rounds, as the cipher derives a notebook's key. Nothing
// of the secret or of the hash states it takes is left on the stack.
TSecret Pbkdf2HmacSha1(QByteArrayView secret, QByteArrayView salt, int rounds, int size);
