#include "store/sync/SyncFolder.h"

#include "store/engine/Notebook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// The key file: text lines, "notarium-sync-folder VERSION" first, then the
// fields below; a version after ours is not read at all.
const QString kKeyFile = QStringLiteral("notarium-sync.key");
const QByteArray kKeyFileMagic = QByteArrayLiteral("notarium-sync-folder");
constexpr int kKeyFileVersion = 1;
constexpr int kSaltSize = 16;

// A change file or record: the header, authenticated as it stands (all
// numbers big-endian):
//   "NTRMSYNC", version (2 bytes), kind ('C' or 'R'),
//   the device's length (1 byte) and its characters,
//   'C': the sequence (8 bytes); 'R': the name's length (1 byte) and characters,
//   the plain text's length (8 bytes),
// then the nonce (12 bytes), the cipher text (as long as the plain text) and
// GCM's tag (16 bytes).
const QByteArray kFileMagic = QByteArrayLiteral("NTRMSYNC");
constexpr int kFileVersion = 1;
constexpr char kChangeKind = 'C';
constexpr char kRecordKind = 'R';
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kFolderKeySize = 32;

// What the folder key and its verifier are derived for: the same base key
// gives unrelated bytes for each.
const QByteArray kKeyPurpose = QByteArrayLiteral("notarium sync folder key 1");
const QByteArray kVerifierPurpose = QByteArrayLiteral("notarium sync folder verifier 1");

// The temporary files: Syncthing takes a name that starts with ".syncthing."
// and ends with ".tmp" for one of its own passing files and never carries it.
const QString kTempPrefix = QStringLiteral(".syncthing.");
const QString kTempSuffix = QStringLiteral(".tmp");

const QString kChangeSuffix = QStringLiteral(".chg");
const QString kRecordSuffix = QStringLiteral(".rec");

QString NativePath(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void Raise(TSyncFolderFault fault, const QString& message) { throw ESyncFolderError(fault, message); }

// HMAC-SHA256 of `data` under `key`.
TSecret Hmac(QByteArrayView key, QByteArrayView data) {
  TSecret out;
  out.Resize(kFolderKeySize);
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            std::size_t(data.size()), reinterpret_cast<unsigned char*>(out.Data()), &size) ||
      size != kFolderKeySize)
    throw EInvalidOperation(QStringLiteral("The system's cryptography library cannot compute HMAC-SHA256."));
  return out;
}

QByteArray Verifier(const TSecret& folderKey, const QByteArray& salt) {
  const TSecret v = Hmac(folderKey.View(), kVerifierPurpose + salt);
  return v.View().toByteArray();
}

QByteArray RandomBytes(int size) {
  QByteArray bytes(size, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size) != 1)
    throw EInvalidOperation(QStringLiteral("The system's cryptography library gives no random bytes."));
  return bytes;
}

// What the folder's key file says.
struct TKeyFile {
  int version = 0;
  bool passphrase = false;
  int rounds = 0;
  QByteArray salt;
  QByteArray verifier;
};

QByteArray KeyFileText(const TKeyFile& k) {
  return kKeyFileMagic + ' ' + QByteArray::number(kKeyFileVersion) + '\n' +
         (k.passphrase ? QByteArrayLiteral("key passphrase\n") : QByteArrayLiteral("key password\n")) + "rounds " +
         QByteArray::number(k.rounds) + '\n' + "salt " + k.salt.toHex() + '\n' + "verifier " + k.verifier.toHex() +
         '\n';
}

// A whole file's bytes, or the errno of the failure.
struct TFileBytes {
  QByteArray bytes;
  int error = 0;
};

// A file of the folder is read where it lies, never through a link (the sync engine carries links as links).
TFileBytes ReadWhole(const QString& path) {
  TFileBytes out;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.bytes.reserve(qsizetype(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.error = errno;
      break;
    }
    if (n == 0) break;
    out.bytes.append(buffer, qsizetype(n));
  }
  ::close(fd);
  if (out.error) out.bytes.clear();
  return out;
}

// The key file at `path`; raises what keeps the folder from being used with it.
TKeyFile ReadKeyFile(const QString& path, int error, const QByteArray& bytes) {
  if (error)
    Raise(TSyncFolderFault::Unreadable,
          QStringLiteral("The sync folder's key file %1 cannot be read: %2").arg(NativePath(path), SystemError(error)));
  const auto damaged = [&](const char* what) {
    Raise(TSyncFolderFault::Unreadable,
          QStringLiteral("The sync folder's key file %1 is damaged: %2.").arg(NativePath(path), QLatin1String(what)));
  };
  const QList<QByteArray> lines = bytes.split('\n');
  const QList<QByteArray> first = lines.value(0).split(' ');
  if (first.size() != 2 || first[0] != kKeyFileMagic)
    Raise(TSyncFolderFault::Unreadable,
          QStringLiteral("%1 is not the key file of a Notarium sync folder.").arg(NativePath(path)));
  TKeyFile k;
  bool number = false;
  k.version = first[1].toInt(&number);
  if (!number || k.version < 1) damaged("its version is not a version");
  if (k.version > kKeyFileVersion)
    Raise(TSyncFolderFault::NewerVersion,
          QStringLiteral("The sync folder's key file %1 was made by a later version of Notarium (its version %2; "
                         "this one reads %3). Update Notarium to use this folder.")
              .arg(NativePath(path))
              .arg(k.version)
              .arg(kKeyFileVersion));
  bool kind = false;
  for (const QByteArray& line : lines.mid(1)) {
    const qsizetype space = line.indexOf(' ');
    const QByteArray field = line.left(space), value = space < 0 ? QByteArray() : line.mid(space + 1);
    if (field == "key") {
      if (value != "passphrase" && value != "password") damaged("its kind of key is unknown");
      k.passphrase = value == "passphrase";
      kind = true;
    } else if (field == "rounds") {
      k.rounds = value.toInt(&number);
      if (!number || k.rounds < 1) damaged("its rounds are not a number");
    } else if (field == "salt") {
      k.salt = QByteArray::fromHex(value);
    } else if (field == "verifier") {
      k.verifier = QByteArray::fromHex(value);
    }
  }
  if (!kind || k.rounds < 1 || k.salt.size() != kSaltSize || k.verifier.size() != kFolderKeySize)
    damaged("a field is missing or of the wrong length");
  return k;
}

// Raises Missing or NotAFolder when `dir` is no folder; gives its absolute, clean path.
QString CheckedFolder(const QString& dir) {
  QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT)
      Raise(TSyncFolderFault::Missing, QStringLiteral("The sync folder %1 is missing.").arg(NativePath(path)));
    if (error == ENOTDIR)
      Raise(TSyncFolderFault::NotAFolder, QStringLiteral("The sync folder %1 is not a folder.").arg(NativePath(path)));
    Raise(TSyncFolderFault::Unreadable,
          QStringLiteral("The sync folder %1 cannot be read: %2").arg(NativePath(path), SystemError(error)));
  }
  if (!S_ISDIR(st.st_mode))
    Raise(TSyncFolderFault::NotAFolder, QStringLiteral("The sync folder %1 is not a folder.").arg(NativePath(path)));
  return path;
}

// The names in `dir` (without "." and ".."), each with whether it is a folder
// and whether a regular file, links not followed; raises on a folder that
// cannot be read.
struct TEntry {
  QString name;
  bool folder = false;
  bool file = false;
};

QList<TEntry> Entries(const QString& dir) {
  const QByteArray native = QFile::encodeName(dir);
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(native.constData()), &::closedir);
  if (!d) {
    const int error = errno;
    if (error == ENOENT)
      Raise(TSyncFolderFault::Missing, QStringLiteral("The sync folder %1 is missing.").arg(NativePath(dir)));
    if (error == ENOTDIR)
      Raise(TSyncFolderFault::NotAFolder, QStringLiteral("The sync folder %1 is not a folder.").arg(NativePath(dir)));
    Raise(TSyncFolderFault::Unreadable,
          QStringLiteral("The folder %1 cannot be read: %2").arg(NativePath(dir), SystemError(error)));
  }
  QList<TEntry> entries;
  for (;;) {
    errno = 0;
    // A stream of its own, read by this thread alone, which readdir allows.
    const dirent* e = ::readdir(d.get());  // NOLINT(concurrency-mt-unsafe)
    if (!e) {
      if (errno != 0)
        Raise(TSyncFolderFault::Unreadable,
              QStringLiteral("The folder %1 cannot be read: %2").arg(NativePath(dir), SystemError(errno)));
      break;
    }
    const QByteArray raw(e->d_name);
    if (raw == "." || raw == "..") continue;
    TEntry entry{QFile::decodeName(raw)};
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat((native + '/' + raw).constData(), &st) == 0)
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    entry.folder = type == DT_DIR;
    entry.file = type == DT_REG;
    entries << entry;
  }
  return entries;
}

// The sequence a change file's name gives: decimal digits without a leading
// zero, then ".chg"; nullopt for every other name (a temporary file, a sync
// engine's conflict copy, a file of someone else's).
std::optional<quint64> SequenceOf(const QString& name) {
  if (!name.endsWith(kChangeSuffix)) return std::nullopt;
  const QStringView digits = QStringView(name).chopped(kChangeSuffix.size());
  if (digits.isEmpty() || digits.size() > 20 || (digits.size() > 1 && digits.front() == u'0')) return std::nullopt;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  const quint64 sequence = digits.toULongLong(&ok);
  if (!ok) return std::nullopt;
  return sequence;
}

void AppendNumber(QByteArray& out, quint64 value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
}

quint64 NumberAt(const QByteArray& in, qsizetype at, int bytes) {
  quint64 value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

// What a file's header holds besides its lengths: its kind, device, and
// sequence (a change) or name (a record).
struct TFileIdentity {
  char kind = kChangeKind;
  QByteArray device;
  quint64 sequence = 0;
  QByteArray name;
};

QByteArray Header(const TFileIdentity& id, quint64 plainSize) {
  QByteArray header = kFileMagic;
  AppendNumber(header, kFileVersion, 2);
  header.append(id.kind);
  AppendNumber(header, quint64(id.device.size()), 1);
  header.append(id.device);
  if (id.kind == kChangeKind) {
    AppendNumber(header, id.sequence, 8);
  } else {
    AppendNumber(header, quint64(id.name.size()), 1);
    header.append(id.name);
  }
  AppendNumber(header, plainSize, 8);
  return header;
}

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

// Runs GCM over `in` into `out` (of the same size) in pieces an int can count.
bool CipherPieces(EVP_CIPHER_CTX* ctx, bool encrypt, const char* in, char* out, qsizetype size) {
  constexpr qsizetype kPiece = 1 << 26;
  for (qsizetype done = 0; done < size;) {
    const int piece = int(std::min(kPiece, size - done));
    int written = 0;
    const auto* from = reinterpret_cast<const unsigned char*>(in + done);
    auto* to = reinterpret_cast<unsigned char*>(out + done);
    if ((encrypt ? EVP_EncryptUpdate(ctx, to, &written, from, piece)
                 : EVP_DecryptUpdate(ctx, to, &written, from, piece)) != 1 ||
        written != piece)
      return false;
    done += piece;
  }
  return true;
}

QByteArray Seal(const TSecret& key, const TFileIdentity& id, const QByteArray& plain) {
  const QByteArray header = Header(id, quint64(plain.size()));
  const QByteArray nonce = RandomBytes(kNonceSize);
  QByteArray out = header + nonce;
  const qsizetype start = out.size();
  out.resize(start + plain.size() + kTagSize);
  const TCipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int written = 0;
  const bool sealed =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.Data()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &written, reinterpret_cast<const unsigned char*>(header.constData()),
                        int(header.size())) == 1 &&
      CipherPieces(ctx.get(), true, plain.constData(), out.data() + start, plain.size()) &&
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data() + start + plain.size()), &written) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + start + plain.size()) == 1;
  if (!sealed) throw EInvalidOperation(QStringLiteral("The system's cryptography library cannot encrypt."));
  return out;
}

TChangeFileRead Fault(TChangeFileFault fault, const QString& message) {
  TChangeFileRead read;
  read.fault = fault;
  read.message = message;
  return read;
}

// The plain text of `bytes`, a file at `path` that is to be `id`; a fault names the file.
TChangeFileRead Unseal(const TSecret& key, const TFileIdentity& id, const QString& path, const QByteArray& bytes) {
  const QString file = NativePath(path);
  const auto truncated = [&] {
    return Fault(TChangeFileFault::Truncated,
                 QStringLiteral("%1 is cut short (%2 bytes): it is not read.").arg(file).arg(bytes.size()));
  };
  const auto unauthentic = [&](const QString& why) {
    return Fault(TChangeFileFault::Unauthentic, QStringLiteral("%1 is not read: %2.").arg(file, why));
  };
  if (bytes.size() < kFileMagic.size() + 2)
    return kFileMagic.startsWith(bytes.left(kFileMagic.size())) ? truncated()
                                                                : unauthentic(QStringLiteral("it is not a Notarium "
                                                                                             "sync file"));
  if (!bytes.startsWith(kFileMagic)) return unauthentic(QStringLiteral("it is not a Notarium sync file"));
  const auto version = int(NumberAt(bytes, kFileMagic.size(), 2));
  if (version > kFileVersion)
    return Fault(TChangeFileFault::NewerVersion,
                 QStringLiteral("%1 was written by a later version of Notarium (its version %2; this one reads %3): "
                                "it is not read.")
                     .arg(file)
                     .arg(version)
                     .arg(kFileVersion));
  if (version < 1) return unauthentic(QStringLiteral("its version %1 does not exist").arg(version));
  // The header as it must stand for the path, the lengths aside; the file's own must be the same.
  const QByteArray expected = Header(id, 0).chopped(8);
  const qsizetype headerSize = expected.size() + 8;
  if (bytes.size() < headerSize + kNonceSize + kTagSize) {
    if (expected.startsWith(bytes.left(expected.size())) || bytes.startsWith(expected)) return truncated();
  }
  if (!bytes.startsWith(expected)) {
    if (bytes.size() > kFileMagic.size() + 2 && bytes[kFileMagic.size() + 2] != id.kind)
      return unauthentic(QStringLiteral("it is another kind of file"));
    return unauthentic(
        QStringLiteral("it was written as another device's file or under another number (it was "
                       "renamed, or altered)"));
  }
  const quint64 plainSize = NumberAt(bytes, expected.size(), 8);
  const auto rest = quint64(bytes.size() - headerSize - kNonceSize - kTagSize);
  if (bytes.size() < headerSize + kNonceSize + kTagSize || plainSize > rest) return truncated();
  if (plainSize < rest) return unauthentic(QStringLiteral("it has bytes after its end"));
  const QByteArray header = bytes.left(headerSize);
  const char* nonce = bytes.constData() + headerSize;
  const char* cipher = nonce + kNonceSize;
  const auto size = qsizetype(plainSize);
  QByteArray tag = bytes.mid(headerSize + kNonceSize + size, kTagSize);
  QByteArray plain(size, '\0');
  const TCipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int written = 0;
  const bool opened =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.Data()),
                         reinterpret_cast<const unsigned char*>(nonce)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &written, reinterpret_cast<const unsigned char*>(header.constData()),
                        int(header.size())) == 1 &&
      CipherPieces(ctx.get(), false, cipher, plain.data(), size) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data() + size), &written) == 1;
  if (!opened) {
    // What came out before the tag was checked is nobody's text: it goes unread.
    OPENSSL_cleanse(plain.data(), std::size_t(plain.size()));
    return unauthentic(QStringLiteral("it fails authentication (it was altered, or made with another key)"));
  }
  TChangeFileRead read;
  read.plain = std::move(plain);
  return read;
}

// Writes `bytes` into the new file and puts them on the disk; 0 or the errno.
int WriteAndSync(const TNewFile& file, const QByteArray& bytes) {
  if (const int error = FileStepFault(TFileStep::Write)) return error;
  const int fd = ::open(file.Name().constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    done += n;
  }
  if (::close(fd) != 0) return errno;
  if (!SyncToDisk(file.Name(), O_RDONLY)) return errno;
  return 0;
}

QString DeviceFolder(const QString& dir, const QString& device) { return dir + QLatin1Char('/') + device; }

QString ChangePath(const QString& dir, const QString& device, quint64 sequence) {
  return DeviceFolder(dir, device) + QLatin1Char('/') + QString::number(sequence) + kChangeSuffix;
}

QString RecordPath(const QString& dir, const QString& device, const QString& name) {
  return DeviceFolder(dir, device) + QLatin1Char('/') + name + kRecordSuffix;
}

void RequireName(const QString& name, const char* what) {
  if (!TSyncFolder::ValidName(name))
    throw EInvalidOperation(QStringLiteral("\"%1\" cannot be a sync folder's %2 name.").arg(name, QLatin1String(what)));
}

// Makes the device's folder when it is not there yet.
void MakeDeviceFolder(const QString& dir, const QString& device) {
  const QString folder = DeviceFolder(dir, device);
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
    SyncToDisk(QFile::encodeName(dir), O_RDONLY | O_DIRECTORY);
    return;
  }
  const int error = errno;
  if (error == EEXIST) return;
  if (error == ENOENT)
    Raise(TSyncFolderFault::Missing, QStringLiteral("The sync folder %1 is missing.").arg(NativePath(dir)));
  Raise(TSyncFolderFault::Unwritable,
        QStringLiteral("The folder %1 cannot be made: %2").arg(NativePath(folder), SystemError(error)));
}

// Whether the file at `path` was last changed more than `seconds` ago.
bool OlderThan(const QString& path, qint64 seconds) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
         st.st_mtime < QDateTime::currentSecsSinceEpoch() - seconds;
}

// Removes what a run killed while writing left in `folder`: this program's
// temporary files (with the random number TNewFile gives, unlike the sync
// engine's own) of more than an hour ago; a run writing now is not disturbed.
void RemoveLeftovers(const QString& folder) {
  static const QRegularExpression pattern(QStringLiteral("^\\.syncthing\\..+\\.(chg|rec|key)\\.[0-9a-f]{16}\\.tmp$"));
  for (const TEntry& e : Entries(folder)) {
    const QString path = folder + QLatin1Char('/') + e.name;
    if (e.file && pattern.match(e.name).hasMatch() && OlderThan(path, 3600))
      ::unlink(QFile::encodeName(path).constData());
  }
}

QStringList DevicesIn(const QString& dir) {
  QStringList devices;
  for (const TEntry& e : Entries(dir))
    if (e.folder && TSyncFolder::ValidName(e.name)) devices << e.name;
  std::sort(devices.begin(), devices.end());
  return devices;
}

bool Opens(const TSecret& folderKey, const TKeyFile& file) {
  return folderKey.Size() == kFolderKeySize && Verifier(folderKey, file.salt) == file.verifier;
}

// The name of the sync engine's conflict copy of the key file in `folder` that `folderKey` opens: the key lost a
// race with another device's (see the header). Empty when there is none.
QString LostKeyFile(const QString& folder, const TSecret& folderKey) {
  const QString start = QFileInfo(kKeyFile).completeBaseName() + QStringLiteral(".sync-conflict-");
  for (const TEntry& e : Entries(folder)) {
    if (!e.file || !e.name.startsWith(start)) continue;
    const TFileBytes copy = ReadWhole(folder + QLatin1Char('/') + e.name);
    try {
      if (Opens(folderKey, ReadKeyFile(e.name, copy.error, copy.bytes))) return e.name;
    } catch (const ESyncFolderError&) {
      // Not a key file of ours after all.
    }
  }
  return {};
}

// A new file in `folder` under a temporary name the sync engine leaves alone,
// holding `bytes`, on the disk; raises Unwritable naming `target` when it cannot be made.
std::unique_ptr<TNewFile> WrittenTemporary(const QString& folder, const QString& target, const QByteArray& bytes) {
  auto file =
      std::make_unique<TNewFile>(folder, kTempPrefix + QFileInfo(target).fileName() + QLatin1Char('.'), kTempSuffix);
  const auto failed = [&](int error) {
    Raise(TSyncFolderFault::Unwritable,
          QStringLiteral("%1 cannot be written: %2").arg(NativePath(target), SystemError(error)));
  };
  if (!file->Made()) failed(file->Error());
  if (const int error = WriteAndSync(*file, bytes)) failed(error);
  return file;
}

}  // namespace

bool TSyncFolder::ValidName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return pattern.match(name).hasMatch();
}

const QString& TSyncFolder::KeyFileName() { return kKeyFile; }

TSyncFolder TSyncFolder::Join(const QString& dir, const TNotebookKey& key) {
  const QString folder = CheckedFolder(dir);
  const QString path = folder + QLatin1Char('/') + kKeyFile;
  // A key file placed by someone else between our look and our placing is read on the next turn.
  for (int turn = 0; turn < 3; ++turn) {
    TFileBytes existing = ReadWhole(path);
    // An empty key file is no key file but a reservation of its name (on a file system without links): of a run
    // giving its file the name at this moment, which keeps it, or, once older, of one killed while doing so.
    const bool reserved = existing.error == 0 && existing.bytes.isEmpty();
    if (reserved && !OlderThan(path, 60))
      Raise(TSyncFolderFault::Unreadable,
            QStringLiteral("The sync folder's key file %1 is being made by another run; try again.")
                .arg(NativePath(path)));
    if (existing.error != ENOENT && !reserved) {
      const TKeyFile k = ReadKeyFile(path, existing.error, existing.bytes);
      if (k.passphrase != key.OwnPassphrase())
        Raise(TSyncFolderFault::WrongKey,
              k.passphrase ? QStringLiteral("The sync folder %1 belongs to a notebook locked with a passphrase of its "
                                            "own; this notebook has none.")
                                 .arg(NativePath(folder))
                           : QStringLiteral("The sync folder %1 belongs to a notebook without a passphrase of its "
                                            "own; this notebook has one.")
                                 .arg(NativePath(folder)));
      if (k.rounds != key.Rounds())
        Raise(TSyncFolderFault::WrongKey, QStringLiteral("The sync folder %1 was made with a key derived in %2 "
                                                         "rounds, and this notebook's key is derived in %3.")
                                              .arg(NativePath(folder))
                                              .arg(k.rounds)
                                              .arg(key.Rounds()));
      TSecret folderKey = Hmac(key.KeyFor(k.salt).View(), kKeyPurpose);
      if (Verifier(folderKey, k.salt) != k.verifier)
        Raise(TSyncFolderFault::WrongKey,
              QStringLiteral("The sync folder %1 belongs to another notebook: this notebook's %2 does not open it.")
                  .arg(NativePath(folder), key.OwnPassphrase() ? QStringLiteral("passphrase") : QStringLiteral("key")));
      return {folder, std::move(folderKey)};
    }
    // Devices' files without the key file: a sync engine brings files in an order of its own, and may not have
    // brought the key yet. A key made now would be another, and the files there would never be read.
    if (!DevicesIn(folder).isEmpty())
      Raise(TSyncFolderFault::Unreadable,
            QStringLiteral("The sync folder %1 holds devices' files but no key file %2: the sync engine may not have "
                           "brought it yet. Try again once it has; a folder whose key file is lost must be emptied to "
                           "be used again.")
                .arg(NativePath(folder), kKeyFile));
    RemoveLeftovers(folder);
    TKeyFile k;
    k.passphrase = key.OwnPassphrase();
    k.rounds = key.Rounds();
    k.salt = RandomBytes(kSaltSize);
    const TSecret folderKey = Hmac(key.KeyFor(k.salt).View(), kKeyPurpose);
    k.verifier = Verifier(folderKey, k.salt);
    const std::unique_ptr<TNewFile> file = WrittenTemporary(folder, path, KeyFileText(k));
    const int error = !reserved                         ? file->LinkTo(QFile::encodeName(path))
                      : ReadWhole(path).bytes.isEmpty() ? file->Replace(QFile::encodeName(path))
                                                        : EEXIST;
    if (error != 0 && error != EEXIST)
      Raise(
          TSyncFolderFault::Unwritable,
          QStringLiteral("The sync folder's key file %1 cannot be made: %2").arg(NativePath(path), SystemError(error)));
    if (error == 0) SyncToDisk(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
    // Read back either way: what stands under the name is the folder's key, whoever put it there. A passphrase's
    // key has been wiped by now and cannot derive for another salt; the one we made is checked against the file.
    existing = ReadWhole(path);
    if (existing.error == ENOENT || (existing.error == 0 && existing.bytes.isEmpty())) break;
    const TKeyFile placed = ReadKeyFile(path, existing.error, existing.bytes);
    if (placed.salt == k.salt && placed.verifier == k.verifier) return {folder, folderKey.Copy()};
    if (!key.OwnPassphrase()) continue;  // the program's password derives again, for the other's salt
    Raise(TSyncFolderFault::WrongKey,
          QStringLiteral("Another device made the key of the sync folder %1 at the same moment. Join the folder "
                         "again (with the notebook's passphrase).")
              .arg(NativePath(folder)));
  }
  Raise(TSyncFolderFault::Unreadable,
        QStringLiteral("The sync folder's key file %1 is being made by another run; try again.").arg(NativePath(path)));
}

TSyncFolder TSyncFolder::Open(const QString& dir, const TSecret& folderKey) {
  const QString folder = CheckedFolder(dir);
  const QString path = folder + QLatin1Char('/') + kKeyFile;
  const TFileBytes bytes = ReadWhole(path);
  if (bytes.error == ENOENT && !DevicesIn(folder).isEmpty())
    Raise(TSyncFolderFault::Unreadable,
          QStringLiteral("The sync folder %1 holds devices' files but no key file %2: it was lost, or the sync engine "
                         "has not brought it yet.")
              .arg(NativePath(folder), kKeyFile));
  if (bytes.error == ENOENT)
    Raise(TSyncFolderFault::WrongKey,
          QStringLiteral("The sync folder %1 has no key file %2: it is not the folder this notebook was joined to, or "
                         "the file was removed.")
              .arg(NativePath(folder), kKeyFile));
  const TKeyFile k = ReadKeyFile(path, bytes.error, bytes.bytes);
  if (!Opens(folderKey, k)) {
    if (const QString lost = LostKeyFile(folder, folderKey); !lost.isEmpty())
      Raise(TSyncFolderFault::WrongKey,
            QStringLiteral("Another device made the key of the sync folder %1 at the same moment as this one (this "
                           "one's lies in %2). Join the folder again with the notebook's key.")
                .arg(NativePath(folder), lost));
    Raise(TSyncFolderFault::WrongKey,
          QStringLiteral("The sync folder %1 belongs to another notebook: the key this notebook keeps for it does not "
                         "open it.")
              .arg(NativePath(folder)));
  }
  return {folder, folderKey.Copy()};
}

bool TSyncFolder::KeyLostToAnother(const QString& dir, const TSecret& folderKey) {
  return !LostKeyFile(CheckedFolder(dir), folderKey).isEmpty();
}

int TSyncFolder::Reseal(const QString& device, const TSecret& oldKey) {
  RequireName(device, "device");
  const QString folder = DeviceFolder(FDir, device);
  int resealed = 0;
  for (const TEntry& e : Entries(folder)) {
    if (!e.file) continue;
    TFileIdentity id{kChangeKind, device.toLatin1(), 0, {}};
    if (const std::optional<quint64> sequence = SequenceOf(e.name)) {
      id.sequence = *sequence;
    } else if (e.name.endsWith(kRecordSuffix) && ValidName(e.name.chopped(kRecordSuffix.size()))) {
      id.kind = kRecordKind;
      id.name = e.name.chopped(kRecordSuffix.size()).toLatin1();
    } else {
      continue;
    }
    const QString path = folder + QLatin1Char('/') + e.name;
    const TFileBytes bytes = ReadWhole(path);
    if (bytes.error || Unseal(FKey, id, path, bytes.bytes).fault == TChangeFileFault::None) continue;
    const TChangeFileRead old = Unseal(oldKey, id, path, bytes.bytes);
    if (old.fault != TChangeFileFault::None) continue;
    // The same text under the key that won; only this device writes here, so nothing but its own file is replaced.
    const std::unique_ptr<TNewFile> file = WrittenTemporary(folder, path, Seal(FKey, id, old.plain));
    if (const int error = file->Replace(QFile::encodeName(path)))
      Raise(TSyncFolderFault::Unwritable,
            QStringLiteral("%1 cannot be written: %2").arg(NativePath(path), SystemError(error)));
    ++resealed;
  }
  if (resealed) SyncToDisk(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
  return resealed;
}

void TSyncFolder::Publish(const QString& device, quint64 sequence, const QByteArray& plain) {
  RequireName(device, "device");
  const QString target = ChangePath(FDir, device, sequence);
  const QByteArray native = QFile::encodeName(target);
  const auto exists = [&] {
    Raise(TSyncFolderFault::Exists,
          QStringLiteral("The change file %1 already exists: another device writes under this one's id, or the "
                         "notebook was restored from a copy. It is not replaced.")
              .arg(NativePath(target)));
  };
  // An empty file at the path is no change file (none is shorter than its header): it is the reservation that a run
  // killed between reserving the path and moving its file there (on a file system without links) left, and it is
  // replaced. Anything else there stays.
  const auto reservation = [&] {
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  };
  const bool reserved = reservation();
  if (struct stat st{}; !reserved && ::lstat(native.constData(), &st) == 0) exists();
  MakeDeviceFolder(FDir, device);
  RemoveLeftovers(DeviceFolder(FDir, device));
  const QByteArray sealed = Seal(FKey, {kChangeKind, device.toLatin1(), sequence, {}}, plain);
  const std::unique_ptr<TNewFile> file = WrittenTemporary(DeviceFolder(FDir, device), target, sealed);
  if (reserved && !reservation()) exists();
  if (const int error = reserved ? file->Replace(native) : file->LinkTo(native)) {
    if (error == EEXIST) exists();
    Raise(TSyncFolderFault::Unwritable,
          QStringLiteral("%1 cannot be written: %2").arg(NativePath(target), SystemError(error)));
  }
  SyncToDisk(QFile::encodeName(DeviceFolder(FDir, device)), O_RDONLY | O_DIRECTORY);
}

QStringList TSyncFolder::Devices() const { return DevicesIn(FDir); }

QStringList TSyncFolder::ConflictCopies() const {
  static const QString kConflict = QStringLiteral(".sync-conflict-");
  QStringList copies;
  const auto look = [&](const QString& dir) {
    for (const TEntry& e : Entries(dir))
      if (e.file && e.name.contains(kConflict)) copies << dir + QLatin1Char('/') + e.name;
  };
  look(FDir);
  for (const QString& device : Devices()) look(DeviceFolder(FDir, device));
  std::sort(copies.begin(), copies.end());
  return copies;
}

QList<TChangeFileName> TSyncFolder::ChangeFiles() const {
  QList<TChangeFileName> files;
  for (const QString& device : Devices()) {
    QList<TChangeFileName> own;
    for (const TEntry& e : Entries(DeviceFolder(FDir, device)))
      if (const std::optional<quint64> sequence = SequenceOf(e.name); sequence && e.file)
        own.append({device, *sequence, ChangePath(FDir, device, *sequence)});
    std::sort(own.begin(), own.end(),
              [](const TChangeFileName& a, const TChangeFileName& b) { return a.sequence < b.sequence; });
    files << own;
  }
  return files;
}

TChangeFileRead TSyncFolder::Read(const TChangeFileName& file) const {
  if (!ValidName(file.device))
    return Fault(TChangeFileFault::Unreadable,
                 QStringLiteral("\"%1\" is not a device of a sync folder.").arg(file.device));
  const QString path = ChangePath(FDir, file.device, file.sequence);
  const TFileBytes bytes = ReadWhole(path);
  if (bytes.error)
    return Fault(TChangeFileFault::Unreadable,
                 QStringLiteral("%1 cannot be read: %2").arg(NativePath(path), SystemError(bytes.error)));
  return Unseal(FKey, {kChangeKind, file.device.toLatin1(), file.sequence, {}}, path, bytes.bytes);
}

void TSyncFolder::Remove(const TChangeFileName& file) {
  RequireName(file.device, "device");
  const QString path = ChangePath(FDir, file.device, file.sequence);
  if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) return;
  Raise(TSyncFolderFault::Unwritable,
        QStringLiteral("The change file %1 cannot be removed: %2").arg(NativePath(path), SystemError(errno)));
}

void TSyncFolder::PutRecord(const QString& device, const QString& name, const QByteArray& plain) {
  RequireName(device, "device");
  RequireName(name, "record");
  MakeDeviceFolder(FDir, device);
  RemoveLeftovers(DeviceFolder(FDir, device));
  const QString target = RecordPath(FDir, device, name);
  const QByteArray sealed = Seal(FKey, {kRecordKind, device.toLatin1(), 0, name.toLatin1()}, plain);
  const std::unique_ptr<TNewFile> file = WrittenTemporary(DeviceFolder(FDir, device), target, sealed);
  if (const int error = file->Replace(QFile::encodeName(target)))
    Raise(TSyncFolderFault::Unwritable,
          QStringLiteral("%1 cannot be written: %2").arg(NativePath(target), SystemError(error)));
  SyncToDisk(QFile::encodeName(DeviceFolder(FDir, device)), O_RDONLY | O_DIRECTORY);
}

std::optional<TChangeFileRead> TSyncFolder::ReadRecord(const QString& device, const QString& name) const {
  if (!ValidName(device) || !ValidName(name)) return std::nullopt;
  const QString path = RecordPath(FDir, device, name);
  const TFileBytes bytes = ReadWhole(path);
  if (bytes.error == ENOENT) return std::nullopt;
  if (bytes.error)
    return Fault(TChangeFileFault::Unreadable,
                 QStringLiteral("%1 cannot be read: %2").arg(NativePath(path), SystemError(bytes.error)));
  return Unseal(FKey, {kRecordKind, device.toLatin1(), 0, name.toLatin1()}, path, bytes.bytes);
}
