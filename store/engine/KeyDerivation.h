// The derivation of a notebook's key from its password.
#pragma once

#include <QByteArray>

// PBKDF2 with HMAC-SHA1 (RFC 8018): `size` bytes derived from `secret` and
// `salt` in `rounds` rounds, as the cipher derives a notebook's key.
QByteArray Pbkdf2HmacSha1(const QByteArray& secret, const QByteArray& salt, int rounds, int size);
