// Bytes that unlock a notebook (a passphrase, a derived key, the key's text
// for the engine), kept where a core dump does not reach and wiped when let go.
//
// Unlike QByteArray and QString it is never shared behind its owner's back:
// a copy is made only by Copy(), so every copy is one that is wiped. Its
// bytes live in pages of their own, marked to be left out of a core dump, and
// are cleansed (in a way the compiler may not drop) when it is destroyed, moved
// from, assigned to or grows.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>

class TSecret {
public:
  TSecret() = default;
  // A copy of `bytes`.
  explicit TSecret(QByteArrayView bytes);
  ~TSecret();
  TSecret(TSecret&& other) noexcept;
  TSecret& operator=(TSecret&& other) noexcept;
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;

  TSecret Copy() const { return TSecret(View()); }

  const char* Data() const { return FData; }
  char* Data() { return FData; }
  std::size_t Size() const { return FSize; }
  bool IsEmpty() const { return FSize == 0; }
  QByteArrayView View() const { return {FData, qsizetype(FSize)}; }

  // Adds bytes at the end; the room grows without leaving a copy behind.
  void Append(QByteArrayView bytes);
  void Append(char c) { Append(QByteArrayView(&c, 1)); }
  // Adds `bytes` as lowercase hexadecimal digits.
  void AppendHex(QByteArrayView bytes);
  // Adds the bytes that the hexadecimal digits `hex` stand for; false, adding nothing, when `hex` is anything else.
  bool AppendUnhex(QByteArrayView hex);
  // Room for `size` bytes, written through Data(); the bytes after `size` are wiped.
  void Resize(std::size_t size);
  // Wipes the bytes and lets the room go.
  void Clear();

  bool operator==(const TSecret& other) const;

private:
  // Room for `room` bytes in all; returns the bytes' start.
  char* Reserve(std::size_t room);

  char* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FRoom = 0;
};

// `text` in UTF-8, the bytes a passphrase is derived from; the UTF-8 made on
// the way is wiped.
TSecret Utf8Of(QStringView text);
// The same, and `text` is wiped too. A copy that shares `text`'s characters
// (one a text field keeps) is not reached.
TSecret TakeUtf8(QString& text);
