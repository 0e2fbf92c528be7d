#include "store/engine/Sqlite.h"

#include "store/engine/CipherFormat.h"
#include "store/engine/JetSql.h"
#include "store/engine/KeyDerivation.h"
#include "store/engine/NotebookFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlite3.h>

#include <atomic>

namespace {

using namespace NotebookCipher;

constexpr int kBusyTimeoutMs = 5000;
constexpr int kCacheKiB = 32 * 1024;
const char kPlainHeader[] = "SQLite format 3";

// Whether the engine's failure to read the file means a wrong password: an
// encrypted notebook is whole pages of what looks like random bytes (a
// first page of text or of a plain database does not).
bool LooksEncrypted(const QString& path) {
  const TNotebookFile f(path);
  if (!f.IsOpen()) return false;
  const qint64 size = f.Size();
  const QByteArray page = f.Read(0, kPageSize);
  if (size < kPageSize || size % 512 != 0 || page.startsWith(kPlainHeader)) return false;
  bool seen[256] = {};
  int distinct = 0;
  for (char c : page)
    if (!seen[static_cast<unsigned char>(c)]) {
      seen[static_cast<unsigned char>(c)] = true;
      ++distinct;
    }
  // 1024 random bytes hold about 250 distinct values; text holds under 100.
  return distinct >= 200;
}

// Whether the password's key opens a page of the file other than the first: then a first page that does not open is
// damaged, not locked with another password. The key's derivation takes its salt from the first 16 bytes of the
// file, so damage there cannot be told from another password. A page's HMAC covers its encrypted bytes, its IV and
// its number (little-endian).
bool PasswordOpensLaterPages(const QString& path, const TNotebookKey& password) {
  constexpr int kPagesTried = 4;
  const TNotebookFile f(path);
  if (!f.IsOpen()) return false;
  const QByteArray bytes = f.Read(0, qint64(kPageSize) * (kPagesTried + 1));
  if (bytes.size() < 2 * qsizetype(kPageSize)) return false;
  const QByteArray salt = bytes.left(kSaltSize);
  const TSecret key = password.KeyFor(salt);
  QByteArray hmacSalt = salt;
  for (char& b : hmacSalt) b = static_cast<char>(b ^ kHmacSaltMask);
  const TSecret hmacKey = Pbkdf2HmacSha1(key.View(), hmacSalt, kHmacKeyRounds, kKeySize);
  for (int page = 2; page <= kPagesTried + 1 && qsizetype(page) * kPageSize <= bytes.size(); ++page) {
    QByteArray signedBytes = bytes.mid(qsizetype(page - 1) * kPageSize, kPageSize - kReserve + kIvSize);
    for (int shift = 0; shift < 32; shift += 8) signedBytes += char((page >> shift) & 0xFF);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (!HMAC(EVP_sha1(), hmacKey.Data(), kKeySize, reinterpret_cast<const unsigned char*>(signedBytes.constData()),
              std::size_t(signedBytes.size()), mac, &macSize))
      return false;
    const QByteArray stored = bytes.mid((page - 1) * kPageSize + kPageSize - kReserve + kIvSize, kHmacSize);
    if (macSize == kHmacSize && stored == QByteArray(reinterpret_cast<const char*>(mac), kHmacSize)) return true;
  }
  return false;
}

// The key for the engine: a notebook that is there gets the key its
// password derives to with the file's salt, given raw, so that the engine
// need not derive it again (its derivation takes twice as long as ours); a
// new file, or one too short to hold a page, gets what TNotebookKey gives a
// new file (the program's password itself, a passphrase's key with its salt).
TSecret KeyText(const QString& path, const TNotebookKey& password, TSqlDatabase::OpenMode mode) {
  if (mode == TSqlDatabase::OpenMode::Create) return password.KeyText({});
  const TNotebookFile f(path);
  if (!f.IsOpen() || f.Size() < kPageSize) return password.KeyText({});
  const QByteArray salt = f.Read(0, kSaltSize);
  if (salt.size() != kSaltSize) return password.KeyText({});
  return password.KeyText(salt);
}

// UTF-8 for the engine. Qt writes a lone UTF-16 surrogate as "?", which a search would then find as that character;
// the engine gets U+FFFD instead, the character that stands for one that cannot be written.
QByteArray EngineText(const QString& text) {
  QString checked;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (!c.isSurrogate()) continue;
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (checked.isNull()) checked = text;
    checked[i] = QChar(QChar::ReplacementCharacter);
  }
  return (checked.isNull() ? text : checked).toUtf8();
}

}  // namespace

QString QuoteSqlText(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

TSqlDatabase::TSqlDatabase(const QString& path, const TNotebookKey& password, OpenMode mode)
    : FPath(QFileInfo(path).absoluteFilePath()) {
  const QFileInfo info(FPath);
  if (mode != OpenMode::Create && !info.exists())
    throw EDatabaseError(
        info.isSymLink()
            ? QStringLiteral("The notebook %1 is a link to %2, which does not exist.").arg(FPath, LinkEnd(FPath))
            : QStringLiteral("The notebook %1 does not exist.").arg(FPath),
        SQLITE_CANTOPEN, TDbFailure::Missing);
  if (mode != OpenMode::Create && !info.isFile())
    throw EDatabaseError(QStringLiteral("%1 is not a notebook: it is not a file.").arg(FPath), 0,
                         TDbFailure::NotANotebook);
  // A program that stopped in the middle of a change leaves its journal beside the notebook: the change is undone
  // by the first connection that may write, before anyone reads. A reader alone cannot, so the notebook is opened
  // to write once for that, where it may be; where not, the user is told what to do.
  if (mode == OpenMode::ReadOnly && QFileInfo(FPath + QStringLiteral("-journal")).size() > 0) {
    const QFileInfo folder(info.absolutePath());
    if (!info.isWritable() || !folder.isWritable())
      throw EDatabaseError(QStringLiteral("The notebook %1 was left in the middle of a change by a program that "
                                          "stopped (its journal %1-journal lies beside it) and cannot be written here "
                                          "to finish undoing it. Open it once with Notarium or notarium-db check where "
                                          "the notebook and its folder can be written.")
                               .arg(FPath),
                           SQLITE_READONLY, TDbFailure::ReadOnly);
    const TSqlDatabase recover(FPath, password, OpenMode::MustExist);
  }
  // The engine finds a notebook's log by the notebook's path: while a connection here writes through the log of a
  // file that another file has since replaced, a connection to the new file would take that log for its own.
  if (LogOfAnotherFileAt(FPath))
    throw EDatabaseError(QStringLiteral("The notebook %1 was deleted or replaced while it was open here; it cannot be "
                                        "opened again until the notebook open before is closed.")
                             .arg(FPath),
                         SQLITE_CANTOPEN, TDbFailure::Gone);
  const int access = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                     : mode == OpenMode::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READWRITE;
  // One thread uses a connection at a time: the engine's own locking of every
  // call would only cost time.
  const int flags = access | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(QFile::encodeName(FPath).constData(), &FDb, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString why = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("out of memory");
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EDatabaseError(QStringLiteral("The notebook %1 cannot be opened: %2").arg(FPath, why), rc);
  }
  FOpenFile = std::make_unique<TNotebookConnectionMark>(FPath);
  // A connection that fails any step of being set up is closed again.
  auto closeOnFailure = qScopeGuard([this] {
    sqlite3_close(FDb);
    FDb = nullptr;
  });
  // Given through the call rather than as the text of a key pragma, which the engine would keep copies of (the
  // statement's text, the parser's tokens) in memory it frees without wiping. The engine wipes its own copy of the
  // key when the connection closes. No password at all leaves the file unencrypted, as an empty key pragma would.
  if (const TSecret key = KeyText(FPath, password, mode); !key.IsEmpty())
    Check(sqlite3_key_v2(FDb, "main", key.Data(), int(key.Size())));
  if (UseNotebookCipherFormat(FDb) != SQLITE_OK)
    throw EDatabaseError(QStringLiteral("This build of Notarium has an engine that cannot read notebooks (SQLCipher "
                                        "\"%1\"; it needs version 3 or later).")
                             .arg(QString::fromStdString(CipherVersion(FDb))));
  SetBusyTimeout(kBusyTimeoutMs);
  // The key is only tried by the first read.
  const int probe = sqlite3_exec(FDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (probe == SQLITE_NOTADB) {
    if (LooksEncrypted(FPath)) {
      if (PasswordOpensLaterPages(FPath, password))
        throw EDatabaseError(
            QStringLiteral("The notebook %1 is damaged: its first page does not read back.").arg(FPath), SQLITE_NOTADB,
            TDbFailure::Damaged);
      throw EDatabaseError(QStringLiteral("The notebook %1 is locked with another password.").arg(FPath), SQLITE_NOTADB,
                           TDbFailure::OtherKey);
    }
    throw EDatabaseError(QStringLiteral("%1 is not a notebook.").arg(FPath), SQLITE_NOTADB, TDbFailure::NotANotebook);
  }
  if (probe == SQLITE_CORRUPT)
    throw EDatabaseError(QStringLiteral("The notebook %1 is damaged: its list of tables does not read back (%2).")
                             .arg(FPath, ErrorText()),
                         SQLITE_CORRUPT, TDbFailure::Damaged);
  Check(probe);
  Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
  // Every page read is decrypted, which costs more than reading it. The
  // lists of a large category come from a few MB of index, which the
  // engine's default cache of 2 MB cannot keep: with room for 32 MB of
  // decrypted pages, a list is read again without decrypting.
  Exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));
  Check(RegisterJetDialect(FDb));
  closeOnFailure.dismiss();
}

TSqlDatabase::~TSqlDatabase() {
  if (!FDb) return;
  // The notebook goes back to its rollback journal when no connection of the process needs the log any more, where
  // no other program has it open (which would keep the log): at rest it is one file, as it always was, which opens
  // from a read-only folder too (the engine cannot open a notebook in log mode there).
  if (FWriteAheadLog && FOpenFile && FOpenFile->Alone()) {
    sqlite3_busy_timeout(FDb, 0);
    sqlite3_exec(FDb, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  }
  sqlite3_close_v2(FDb);
}

namespace {
std::atomic<bool> gKeepRollbackJournals{false};
}

void KeepRollbackJournals(bool keep) { gKeepRollbackJournals = keep; }

bool TSqlDatabase::UseWriteAheadLog() {
  // The log's index is memory the processes share, which processes of different machines cannot: a notebook in a
  // network folder keeps its rollback journal.
  if (FWriteAheadLog || gKeepRollbackJournals || OnNetworkDisk(FPath)) return FWriteAheadLog;
  try {
    TSqlStatement mode = Prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
    FWriteAheadLog = mode.Step() && mode.Column(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
  } catch (const EDatabaseError&) {
    // A notebook that may not be written, or that another program keeps in the middle of a change, goes on with
    // the journal it has.
    return false;
  }
  if (!FWriteAheadLog) return false;
  // The log and its index are opened by the first read, and made after the notebook's own mode of access: while the
  // notebook is surely there.
  Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  FOpenFile->SetLogAt(FPath);
  // With its rollback journal the engine refuses to write into a file that was deleted, or whose path another file
  // has taken, since it was opened; through the log it would write on, into a file no one will see again. The same
  // refusal, at every commit.
  sqlite3_commit_hook(
      FDb,
      [](void* self) -> int {
        auto& db = *static_cast<TSqlDatabase*>(self);
        int moved = 0;
        db.FFileMoved = sqlite3_file_control(db.FDb, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
        return db.FFileMoved ? 1 : 0;
      },
      this);
  // Every commit goes on into the file at once, and the log is emptied, unless a reader still reads an older moment
  // of the notebook (a backup): then as much goes on as that reader allows, and the rest with the next commit after
  // it. No save waits for that. The file itself stays whole, for anyone who copies it; and an empty log is all that
  // lies beside it between saves, so that nothing of this file's log can ever be taken for another file's.
  sqlite3_wal_hook(
      FDb,
      [](void* self, sqlite3* db, const char*, int) -> int {
        sqlite3_busy_timeout(db, 0);
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_busy_timeout(db, static_cast<TSqlDatabase*>(self)->FBusyMs);
        return SQLITE_OK;
      },
      this);
  return true;
}

bool TSqlDatabase::EmptyLog() {
  return sqlite3_wal_checkpoint_v2(FDb, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

void TSqlDatabase::SetBusyTimeout(int ms) {
  sqlite3_busy_timeout(FDb, ms);
  FBusyMs = ms;
}

QString TSqlDatabase::ErrorText() const { return QString::fromUtf8(sqlite3_errmsg(FDb)); }

TDbFailure FailureOfCode(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return TDbFailure::Locked;
    case SQLITE_FULL: return TDbFailure::Full;
    case SQLITE_READONLY: return code == SQLITE_READONLY_DBMOVED ? TDbFailure::Gone : TDbFailure::ReadOnly;
    case SQLITE_PERM: return TDbFailure::ReadOnly;
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH: return TDbFailure::Refused;
    case SQLITE_IOERR: return TDbFailure::DiskError;
    case SQLITE_CANTOPEN: return TDbFailure::Gone;
    // An open notebook whose pages stop reading back, its first one too.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return TDbFailure::Damaged;
    default: return TDbFailure::Other;
  }
}

std::optional<EDatabaseError> DatabaseErrorOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const EDatabaseError& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

TDbFailure FailureOf(const std::exception_ptr& error) {
  const auto failure = DatabaseErrorOf(error);
  return failure ? failure->Kind() : TDbFailure::Other;
}

bool FailedWhileReading(const std::exception_ptr& error) {
  const auto failure = DatabaseErrorOf(error);
  return failure && failure->WhileReading();
}

EDatabaseError TSqlDatabase::Failure(const QString& engineText) const {
  if (FFileMoved && FDb && sqlite3_extended_errcode(FDb) == SQLITE_CONSTRAINT_COMMITHOOK) {
    FFileMoved = false;
    return EDatabaseError(
        QStringLiteral("attempt to write a readonly database: its file was deleted or replaced (notebook %1)")
            .arg(FPath),
        SQLITE_READONLY_DBMOVED, TDbFailure::Gone);
  }
  const int code = FDb ? sqlite3_extended_errcode(FDb) : 0;
  TDbFailure kind = FailureOfCode(code);
  // A file the engine cannot open beside a notebook still in its place is its journal, in a folder that may not be
  // written: the notebook is not gone.
  if (kind == TDbFailure::Gone && (code & 0xff) == SQLITE_CANTOPEN && FOpenFile && FOpenFile->StillAt(FPath))
    kind = TDbFailure::ReadOnly;
  return EDatabaseError(QStringLiteral("%1 (notebook %2)").arg(engineText, FPath), code, kind);
}

void TSqlDatabase::Check(int rc) const {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  throw Failure(ErrorText());
}

void TSqlDatabase::Exec(const QString& sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(FDb, EngineText(sql).constData(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const QString text = err ? QString::fromUtf8(err) : ErrorText();
    sqlite3_free(err);
    throw Failure(text);
  }
}

TSqlStatement TSqlDatabase::Prepare(const QString& sql) {
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = EngineText(sql);
  Check(sqlite3_prepare_v2(FDb, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr));
  if (!stmt) throw EDatabaseError(QStringLiteral("The query text holds no statement."));
  return TSqlStatement(*this, stmt);
}

qint64 TSqlDatabase::LastInsertRowId() const { return sqlite3_last_insert_rowid(FDb); }

int TSqlDatabase::Changes() const { return sqlite3_changes(FDb); }

qint64 TSqlDatabase::TotalChanges() const { return sqlite3_total_changes(FDb); }

qint64 TSqlDatabase::DataVersion() {
  TSqlStatement st = Prepare(QStringLiteral("PRAGMA data_version"));
  return st.Step() ? st.ColumnInt64(0) : 0;
}

void TSqlDatabase::SetRowChangeHook(TRowChangeHook hook) {
  if (!hook) {
    sqlite3_update_hook(FDb, nullptr, nullptr);
    FRowChangeHook.reset();
    return;
  }
  FRowChangeHook = std::make_unique<TRowChangeHook>(std::move(hook));
  sqlite3_update_hook(
      FDb,
      [](void* hook, int, const char*, const char* table, sqlite3_int64 key) {
        (*static_cast<TRowChangeHook*>(hook))(table, key);
      },
      FRowChangeHook.get());
}

void TSqlDatabase::SetRollbackHook(TRollbackHook hook) {
  if (!hook) {
    sqlite3_rollback_hook(FDb, nullptr, nullptr);
    FRollbackHook.reset();
    return;
  }
  FRollbackHook = std::make_unique<TRollbackHook>(std::move(hook));
  sqlite3_rollback_hook(
      FDb, [](void* hook) { (*static_cast<TRollbackHook*>(hook))(); }, FRollbackHook.get());
}

bool TSqlDatabase::InTransaction() const { return sqlite3_get_autocommit(FDb) == 0; }

TSqlTransaction::TSqlTransaction(TSqlDatabase& db) : FDb(db) {
  if (sqlite3_get_autocommit(db.Handle())) {
    db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
  } else {
    // A name of its own: a savepoint the caller made under the same name is never the one undone or released.
    static std::atomic<quint64> made{0};
    FSavepoint = "notarium_" + QByteArray::number(++made);
    db.Exec(QStringLiteral("SAVEPOINT ") + QLatin1String(FSavepoint));
  }
  FOpen = true;
}

TSqlTransaction::~TSqlTransaction() {
  // A failed COMMIT (another connection still reading) leaves the transaction open: it goes back too. A transaction
  // the engine has already rolled back (a full disk) has taken its savepoints with it.
  if (!FOpen || sqlite3_get_autocommit(FDb.Handle())) return;
  if (FSavepoint.isEmpty()) {
    sqlite3_exec(FDb.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return;
  }
  sqlite3_exec(FDb.Handle(), ("ROLLBACK TO " + FSavepoint + "; RELEASE " + FSavepoint).constData(), nullptr, nullptr,
               nullptr);
}

void TSqlTransaction::Commit() {
  if (!FOpen) return;
  FDb.Exec(FSavepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + QLatin1String(FSavepoint));
  FOpen = false;
}

TSqlStatement::~TSqlStatement() {
  if (FStmt) sqlite3_finalize(FStmt);
}

void TSqlStatement::Bind(int index, const QVariant& value) {
  int rc = SQLITE_OK;
  if (!value.isValid() || value.isNull()) {
    rc = sqlite3_bind_null(FStmt, index);
  } else {
    switch (value.metaType().id()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong: rc = sqlite3_bind_int64(FStmt, index, value.toLongLong()); break;
      case QMetaType::Double:
      case QMetaType::Float: rc = sqlite3_bind_double(FStmt, index, value.toDouble()); break;
      default: {
        const QByteArray utf8 = EngineText(value.toString());
        rc = sqlite3_bind_text(FStmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        break;
      }
    }
  }
  FDb->Check(rc);
}

void TSqlStatement::BindBlob(int index, QByteArrayView bytes) {
  FDb->Check(sqlite3_bind_blob64(FStmt, index, bytes.data(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
}

void TSqlStatement::BindSecretText(int index, const TSecret& utf8) {
  FDb->Check(sqlite3_bind_text64(FStmt, index, utf8.Data() ? utf8.Data() : "", sqlite3_uint64(utf8.Size()),
                                 SQLITE_STATIC, SQLITE_UTF8));
}

bool TSqlStatement::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The engine's text is taken before the reset, which forgets it.
  const EDatabaseError failure = FDb->Failure(FDb->ErrorText());
  sqlite3_reset(FStmt);
  throw failure;  // NOLINT(cert-err09-cpp,cert-err61-cpp,misc-throw-by-value-catch-by-reference)
}

void TSqlStatement::Reset() {
  sqlite3_reset(FStmt);
  sqlite3_clear_bindings(FStmt);
}

int TSqlStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }

QString TSqlStatement::ColumnName(int i) const { return QString::fromUtf8(sqlite3_column_name(FStmt, i)); }

QString TSqlStatement::ColumnDeclType(int i) const {
  const char* t = sqlite3_column_decltype(FStmt, i);
  return t ? QString::fromUtf8(t).toUpper() : QString();
}

QString TSqlStatement::ColumnTable(int i) const { return QString::fromUtf8(sqlite3_column_table_name(FStmt, i)); }

QString TSqlStatement::ColumnOrigin(int i) const { return QString::fromUtf8(sqlite3_column_origin_name(FStmt, i)); }

bool TSqlStatement::IsNull(int i) const { return sqlite3_column_type(FStmt, i) == SQLITE_NULL; }

bool TSqlStatement::IsText(int i) const { return sqlite3_column_type(FStmt, i) == SQLITE_TEXT; }

bool TSqlStatement::IsInteger(int i) const { return sqlite3_column_type(FStmt, i) == SQLITE_INTEGER; }

qint64 TSqlStatement::ColumnInt64(int i) const { return sqlite3_column_int64(FStmt, i); }

QByteArrayView TSqlStatement::ColumnUtf8(int i) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
  return text ? QByteArrayView(text, sqlite3_column_bytes(FStmt, i)) : QByteArrayView();
}

QByteArrayView TSqlStatement::ColumnBlob(int i) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(FStmt, i));
  return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(FStmt, i)) : QByteArrayView();
}

QVariant TSqlStatement::Column(int i) const {
  switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qint64>(sqlite3_column_int64(FStmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(FStmt, i));
    case SQLITE_NULL: return QVariant();
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
      return QVariant(TextOfEngine(QByteArrayView(text, sqlite3_column_bytes(FStmt, i))));
    }
  }
}

QString TextOfEngine(QByteArrayView utf8) {
  // A text that begins with U+FEFF keeps it: it is the user's character, not a byte order mark.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder(utf8);
}
