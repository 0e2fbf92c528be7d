#include "store/sync/NotebookSync.h"

#include "store/engine/NotebookFiles.h"
#include "store/engine/Sqlite.h"
#include "store/sync/ChangeMarks.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <map>
#include <set>

namespace {

const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS sync_device (one INTEGER PRIMARY KEY CHECK (one = 1), device TEXT NOT NULL,"
    " machine TEXT NOT NULL, file_dev INTEGER NOT NULL, file_ino INTEGER NOT NULL, sequence INTEGER NOT NULL,"
    " wall INTEGER NOT NULL, counter INTEGER NOT NULL, snapshot INTEGER NOT NULL, since INTEGER NOT NULL,"
    " digest TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_ids (uid TEXT PRIMARY KEY, kind INTEGER NOT NULL, local INTEGER,"
    " former INTEGER, alive INTEGER NOT NULL, category TEXT, digest INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS sync_state (uid TEXT PRIMARY KEY, state BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_applied (device TEXT NOT NULL, sequence INTEGER NOT NULL,"
    " PRIMARY KEY (device, sequence)) WITHOUT ROWID",
    // A round that compares the marked rows only looks its ids up by their rows' keys, and finds the entries of a
    // category (and the kept texts of an entry) by the category field.
    "CREATE INDEX IF NOT EXISTS sync_ids_by_local ON sync_ids (kind, local)",
    "CREATE INDEX IF NOT EXISTS sync_ids_by_category ON sync_ids (category)",
    "CREATE TABLE IF NOT EXISTS sync_names (device TEXT PRIMARY KEY, name TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_folder (one INTEGER PRIMARY KEY CHECK (one = 1), dir TEXT NOT NULL,"
    " key TEXT NOT NULL)",
    // Per device the sequence up to which all its files are applied; sync_applied holds those applied above it.
    "CREATE TABLE IF NOT EXISTS sync_applied_upto (device TEXT PRIMARY KEY, upto INTEGER NOT NULL)",
    // Per other device, how far the versions this device has replaced are out of reach of every file there.
    "CREATE TABLE IF NOT EXISTS sync_horizon (device TEXT PRIMARY KEY, self TEXT NOT NULL, waiting INTEGER NOT NULL,"
    " upto INTEGER NOT NULL, done INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_outbox (device TEXT NOT NULL, sequence INTEGER NOT NULL, plain BLOB NOT NULL,"
    " PRIMARY KEY (device, sequence))",
};

constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;
constexpr long kManyWrites = 1000;

bool HasTable(TSqlDatabase& db, const char* name) {
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
  st.Bind(1, QString::fromLatin1(name));
  return st.Step();
}

QString RandomId() {
  QRandomGenerator* random = QRandomGenerator::system();
  return QStringLiteral("%1%2")
      .arg(random->generate64(), 16, 16, QLatin1Char('0'))
      .arg(random->generate64(), 16, 16, QLatin1Char('0'));
}

QString Sha256Id(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
}

// Null, a text, or an integer; two values are the same only as the same kind.
bool Same(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
    return a.typeId() == b.typeId() && a.toString() == b.toString();
  return a.toLongLong() == b.toLongLong();
}

// An order of all values, for the one case of two versions with one clock: null, then integers, then texts.
bool Greater(const QVariant& a, const QVariant& b) {
  const auto rank = [](const QVariant& v) { return v.isNull() ? 0 : v.typeId() == QMetaType::QString ? 2 : 1; };
  if (rank(a) != rank(b)) return rank(a) > rank(b);
  if (rank(a) == 2) return a.toString() > b.toString();
  return a.toLongLong() > b.toLongLong();
}

QString Truncated(const QString& text, qsizetype characters) {
  const QList<uint> ucs4 = text.toUcs4();
  if (ucs4.size() <= characters) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), characters);
}

struct TObject {
  TSyncKind kind = TSyncKind::Entry;
  std::optional<qint64> local;
  // The key it had, which it takes again when it comes back (while no other row has it): the notebook lists it
  // where it was.
  std::optional<qint64> former;
  std::array<TFieldVersion, kFieldCount> fields;
  std::array<QString, kFieldCount> seen;
  bool dirty = false;
  // Of a title and a body: the clocks of the versions that writers replaced having seen them.
  std::array<std::set<QString>, kFieldCount> overwritten;
  // Of such a clock: which device's snapshots carry it, the first of them with a sequence from this one on. A clock
  // not in it has not been saved since it came.
  std::array<std::map<QString, std::pair<QString, quint64>>, kFieldCount> carried;
  // The fields are read from the side table only when a round needs them; until then what the row says beside
  // them: whether it is alive, an entry's category field, and the digest of its row as the notebook had it.
  bool loaded = true;
  // Whether the side table has it (else it is new this round).
  bool stored = false;
  bool storedAlive = false;
  QString storedCategory;
  quint64 rowDigest = 0;

  // Alive while any field was written after what the last delete had seen.
  bool Alive() const {
    if (!loaded) return storedAlive;
    for (int f = 0; f < kFieldCount; ++f)
      if (fields[f].Written() && fields[f].clock > seen[f]) return true;
    return false;
  }
  QVariant Category() const {
    if (loaded) return fields[kCategory].value;
    return storedCategory.isNull() ? QVariant() : QVariant(storedCategory);
  }
};

// A category or entry the notebook has and the side tables do not yet.
TObject NewObject(TSyncKind kind, qint64 local) {
  TObject o;
  o.kind = kind;
  o.local = local;
  o.dirty = true;
  return o;
}

// A digest of a row's values as the notebook holds them (FNV-1a, the same on every machine and run).
quint64 RowDigest(const std::array<QVariant, kFieldCount>& values) {
  quint64 h = 14695981039346656037ULL;
  const auto add = [&h](QByteArrayView bytes) {
    for (const char c : bytes) {
      h ^= quint8(c);
      h *= 1099511628211ULL;
    }
  };
  for (const QVariant& v : values) {
    if (v.isNull()) {
      add("N");
    } else if (v.typeId() == QMetaType::QString) {
      const QByteArray utf8 = v.toString().toUtf8();
      const qint64 size = utf8.size();
      add("T");
      add(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
      add(utf8);
    } else {
      const qint64 n = v.toLongLong();
      add("I");
      add(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
    }
  }
  return h == 0 ? 1 : h;
}

// An object's fields as the side table keeps them, one blob a row: a version byte, the devices its clocks name
// (each once), then per field a byte of flags and what they say is there. A clock is its wall time, counter and
// the number of its device in the list.
enum : quint8 { kWritten = 1, kHasBase = 2, kHasSeen = 4, kHasContext = 8, kHasOverwritten = 16 };
// Version 2 gives each clock of a version replaced knowingly its carrier: the device (0xff for none) and the
// sequence from which on that device's snapshots carry it.
constexpr quint8 kStateVersion = 2;

QByteArray WriteState(const TObject& o) {
  QStringList devices;
  const auto each = [&](const auto& with) {
    for (int f = 0; f < kFieldCount; ++f) {
      with(o.fields[f].clock);
      with(o.fields[f].base);
      with(o.seen[f]);
      for (const QString& c : o.overwritten[f]) with(c);
      for (const auto& [c, carrier] : o.carried[f]) with(ClockText(0, 0, carrier.first));
    }
  };
  each([&](const QString& clock) {
    if (!clock.isEmpty() && !devices.contains(ClockDevice(clock))) devices << ClockDevice(clock);
  });
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << kStateVersion << quint8(devices.size());
  for (const QString& d : devices) out.writeRawData(QByteArray::fromHex(d.toLatin1()).constData(), 16);
  const auto clock = [&](const QString& c) {
    out << qint64(ClockWall(c)) << quint32(ClockCounter(c)) << quint8(devices.indexOf(ClockDevice(c)));
  };
  for (int f = 0; f < kFieldCount; ++f) {
    const TFieldVersion& v = o.fields[f];
    quint8 flags = (v.Written() ? kWritten : 0) | (v.base.isEmpty() ? 0 : kHasBase) |
                   (o.seen[f].isEmpty() ? 0 : kHasSeen) | (v.context.isEmpty() ? 0 : kHasContext) |
                   (o.overwritten[f].empty() ? 0 : kHasOverwritten);
    out << flags;
    if (flags & kWritten) {
      if (v.value.isNull())
        out << quint8(0);
      else if (v.value.typeId() == QMetaType::QString)
        out << quint8(2) << v.value.toString().toUtf8();
      else
        out << quint8(1) << qint64(v.value.toLongLong());
      clock(v.clock);
    }
    if (flags & kHasBase) clock(v.base);
    if (flags & kHasSeen) clock(o.seen[f]);
    if (flags & kHasContext) out << v.context.toUtf8();
    if (flags & kHasOverwritten) {
      out << quint32(o.overwritten[f].size());
      for (const QString& c : o.overwritten[f]) {
        clock(c);
        const auto carrier = o.carried[f].find(c);
        if (carrier == o.carried[f].end())
          out << quint8(0xff) << quint64(0);
        else
          out << quint8(devices.indexOf(carrier->second.first)) << quint64(carrier->second.second);
      }
    }
  }
  return bytes;
}

bool ReadState(QByteArrayView bytes, TObject& o) {
  const QByteArray copy = bytes.toByteArray();
  QDataStream in(copy);
  quint8 version = 0;
  quint8 count = 0;
  in >> version >> count;
  if (version != 1 && version != kStateVersion) return false;
  QStringList devices;
  for (int i = 0; i < count; ++i) {
    QByteArray raw(16, '\0');
    if (in.readRawData(raw.data(), 16) != 16) return false;
    devices << QString::fromLatin1(raw.toHex());
  }
  const auto clock = [&]() {
    qint64 wall = 0;
    quint32 counter = 0;
    quint8 device = 0;
    in >> wall >> counter >> device;
    return device < devices.size() ? ClockText(wall, counter, devices[device]) : QString();
  };
  for (int f = 0; f < kFieldCount; ++f) {
    quint8 flags = 0;
    in >> flags;
    TFieldVersion& v = o.fields[f];
    if (flags & kWritten) {
      quint8 type = 0;
      in >> type;
      if (type == 2) {
        QByteArray text;
        in >> text;
        v.value = QString::fromUtf8(text);
      } else if (type == 1) {
        qint64 n = 0;
        in >> n;
        v.value = n;
      }
      v.clock = clock();
    }
    if (flags & kHasBase) v.base = clock();
    if (flags & kHasSeen) o.seen[f] = clock();
    if (flags & kHasContext) {
      QByteArray text;
      in >> text;
      v.context = QString::fromUtf8(text);
    }
    if (flags & kHasOverwritten) {
      quint32 n = 0;
      in >> n;
      for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        const QString c = clock();
        o.overwritten[f].insert(c);
        if (version < 2) continue;
        quint8 device = 0;
        quint64 from = 0;
        in >> device >> from;
        if (device < devices.size()) o.carried[f][c] = {devices[device], from};
      }
    }
  }
  return in.status() == QDataStream::Ok;
}

// A change set the notebook has kept and that may not be in the folder yet: a round commits its change set before it
// publishes it, so that a round that cannot commit has written nothing to the folder.
struct TKept {
  QString device;
  quint64 sequence = 0;
  QByteArray plain;
};

// Which files of other devices a notebook has applied: per device all up to a sequence, and those above it.
struct TAppliedFiles {
  std::map<QString, quint64> upto;
  std::set<std::pair<QString, quint64>> above;

  bool Has(const QString& device, quint64 sequence) const {
    const auto at = upto.find(device);
    return (at != upto.end() && sequence <= at->second) || above.count({device, sequence});
  }
};

std::map<QString, quint64> ReadAppliedUpto(TSqlDatabase& db) {
  std::map<QString, quint64> upto;
  if (!HasTable(db, "sync_applied_upto")) return upto;
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT device, upto FROM sync_applied_upto"));
  while (st.Step()) upto[st.Column(0).toString()] = quint64(st.ColumnInt64(1));
  return upto;
}

// A change file read and checked, or why it cannot be applied.
struct TReadChanges {
  std::optional<TChangeSet> changes;
  QString fault;
};

class TRound {
public:
  TRound(TSqlDatabase& db, TSyncFolder& folder, const TSyncOptions& options)
      : FDb(db), FFolder(folder), FOptions(options) {}

  TSyncReport Run();

private:
  qint64 Now() const { return FOptions.wallClock ? FOptions.wallClock() : QDateTime::currentMSecsSinceEpoch(); }
  QString Tick();
  QString NewId();
  void Observe(const QString& clock);
  QString MachineId() const;
  void TakeIdentity();
  void NewDevice(const QString& why);
  void LoadState();
  // Takes the side table's rows that `st` steps through into the objects, except those already there (which the
  // round may have changed); the ids it took.
  std::vector<QString> AddRows(TSqlStatement& st);
  // The object of `id`, from the side table where the round has not read it yet; null for an id not known.
  TObject* Known(const QString& id);
  // The id of the category's or entry's row of key `local`; empty for none.
  QString IdOf(TSyncKind kind, qint64 local);
  // Reads the rows of the ids whose category field is `id`: a category's entries, an entry's kept texts.
  std::vector<QString> LoadReferencing(const QString& id);
  void LoadAll();
  // Reads, for a round that read only the changed rows, whatever its merge decides with: the categories its
  // entries are in and were in, the entries of a category that comes or goes, the texts kept of an entry.
  void Gather();
  qint64 ObjectCount() const;
  int Waiting();
  // Reads the fields of `o` from the side table, once.
  TObject& Load(const QString& id, TObject& o);
  void Compare();
  void CompareMarked();
  void CompareCategory(TSqlStatement& st, std::set<QString>& present);
  void CompareEntry(TSqlStatement& st, std::set<QString>& present);
  void Deleted(const QString& id, TObject& o);
  void CompareObject(const QString& id, TObject& o, const std::array<QVariant, kFieldCount>& values,
                     const std::set<int>& fields);
  // One row of the notebook's tables against what was last published of it (a new row gets its id).
  void CompareRow(TSyncKind kind, qint64 key, const std::array<QVariant, kFieldCount>& values,
                  const std::set<int>& fields, std::set<QString>& present);
  void ReadAhead();
  void Apply();
  void Merge(const TObjectChange& change);
  void MergeField(const QString& id, TObject& o, int f, const TFieldVersion& v);
  void KeepLoser(const QString& id, int f, const TFieldVersion& loser);
  // The category an entry's category field names: a category's id, or for a kept conflicting text the id of the
  // entry it was kept from, whose category it follows.
  QString CategoryOf(const QVariant& value);
  void Retract(const QString& id, const QString& clock);
  TObjectChange& Outgoing(const QString& id, TSyncKind kind);
  QString NameOf(const QString& device) const;
  void Materialize();
  qint64 Insert(const char* table, const char* key, TObject& o, const QString& columns,
                const std::vector<QVariant>& values);
  void Forget(TObject& o);
  bool Changed() const;
  bool NothingNew();
  void Save();
  void PutRecords();
  std::vector<TObjectChange> Snapshot();
  void Compact();
  void LoadKept();
  bool Applied(const QString& device, quint64 sequence) const {
    return TAppliedFiles{FAppliedUpto, FApplied}.Has(device, sequence);
  }
  // Moves each device's sequence up to which all its files are applied as far as they are, and forgets the files
  // below it.
  void SaveApplied();
  // Moves on, per other device, how far the versions replaced knowingly are out of reach (see Save), and gives the
  // sequence from which this device's carriers are.
  quint64 Horizon();
  // Tags the clocks of replaced versions not tagged yet with the snapshots that will carry them, and forgets those
  // that no file can bring any more.
  void Prune(TObject& o, quint64 horizon, const QStringList& devices);
  // Publishes `kept`; false when a file of other content is at its path: another notebook writes under its id.
  bool PublishKept(const TKept& kept);
  // Gives a kept change set the path of this notebook's next file, under an id of its own.
  void Rehome(TKept& kept);
  // The kept change sets into the folder, those published no longer kept.
  void PublishAllKept();

  TSqlDatabase& FDb;
  TSyncFolder& FFolder;
  const TSyncOptions& FOptions;
  TSyncReport FReport;

  QString FDevice;
  QString FName;
  QString FMachine;
  qint64 FFileDev = 0;
  qint64 FFileIno = 0;
  quint64 FSequence = 0;
  // This device's latest snapshot, and the changes it published since.
  quint64 FSnapshot = 0;
  qint64 FSince = 0;
  qint64 FWall = 0;
  quint32 FCounter = 0;
  // As the notebook had them: the clock, and the folder it remembered.
  qint64 FLoadedWall = 0;
  quint32 FLoadedCounter = 0;
  // The notebook still holds a digest of its two tables, which rounds no longer compute (the marks tell what
  // changed): it is emptied once.
  bool FOldDigest = false;
  // Whether the rows the notebook marked are all that changed since the last round; then the round reads those
  // alone, and FObjects holds only the ids it read (else all of them: FAll).
  bool FMarksTrusted = false;
  bool FAll = true;
  // Whether marks were made or read, so that the round is kept.
  bool FMarksChanged = false;
  qint64 FStoredObjects = 0;
  std::set<QString> FAbsent;
  std::set<std::pair<int, qint64>> FLookedUp;
  std::optional<TSqlStatement> FRowOf;
  std::optional<TSqlStatement> FRowAt;
  std::optional<TSqlStatement> FReferencing;
  std::map<QString, TSqlStatement> FInserts;
  QString FRememberedDir;
  TSecret FRememberedKey;

  std::map<QString, TObject> FObjects;
  std::optional<TSqlStatement> FStateOf;
  std::map<qint64, QString> FCategoryOf;
  std::map<qint64, QString> FEntryOf;
  std::map<QString, QString> FNames;
  std::set<QString> FNamesChanged;
  std::set<std::pair<QString, quint64>> FApplied;
  std::map<QString, quint64> FAppliedUpto;
  // Of each device the latest snapshot this round applied: it stands for all of the device's files before it.
  std::map<QString, quint64> FSnapshotApplied;
  QList<TChangeFileName> FFiles;
  std::map<std::pair<QString, quint64>, TReadChanges> FReadAhead;
  std::vector<std::pair<QString, quint64>> FNewlyApplied;
  std::set<QString> FAheadNoted;
  // What this round publishes, by id, in the order first changed.
  std::map<QString, size_t> FOutgoingAt;
  std::vector<TObjectChange> FOutgoing;
  // The change sets kept to be published, by sequence, and whether they are other than the notebook holds.
  std::vector<TKept> FKept;
  bool FKeptChanged = false;
  // Whether this round's change set is a snapshot.
  bool FSnapshotNow = false;
};

QString TRound::Tick() {
  const qint64 now = Now();
  if (now > FWall) {
    FWall = now;
    FCounter = 0;
  } else if (FCounter == 0xffffffffU) {
    ++FWall;
    FCounter = 0;
  } else {
    ++FCounter;
  }
  return ClockText(FWall, FCounter, FDevice);
}

// An id that begins with the time it was made: the rows a device adds in one round, in the order of their keys, are
// added on every other device in the same order, so the notebooks list equal categories alike.
QString TRound::NewId() {
  const QString clock = Tick();
  const quint64 random = QRandomGenerator::system()->generate64();
  return clock.mid(4, 12) + clock.mid(16, 8) + QStringLiteral("%1").arg(random >> 16, 12, 16, QLatin1Char('0'));
}

void TRound::Observe(const QString& clock) {
  const qint64 wall = ClockWall(clock);
  const quint32 counter = ClockCounter(clock);
  if (wall > FWall || (wall == FWall && counter > FCounter)) {
    FWall = wall;
    FCounter = counter;
  }
  const QString device = ClockDevice(clock);
  if (wall > Now() + kDayMs && !FAheadNoted.count(device)) {
    FAheadNoted.insert(device);
    FReport.notes << QStringLiteral(
                         "The clock of %1 is %2 days ahead of this machine's; edits made here now are "
                         "ordered after its edits all the same.")
                         .arg(NameOf(device))
                         .arg((wall - Now()) / kDayMs);
  }
}

QString TRound::MachineId() const {
  QByteArray machine = FOptions.machine.toUtf8();
  if (machine.isEmpty()) {
    QFile f(QStringLiteral("/etc/machine-id"));
    if (f.open(QIODevice::ReadOnly)) machine = f.readAll().trimmed();
  }
  if (machine.isEmpty()) machine = QSysInfo::machineUniqueId();
  if (machine.isEmpty()) machine = QSysInfo::machineHostName().toUtf8();
  // Only a hash of it goes into the notebook, which may travel.
  return Sha256Id("notarium machine " + machine);
}

void TRound::NewDevice(const QString& why) {
  FDevice = RandomId();
  FSequence = 0;
  FSnapshot = 0;
  FSince = 0;
  FReport.newDevice = why;
  FNames[FDevice] = FName;
  FNamesChanged.insert(FDevice);
}

void TRound::TakeIdentity() {
  FName = FOptions.deviceName.isEmpty() ? QSysInfo::machineHostName() : FOptions.deviceName;
  if (FName.isEmpty()) FName = QStringLiteral("?");
  FMachine = MachineId();
  const std::optional<TFileIdentity> file = FileIdentityOf(FDb.Path());
  if (!file) throw EDatabaseError(QStringLiteral("The notebook %1 is gone.").arg(FDb.Path()), 0, TDbFailure::Gone);
  FFileDev = qint64(file->device);
  FFileIno = qint64(file->inode);
  TSqlStatement st2 = FDb.Prepare(QStringLiteral(
      "SELECT device, machine, file_dev, file_ino, sequence, wall, counter, snapshot, since, digest FROM sync_device"));
  if (!st2.Step()) {
    NewDevice(QStringLiteral("its first round"));
    return;
  }
  FDevice = st2.Column(0).toString();
  FSequence = quint64(st2.ColumnInt64(4));
  FWall = st2.ColumnInt64(5);
  FCounter = quint32(st2.ColumnInt64(6));
  FLoadedWall = FWall;
  FLoadedCounter = FCounter;
  FSnapshot = quint64(st2.ColumnInt64(7));
  FSince = st2.ColumnInt64(8);
  FOldDigest = !st2.Column(9).toString().isEmpty();
  if (st2.Column(1).toString() != FMachine || st2.ColumnInt64(2) != FFileDev || st2.ColumnInt64(3) != FFileIno)
    NewDevice(QStringLiteral("it is a copy of the notebook that wrote as %1 (moved, copied or restored from a "
                             "backup), which may go on writing as that")
                  .arg(FDevice));
  // A change file under this id that this notebook does not know of: another notebook writes as this one (a copy
  // whose file looks the same). A round keeps its sequence before it writes the file, so it is never its own.
  if (FReport.newDevice.isEmpty())
    for (const TChangeFileName& file : FFolder.ChangeFiles())
      if (file.device == FDevice && file.sequence > FSequence) {
        NewDevice(QStringLiteral("the folder holds change files of %1 that this notebook did not write").arg(FDevice));
        break;
      }
}

TObject& TRound::Load(const QString& id, TObject& o) {
  if (o.loaded) return o;
  if (!FStateOf) FStateOf.emplace(FDb.Prepare(QStringLiteral("SELECT state FROM sync_state WHERE uid = ?")));
  FStateOf->Reset();
  FStateOf->Bind(1, id);
  if (!FStateOf->Step() || !ReadState(FStateOf->ColumnBlob(0), o))
    throw EDatabaseError(
        QStringLiteral("The sync tables of the notebook %1 are damaged (%2); nothing was synced.").arg(FDb.Path(), id));
  o.loaded = true;
  return o;
}

void TRound::LoadState() {
  if (std::optional<TRememberedFolder> remembered = RememberedFolder(FDb)) {
    FRememberedDir = remembered->dir;
    FRememberedKey = std::move(remembered->key);
  }
  // Where the marks tell what changed, the ids are read as the round comes to them.
  const std::optional<qint64> objects = FMarksTrusted ? MarkedObjectCount(FDb) : std::nullopt;
  FAll = false;
  if (objects)
    FStoredObjects = *objects;
  else
    LoadAll();
  {
    TSqlStatement st = FDb.Prepare(QStringLiteral("SELECT device, sequence FROM sync_applied"));
    while (st.Step()) FApplied.insert({st.Column(0).toString(), quint64(st.ColumnInt64(1))});
  }
  {
    TSqlStatement st = FDb.Prepare(QStringLiteral("SELECT device, name FROM sync_names"));
    while (st.Step()) FNames[st.Column(0).toString()] = st.Column(1).toString();
  }
  if (FNames[FDevice] != FName) {
    FNames[FDevice] = FName;
    FNamesChanged.insert(FDevice);
  }
}

std::vector<QString> TRound::AddRows(TSqlStatement& st) {
  std::vector<QString> added;
  while (st.Step()) {
    const QString id = st.Column(0).toString();
    if (FObjects.count(id)) continue;
    TObject& o = FObjects[id];
    o.kind = st.ColumnInt64(1) == 0 ? TSyncKind::Category : TSyncKind::Entry;
    if (!st.IsNull(3)) o.former = st.ColumnInt64(3);
    if (!st.IsNull(2)) {
      o.local = st.ColumnInt64(2);
      // A key this round gave to another row already is that row's.
      (o.kind == TSyncKind::Category ? FCategoryOf : FEntryOf).emplace(*o.local, id);
    }
    o.loaded = false;
    o.stored = true;
    o.storedAlive = st.ColumnInt64(4) != 0;
    if (!st.IsNull(5)) o.storedCategory = st.Column(5).toString();
    o.rowDigest = quint64(st.ColumnInt64(6));
    added.push_back(id);
  }
  return added;
}

// The notebook's rows as a round compares them.
const QLatin1String kCategoryRow("SELECT ID, Category FROM kategorije");
const QLatin1String kEntryRow("SELECT NoteID, Title, Body, Entered, Cat_id, Favorite FROM notes");

const QLatin1String kIdRow("SELECT uid, kind, local, former, alive, category, digest FROM sync_ids");

TObject* TRound::Known(const QString& id) {
  auto it = FObjects.find(id);
  if (it != FObjects.end()) return &it->second;
  if (FAll || FAbsent.count(id)) return nullptr;
  if (!FRowOf) FRowOf.emplace(FDb.Prepare(kIdRow + QStringLiteral(" WHERE uid = ?")));
  FRowOf->Reset();
  FRowOf->Bind(1, id);
  AddRows(*FRowOf);
  it = FObjects.find(id);
  if (it != FObjects.end()) return &it->second;
  FAbsent.insert(id);
  return nullptr;
}

QString TRound::IdOf(TSyncKind kind, qint64 local) {
  std::map<qint64, QString>& ids = kind == TSyncKind::Category ? FCategoryOf : FEntryOf;
  auto it = ids.find(local);
  if (it != ids.end()) return it->second;
  if (FAll || !FLookedUp.insert({int(kind), local}).second) return {};
  if (!FRowAt) FRowAt.emplace(FDb.Prepare(kIdRow + QStringLiteral(" WHERE kind = ? AND local = ?")));
  FRowAt->Reset();
  FRowAt->Bind(1, qint64(kind == TSyncKind::Category ? 0 : 1));
  FRowAt->Bind(2, local);
  AddRows(*FRowAt);
  it = ids.find(local);
  return it != ids.end() ? it->second : QString();
}

std::vector<QString> TRound::LoadReferencing(const QString& id) {
  if (FAll) return {};
  if (!FReferencing) FReferencing.emplace(FDb.Prepare(kIdRow + QStringLiteral(" WHERE category = ?")));
  FReferencing->Reset();
  FReferencing->Bind(1, id);
  return AddRows(*FReferencing);
}

void TRound::LoadAll() {
  if (FAll) return;
  TSqlStatement st = FDb.Prepare(kIdRow);
  AddRows(st);
  FAll = true;
}

qint64 TRound::ObjectCount() const {
  if (FAll) return qint64(FObjects.size());
  qint64 count = FStoredObjects;
  for (const auto& [id, o] : FObjects)
    if (!o.stored) ++count;
  return count;
}

int TRound::Waiting() {
  TSqlStatement waiting =
      FDb.Prepare(QStringLiteral("SELECT count(*) FROM sync_ids WHERE kind = 1 AND local IS NULL AND alive = 1"));
  return waiting.Step() ? int(waiting.ColumnInt64(0)) : 0;
}

void TRound::Gather() {
  if (FAll) return;
  std::set<QString> expanded;
  // Read as an entry of a category that comes or goes: the texts kept of it follow it.
  std::set<QString> through;
  for (;;) {
    std::vector<QString> ids;
    ids.reserve(FObjects.size());
    for (const auto& [id, o] : FObjects) ids.push_back(id);
    std::vector<QString> next;
    for (const QString& id : ids) {
      TObject& o = FObjects.at(id);
      bool expand = false;
      if (o.kind == TSyncKind::Entry) {
        const QString now = CategoryOf(o.Category());
        const QString before = o.storedCategory.isEmpty() ? QString() : CategoryOf(QVariant(o.storedCategory));
        // The texts kept of an entry follow it when it moves (or when it comes, to a category they wait for).
        expand = through.count(id) || (o.dirty && (!o.stored || now != before));
      } else {
        // Whether a category is used, and which entries wait for one that comes.
        expand = !o.local || !o.Alive();
      }
      if (expand && !expanded.count(id)) next.push_back(id);
    }
    if (next.empty()) break;
    for (const QString& id : next) {
      expanded.insert(id);
      for (const QString& added : LoadReferencing(id)) through.insert(added);
    }
  }
}

TObjectChange& TRound::Outgoing(const QString& id, TSyncKind kind) {
  const auto at = FOutgoingAt.find(id);
  if (at != FOutgoingAt.end()) return FOutgoing[at->second];
  FOutgoingAt[id] = FOutgoing.size();
  FOutgoing.push_back({});
  FOutgoing.back().id = id;
  FOutgoing.back().kind = kind;
  return FOutgoing.back();
}

void TRound::CompareObject(const QString& id, TObject& o, const std::array<QVariant, kFieldCount>& values,
                           const std::set<int>& fields) {
  QString clock;
  for (int f : fields) {
    TFieldVersion& v = o.fields[f];
    if (v.Written() && Same(v.value, values[f])) continue;
    if (f == kCategory && v.Written() && CategoryOf(v.value) == values[f].toString() && !values[f].isNull()) continue;
    // Every field an edit changed carries one clock: a title and body changed together lose together.
    if (clock.isEmpty()) clock = Tick();
    if ((f == kTitle || f == kBody) && v.Written()) o.overwritten[f].insert(v.clock);
    v = {values[f], clock, v.clock, f == kBody ? values[kTitle].toString() : QString()};
    Outgoing(id, o.kind).fields[f] = v;
    o.dirty = true;
  }
}

void TRound::CompareRow(TSyncKind kind, qint64 key, const std::array<QVariant, kFieldCount>& values,
                        const std::set<int>& fields, std::set<QString>& present) {
  QString id = IdOf(kind, key);
  if (id.isEmpty()) {
    id = NewId();
    FObjects[id] = NewObject(kind, key);
    (kind == TSyncKind::Category ? FCategoryOf : FEntryOf)[key] = id;
  }
  present.insert(id);
  TObject& o = FObjects[id];
  // A row as it was last published or applied is not read from the side table at all.
  if (!o.loaded && o.rowDigest == RowDigest(values)) return;
  CompareObject(id, Load(id, o), values, fields);
}

void TRound::Deleted(const QString& id, TObject& o) {
  Load(id, o);
  Forget(o);
  TObjectChange& out = Outgoing(id, o.kind);
  for (int f = 0; f < kFieldCount; ++f)
    if (o.fields[f].Written() && o.fields[f].clock > o.seen[f]) out.seen[f] = o.seen[f] = o.fields[f].clock;
}

// A row as a statement of kCategoryRow or kEntryRow stands on it, compared with what was last published of it.
void TRound::CompareCategory(TSqlStatement& st, std::set<QString>& present) {
  std::array<QVariant, kFieldCount> values;
  values[kName] = st.Column(1);
  CompareRow(TSyncKind::Category, st.ColumnInt64(0), values, {kName}, present);
}

void TRound::CompareEntry(TSqlStatement& st, std::set<QString>& present) {
  std::array<QVariant, kFieldCount> values;
  values[kTitle] = st.Column(1);
  values[kBody] = st.Column(2);
  values[kEntered] = st.Column(3);
  const QString category = IdOf(TSyncKind::Category, st.ColumnInt64(4));
  values[kCategory] = category.isEmpty() ? QVariant() : QVariant(category);
  values[kFavorite] = st.ColumnInt64(5);
  CompareRow(TSyncKind::Entry, st.ColumnInt64(0), values, {kTitle, kBody, kEntered, kCategory, kFavorite}, present);
}

void TRound::CompareMarked() {
  const std::vector<std::pair<int, qint64>> marks = ChangeMarks(FDb);
  if (!marks.empty()) FMarksChanged = true;
  TSqlStatement category = FDb.Prepare(kCategoryRow + QStringLiteral(" WHERE ID = ?"));
  TSqlStatement entry = FDb.Prepare(kEntryRow + QStringLiteral(" WHERE NoteID = ?"));
  std::set<QString> present;
  std::vector<std::pair<TSyncKind, qint64>> gone;
  // Categories come first, so that an entry moved into a new category finds its id.
  for (const auto& [kind, key] : marks) {
    TSqlStatement& row = kind == 0 ? category : entry;
    row.Reset();
    row.Bind(1, key);
    if (!row.Step())
      gone.emplace_back(kind == 0 ? TSyncKind::Category : TSyncKind::Entry, key);
    else if (kind == 0)
      CompareCategory(row, present);
    else
      CompareEntry(row, present);
  }
  for (const auto& [kind, key] : gone) {
    const QString id = IdOf(kind, key);
    if (!id.isEmpty()) Deleted(id, FObjects.at(id));
  }
}

void TRound::Compare() {
  if (!FAll) {
    CompareMarked();
    return;
  }
  // Every mark is answered by comparing everything.
  if (AnyChangeMarks(FDb)) FMarksChanged = true;
  std::set<QString> present;
  {
    TSqlStatement st = FDb.Prepare(kCategoryRow);
    while (st.Step()) CompareCategory(st, present);
  }
  {
    TSqlStatement st = FDb.Prepare(kEntryRow);
    while (st.Step()) CompareEntry(st, present);
  }
  // A row gone from the notebook is deleted, as far as this notebook had seen it.
  for (auto& [id, o] : FObjects) {
    if (!o.local || present.count(id)) continue;
    Deleted(id, o);
  }
}

QString TRound::CategoryOf(const QVariant& value) {
  // A text kept from a text kept before follows that one's entry in turn; a few steps at most, and never round.
  QVariant at = value;
  for (int step = 0; step < 64 && at.typeId() == QMetaType::QString; ++step) {
    const TObject* o = Known(at.toString());
    if (!o) return step == 0 ? at.toString() : QString();
    if (o->kind == TSyncKind::Category) return at.toString();
    at = o->Category();
  }
  return {};
}

QString TRound::NameOf(const QString& device) const {
  const auto it = FNames.find(device);
  return it != FNames.end() && !it->second.isEmpty() ? it->second : device.left(8);
}

TReadChanges ReadChanges(const TSyncFolder& folder, const TChangeFileName& file) {
  const TChangeFileRead read = folder.Read(file);
  if (read.fault != TChangeFileFault::None)
    return {std::nullopt, read.message.isEmpty() ? QStringLiteral("%1 cannot be read.").arg(file.path) : read.message};
  try {
    TChangeSet changes = DecodeChangeSet(read.plain);
    if (changes.device != file.device || changes.sequence != file.sequence)
      return {std::nullopt, QStringLiteral("%1 was not applied: it holds the changes of another file.").arg(file.path)};
    return {std::move(changes), {}};
  } catch (const EChangeSetError& e) {
    return {std::nullopt, QStringLiteral("%1 was not applied: %2.").arg(file.path, e.Message())};
  }
}

void TRound::ReadAhead() {
  // The files not applied yet are read and checked before the notebook is taken for writing, so that the window's
  // saves wait only for the merge, not for the folder's disk.
  TAppliedFiles applied;
  QString self;
  if (HasTable(FDb, "sync_applied") && HasTable(FDb, "sync_device")) {
    TSqlStatement st = FDb.Prepare(QStringLiteral("SELECT device, sequence FROM sync_applied"));
    while (st.Step()) applied.above.insert({st.Column(0).toString(), quint64(st.ColumnInt64(1))});
    applied.upto = ReadAppliedUpto(FDb);
    TSqlStatement device = FDb.Prepare(QStringLiteral("SELECT device FROM sync_device"));
    if (device.Step()) self = device.Column(0).toString();
  }
  for (const TChangeFileName& file : FFolder.ChangeFiles())
    if (file.device != self && !applied.Has(file.device, file.sequence))
      FReadAhead[{file.device, file.sequence}] = ReadChanges(FFolder, file);
}

void TRound::Apply() {
  FFiles = FFolder.ChangeFiles();
  for (const TChangeFileName& file : FFiles) {
    if (file.device == FDevice || Applied(file.device, file.sequence)) continue;
    const auto ahead = FReadAhead.find({file.device, file.sequence});
    const TReadChanges read = ahead != FReadAhead.end() ? std::move(ahead->second) : ReadChanges(FFolder, file);
    if (!read.changes) {
      FReport.skipped << read.fault;
      continue;
    }
    const TChangeSet& changes = *read.changes;
    if (!changes.name.isEmpty() && FNames[changes.device] != changes.name) {
      FNames[changes.device] = changes.name;
      FNamesChanged.insert(changes.device);
    }
    for (const TObjectChange& change : changes.objects) Merge(change);
    FApplied.insert({file.device, file.sequence});
    if (changes.snapshot) FSnapshotApplied[file.device] = std::max(FSnapshotApplied[file.device], file.sequence);
    FNewlyApplied.emplace_back(file.device, file.sequence);
    FReport.applied.append({file.device, NameOf(file.device), file.sequence, int(changes.objects.size())});
  }
  FReadAhead.clear();
}

void TRound::Merge(const TObjectChange& change) {
  Known(change.id);
  auto it = FObjects.find(change.id);
  if (it == FObjects.end()) {
    it = FObjects.emplace(change.id, TObject{}).first;
    it->second.kind = change.kind;
  } else if (it->second.kind != change.kind) {
    FReport.notes << QStringLiteral("A change to %1 was left out: it names a category as an entry or the other way.")
                         .arg(change.id);
    return;
  }
  TObject& o = Load(it->first, it->second);
  o.dirty = true;
  for (int f = 0; f < kFieldCount; ++f) {
    for (const QString& clock : change.overwritten[f])
      if (o.overwritten[f].insert(clock).second) Retract(change.id, clock);
    if (!change.seen[f].isEmpty()) {
      Observe(change.seen[f]);
      if (change.seen[f] > o.seen[f]) o.seen[f] = change.seen[f];
    }
    if (change.fields[f].Written()) {
      Observe(change.fields[f].clock);
      MergeField(change.id, o, f, change.fields[f]);
    }
  }
}

void TRound::MergeField(const QString& id, TObject& o, int f, const TFieldVersion& v) {
  TFieldVersion& w = o.fields[f];
  const bool text = f == kTitle || f == kBody;
  // Its writer replaced that version knowingly: it was not lost, and a copy kept of it as lost goes again.
  if (text && !v.base.isEmpty() && o.overwritten[f].insert(v.base).second) Retract(id, v.base);
  if (v.clock == w.clock) {
    if (!Same(v.value, w.value) && Greater(v.value, w.value)) w = v;
    return;
  }
  // A text that loses to one whose writer had not seen it is kept. Whether anyone had seen it is known from the
  // versions merged, in whatever order they came: a version that comes later than one that replaced it knowingly
  // is not kept either.
  const auto lost = [&](const TFieldVersion& loser, const TFieldVersion& winner) {
    return text && loser.Written() && !o.overwritten[f].count(loser.clock) && !Same(loser.value, winner.value);
  };
  if (v.clock > w.clock) {
    if (lost(w, v)) KeepLoser(id, f, TFieldVersion(w));
    w = v;
  } else if (lost(v, w)) {
    KeepLoser(id, f, v);
  }
}

QString ConflictId(const QString& id, const QString& clock) {
  return Sha256Id(("conflict " + id + ' ' + clock).toLatin1());
}

void TRound::KeepLoser(const QString& id, int f, const TFieldVersion& loser) {
  const QString title = f == kTitle ? loser.value.toString() : loser.context;
  if (f == kBody && loser.value.toString().isEmpty()) return;
  const QString marker = ConflictMarker(FOptions.language, NameOf(ClockDevice(loser.clock)), ClockWall(loser.clock));
  const QString cid = ConflictId(id, loser.clock);
  std::array<QVariant, kFieldCount> values;
  values[kTitle] = Truncated(title, 255 - marker.toUcs4().size() - 1) + QLatin1Char(' ') + marker;
  // Made alike wherever the loss is found, from the losing version alone: in the category of the entry it was
  // kept from, entered when the losing edit was made.
  values[kCategory] = id;
  values[kEntered] =
      QDateTime::fromMSecsSinceEpoch(ClockWall(loser.clock), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  values[kFavorite] = qint64(0);
  if (f == kBody) values[kBody] = loser.value;
  Known(cid);
  auto it = FObjects.find(cid);
  if (it == FObjects.end()) {
    it = FObjects.emplace(cid, TObject{}).first;
    ++FReport.conflicts;
  }
  TObject& copy = Load(it->first, it->second);
  copy.dirty = true;
  TObjectChange& out = Outgoing(cid, TSyncKind::Entry);
  for (int g : {kTitle, kBody, kEntered, kCategory, kFavorite}) {
    if (g == kBody && f != kBody) continue;
    const TFieldVersion v{values[g], loser.clock, {}, g == kBody ? title : QString()};
    // Written alike everywhere: the later of two versions, or of one clock the greater value, and no copy of a copy.
    TFieldVersion& w = copy.fields[g];
    if (v.clock > w.clock || (v.clock == w.clock && !Same(v.value, w.value) && Greater(v.value, w.value))) w = v;
    out.fields[g] = w;
  }
}

void TRound::Retract(const QString& id, const QString& clock) {
  Known(ConflictId(id, clock));
  const auto it = FObjects.find(ConflictId(id, clock));
  if (it == FObjects.end()) return;
  TObject& copy = Load(it->first, it->second);
  for (int f = 0; f < kFieldCount; ++f)
    if (copy.fields[f].clock == clock && copy.seen[f] < clock) {
      copy.seen[f] = clock;
      Outgoing(it->first, TSyncKind::Entry).seen[f] = clock;
      copy.dirty = true;
    }
}

void TRound::Materialize() {
  std::set<QString> used;
  for (const auto& [id, o] : FObjects)
    if (o.kind == TSyncKind::Entry && o.Alive() && !CategoryOf(o.Category()).isEmpty())
      used.insert(CategoryOf(o.Category()));
  // Categories first, so that entries find theirs; one kept only for its entries comes back with its last name.
  std::set<QString> hidden;
  for (auto& [id, o] : FObjects) {
    if (o.kind != TSyncKind::Category) continue;
    const bool visible = o.Alive() || used.count(id);
    if (!visible) {
      if (o.local) hidden.insert(id);
      continue;
    }
    if (!o.local) {
      Load(id, o);
      FCategoryOf[Insert("kategorije", "ID", o, QStringLiteral("Category"), {o.fields[kName].value})] = id;
      FReport.written.categories = true;
    } else if (o.dirty) {
      TSqlStatement name = FDb.Prepare(QStringLiteral("SELECT Category FROM kategorije WHERE ID = ?"));
      name.Bind(1, *o.local);
      if (!name.Step() || !Same(name.Column(0), o.fields[kName].value)) FReport.written.categories = true;
      TSqlStatement st = FDb.Prepare(QStringLiteral("UPDATE kategorije SET Category = ? WHERE ID = ?"));
      st.Bind(1, o.fields[kName].value);
      st.Bind(2, *o.local);
      st.Step();
    }
  }
  TSqlStatement update = FDb.Prepare(
      QStringLiteral("UPDATE notes SET Title = ?, Body = ?, Entered = ?, Cat_id = ?, Favorite = ? WHERE NoteID = ?"));
  TSqlStatement remove = FDb.Prepare(QStringLiteral("DELETE FROM notes WHERE NoteID = ?"));
  // An entry is named as written when a value of it changes (a round writes back this device's own changes as they
  // stand), and the category it leaves with it, as much as the one it goes to; nullopt for a delete.
  TSqlStatement before =
      FDb.Prepare(QStringLiteral("SELECT Title, Body, Entered, Cat_id, Favorite FROM notes WHERE NoteID = ?"));
  const auto touched = [&](qint64 entry, const std::optional<std::vector<QVariant>>& values) {
    before.Reset();
    before.Bind(1, entry);
    if (!before.Step()) return;
    bool changed = !values;
    for (int i = 0; values && i < int(values->size()); ++i)
      if (!Same(before.Column(i), (*values)[size_t(i)])) changed = true;
    if (!changed) return;
    FReport.written.entries.insert(entry);
    if (!before.Column(3).isNull()) FReport.written.entriesIn.insert(before.Column(3).toLongLong());
    if (values) FReport.written.entriesIn.insert((*values)[3].toLongLong());
  };
  for (auto& [id, o] : FObjects) {
    if (o.kind != TSyncKind::Entry) continue;
    const QString categoryId = CategoryOf(o.Category());
    const bool follows = !categoryId.isEmpty() && categoryId != o.Category().toString();
    if (!o.dirty && o.local && !follows) continue;
    const bool alive = o.Alive();
    if (!o.dirty && !alive) continue;
    Load(id, o);
    // An entry whose category another program deleted without it stays as it is.
    if (alive && o.local && o.fields[kCategory].value.isNull()) continue;
    std::optional<qint64> category;
    if (alive && !categoryId.isEmpty()) {
      const auto c = FObjects.find(categoryId);
      if (c != FObjects.end() && c->second.local && !hidden.count(c->first)) category = c->second.local;
    }
    if (category) {
      const std::vector<QVariant> values{
          o.fields[kTitle].value, o.fields[kBody].value, o.fields[kEntered].value, *category,
          o.fields[kFavorite].Written() ? o.fields[kFavorite].value : QVariant(qint64(0))};
      if (!o.local) {
        const qint64 entry =
            Insert("notes", "NoteID", o, QStringLiteral("Title, Body, Entered, Cat_id, Favorite"), values);
        FEntryOf[entry] = id;
        FReport.written.entries.insert(entry);
        FReport.written.entriesIn.insert(*category);
        continue;
      }
      touched(*o.local, values);
      update.Reset();
      for (int i = 0; i < int(values.size()); ++i) update.Bind(i + 1, values[size_t(i)]);
      update.Bind(6, *o.local);
      update.Step();
      continue;
    }
    if (alive) ++FReport.waiting;
    if (o.local) {
      touched(*o.local, std::nullopt);
      remove.Reset();
      remove.Bind(1, *o.local);
      remove.Step();
      Forget(o);
    }
  }
  for (const QString& id : hidden) {
    TObject& o = Load(id, FObjects[id]);
    TSqlStatement st = FDb.Prepare(QStringLiteral("DELETE FROM kategorije WHERE ID = ?"));
    st.Bind(1, *o.local);
    st.Step();
    FReport.written.categories = true;
    Forget(o);
  }
}

void TRound::Forget(TObject& o) {
  (o.kind == TSyncKind::Category ? FCategoryOf : FEntryOf).erase(*o.local);
  o.former = o.local;
  o.local.reset();
  o.dirty = true;
}

qint64 TRound::Insert(const char* table, const char* key, TObject& o, const QString& columns,
                      const std::vector<QVariant>& values) {
  bool former = false;
  if (o.former) {
    TSqlStatement taken =
        FDb.Prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(key)));
    taken.Bind(1, *o.former);
    former = !taken.Step();
  }
  QString marks = QStringLiteral("?");
  for (size_t i = 1; i < values.size(); ++i) marks += QStringLiteral(", ?");
  const QString sql = former
                          ? QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, %4)")
                                .arg(QLatin1String(table), QLatin1String(key), columns, marks)
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), columns, marks);
  // Prepared once a round: the triggers that mark changed rows make each preparing of an insert dearer.
  auto prepared = FInserts.find(sql);
  if (prepared == FInserts.end()) prepared = FInserts.emplace(sql, FDb.Prepare(sql)).first;
  TSqlStatement& st = prepared->second;
  st.Reset();
  int at = 1;
  if (former) st.Bind(at++, *o.former);
  for (const QVariant& v : values) st.Bind(at++, v);
  st.Step();
  o.local = FDb.LastInsertRowId();
  o.dirty = true;
  return *o.local;
}

bool TRound::Changed() const {
  if (!FReport.newDevice.isEmpty() || FKeptChanged || FOldDigest || FMarksChanged || !FNewlyApplied.empty() ||
      !FNamesChanged.empty() || FWall != FLoadedWall || FCounter != FLoadedCounter || FRememberedDir != FFolder.Dir() ||
      !(FRememberedKey == FFolder.Key()))
    return true;
  for (const auto& [id, o] : FObjects)
    if (o.dirty) return true;
  return false;
}

void TRound::Save() {
  TSqlStatement ids =
      FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_ids (uid, kind, local, former, alive, category, digest) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"));
  TSqlStatement states = FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_state (uid, state) VALUES (?, ?)"));
  const quint64 horizon = Horizon();
  const QStringList devices = FFolder.Devices();
  for (auto& [id, stored] : FObjects) {
    if (!stored.dirty) continue;
    Prune(Load(id, stored), horizon, devices);
    const TObject& o = stored;
    // The row as the notebook holds it now, for the next round to pass over it while it is unchanged.
    quint64 digest = 0;
    if (o.local) {
      std::array<QVariant, kFieldCount> values;
      if (o.kind == TSyncKind::Category) {
        values[kName] = o.fields[kName].value;
      } else {
        values[kTitle] = o.fields[kTitle].value;
        values[kBody] = o.fields[kBody].value;
        values[kEntered] = o.fields[kEntered].value;
        const QString category = CategoryOf(o.fields[kCategory].value);
        values[kCategory] = category.isEmpty() ? QVariant() : QVariant(category);
        values[kFavorite] = o.fields[kFavorite].Written() ? o.fields[kFavorite].value : QVariant(qint64(0));
      }
      digest = RowDigest(values);
    }
    ids.Reset();
    ids.Bind(1, id);
    ids.Bind(2, qint64(o.kind == TSyncKind::Category ? 0 : 1));
    ids.Bind(3, o.local ? QVariant(*o.local) : QVariant());
    ids.Bind(4, o.former ? QVariant(*o.former) : QVariant());
    ids.Bind(5, qint64(o.Alive() ? 1 : 0));
    ids.Bind(6, o.fields[kCategory].value);
    ids.Bind(7, qint64(digest));
    ids.Step();
    states.Reset();
    states.Bind(1, id);
    states.BindBlob(2, WriteState(o));
    states.Step();
  }
  SaveApplied();
  TSqlStatement names = FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_names VALUES (?, ?)"));
  for (const QString& device : FNamesChanged) {
    names.Reset();
    names.Bind(1, device);
    names.Bind(2, FNames[device]);
    names.Step();
  }
  TSqlStatement device =
      FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_device VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  device.Bind(1, FDevice);
  device.Bind(2, FMachine);
  device.Bind(3, FFileDev);
  device.Bind(4, FFileIno);
  device.Bind(5, qint64(FSequence));
  device.Bind(6, FWall);
  device.Bind(7, qint64(FCounter));
  device.Bind(8, qint64(FSnapshot));
  device.Bind(9, FSince);
  device.Bind(10, QString());
  device.Step();
  // The key as hexadecimal text, as it has always been kept, made and bound in wiped memory only.
  TSecret key;
  key.AppendHex(FFolder.Key().View());
  TSqlStatement folder = FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_folder VALUES (1, ?, ?)"));
  folder.Bind(1, FFolder.Dir());
  folder.BindSecretText(2, key);
  folder.Step();
  if (FKeptChanged) {
    FDb.Exec(QStringLiteral("DELETE FROM sync_outbox"));
    TSqlStatement kept = FDb.Prepare(QStringLiteral("INSERT INTO sync_outbox VALUES (?, ?, ?)"));
    for (const TKept& k : FKept) {
      kept.Reset();
      kept.Bind(1, k.device);
      kept.Bind(2, qint64(k.sequence));
      kept.BindBlob(3, k.plain);
      kept.Step();
    }
  }
}

void TRound::SaveApplied() {
  std::set<QString> devices;
  for (const auto& [device, sequence] : FApplied) devices.insert(device);
  TSqlStatement upto = FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_applied_upto VALUES (?, ?)"));
  TSqlStatement below = FDb.Prepare(QStringLiteral("DELETE FROM sync_applied WHERE device = ? AND sequence <= ?"));
  for (const QString& device : devices) {
    const quint64 was = FAppliedUpto.count(device) ? FAppliedUpto[device] : 0;
    quint64 now = std::max(was, FSnapshotApplied.count(device) ? FSnapshotApplied[device] : 0);
    while (FApplied.count({device, now + 1})) ++now;
    if (now == was) continue;
    FAppliedUpto[device] = now;
    upto.Reset();
    upto.Bind(1, device);
    upto.Bind(2, qint64(now));
    upto.Step();
    below.Reset();
    below.Bind(1, device);
    below.Bind(2, qint64(now));
    below.Step();
  }
  TSqlStatement applied = FDb.Prepare(QStringLiteral("INSERT OR IGNORE INTO sync_applied VALUES (?, ?)"));
  for (const auto& [device, sequence] : FNewlyApplied) {
    if (sequence <= FAppliedUpto[device]) continue;
    applied.Reset();
    applied.Bind(1, device);
    applied.Bind(2, qint64(sequence));
    applied.Step();
  }
}

// A version replaced knowingly is kept in mind (its clock in the object's "overwritten") so that, should it come
// again, it is not taken for one lost. It comes only in a file: the change file of the device that wrote it, or a
// snapshot of a device that had it as its latest. Once no file can bring it, here or to any device, its clock goes.
//
// A clock that came here in a round is tagged with the first of this device's snapshots to come (or this round's),
// which carries it as replaced. Say that snapshot is S. Once another device's progress record says that it has applied
// S, that device holds a later version and knows this one replaced; only its files written before then (up to its
// own sequence in that record, which is kept, since the record moves on) can bring the version. Once those are gone
// from the folder, each applied here, that device is done with S ("done" below). When every other device here, and
// every device its clocks or progress records name, is done with S or a later snapshot of this device's, and this
// device's own files before the tag are gone too, no file anywhere can bring the version: the writer's change file
// was written before any device heard of it, so before that device applied S, and every snapshot holding it as the
// latest was written before its device applied S. Devices that join later find only files without it. A device that
// has not said how far it has got (silent, or of an earlier version) holds every clock.
quint64 TRound::Horizon() {
  struct THorizonRow {
    quint64 waiting = 0;
    quint64 upto = 0;
    quint64 done = 0;
  };
  std::map<QString, THorizonRow> rows;
  {
    TSqlStatement st = FDb.Prepare(QStringLiteral("SELECT device, self, waiting, upto, done FROM sync_horizon"));
    while (st.Step())
      if (st.Column(1).toString() == FDevice)
        rows[st.Column(0).toString()] = {quint64(st.ColumnInt64(2)), quint64(st.ColumnInt64(3)),
                                         quint64(st.ColumnInt64(4))};
  }
  std::map<QString, quint64> lowest;
  for (const TChangeFileName& file : FFiles)
    if (!lowest.count(file.device)) lowest[file.device] = file.sequence;
  quint64 horizon = lowest.count(FDevice) ? lowest[FDevice] : FSequence + 1;
  std::set<QString> named;
  TSqlStatement put = FDb.Prepare(QStringLiteral("INSERT OR REPLACE INTO sync_horizon VALUES (?, ?, ?, ?, ?)"));
  const QStringList devices = FFolder.Devices();
  for (const QString& device : devices) {
    if (device == FDevice) continue;
    THorizonRow row = rows[device];
    const THorizonRow was = row;
    const std::optional<TChangeFileRead> record = FFolder.ReadRecord(device, QStringLiteral("progress"));
    if (record && record->fault == TChangeFileFault::None) {
      const QJsonObject progress = QJsonDocument::fromJson(record->plain).object();
      for (auto at = progress.begin(); at != progress.end(); ++at) named.insert(at.key());
      const quint64 applied = progress.value(FDevice).toString().toULongLong();
      const quint64 own = progress.value(device).toString().toULongLong();
      if (!row.waiting && FSnapshot > row.done && applied >= FSnapshot && own > 0) {
        row.waiting = FSnapshot;
        row.upto = own;
      }
    }
    if (row.waiting && FAppliedUpto[device] >= row.upto && (!lowest.count(device) || lowest[device] > row.upto)) {
      row.done = row.waiting;
      row.waiting = 0;
    }
    if (row.waiting != was.waiting || row.done != was.done) {
      put.Reset();
      put.Bind(1, device);
      put.Bind(2, FDevice);
      put.Bind(3, qint64(row.waiting));
      put.Bind(4, qint64(row.upto));
      put.Bind(5, qint64(row.done));
      put.Step();
    }
    horizon = std::min(horizon, row.done);
  }
  // A device some record names, whose files have not come here: what it wrote is not out of reach.
  for (const QString& device : named)
    if (device != FDevice && !devices.contains(device)) horizon = 0;
  return horizon;
}

void TRound::Prune(TObject& o, quint64 horizon, const QStringList& devices) {
  const quint64 from = FSnapshotNow ? FSnapshot : FSequence + 1;
  for (int f = 0; f < kFieldCount; ++f) {
    for (auto c = o.overwritten[f].begin(); c != o.overwritten[f].end();) {
      auto carrier = o.carried[f].find(*c);
      if (carrier == o.carried[f].end() || carrier->second.first != FDevice) {
        o.carried[f][*c] = {FDevice, from};
      } else if (carrier->second.second <= horizon && *c != o.fields[f].clock &&
                 (ClockDevice(*c) == FDevice || devices.contains(ClockDevice(*c)))) {
        o.carried[f].erase(carrier);
        c = o.overwritten[f].erase(c);
        continue;
      }
      ++c;
    }
    // Tags of clocks no longer kept go with them.
    std::erase_if(o.carried[f], [&](const auto& tag) { return !o.overwritten[f].count(tag.first); });
  }
}

void TRound::LoadKept() {
  TSqlStatement st = FDb.Prepare(QStringLiteral("SELECT device, sequence, plain FROM sync_outbox ORDER BY rowid"));
  while (st.Step())
    FKept.push_back({st.Column(0).toString(), quint64(st.ColumnInt64(1)), st.ColumnBlob(2).toByteArray()});
}

bool TRound::PublishKept(const TKept& kept) {
  try {
    FFolder.Publish(kept.device, kept.sequence, kept.plain);
    return true;
  } catch (const ESyncFolderError& e) {
    if (e.Fault != TSyncFolderFault::Exists) throw;
  }
  // A file of these very changes is one a round wrote before its notebook learnt that it had.
  const TChangeFileRead there = FFolder.Read({kept.device, kept.sequence, {}});
  return there.fault == TChangeFileFault::None && there.plain == kept.plain;
}

void TRound::Rehome(TKept& kept) {
  if (kept.device == FDevice)
    NewDevice(QStringLiteral("another notebook wrote %1/%2.chg, as this one").arg(kept.device).arg(kept.sequence));
  TChangeSet changes = DecodeChangeSet(kept.plain);
  changes.device = FDevice;
  changes.sequence = ++FSequence;
  if (changes.snapshot) {
    FSnapshot = FSequence;
    FSince = 0;
  }
  kept = {FDevice, FSequence, EncodeChangeSet(changes)};
  FKeptChanged = true;
}

void TRound::PublishAllKept() {
  std::vector<TKept> left;
  std::vector<TKept> published;
  for (TKept& kept : FKept) {
    if (!PublishKept(kept)) {
      FReport.notes << QStringLiteral(
                           "Another notebook wrote %1/%2.chg, as this one: this notebook's changes go out under an "
                           "id of its own with the next round.")
                           .arg(kept.device)
                           .arg(kept.sequence);
      left.push_back(std::move(kept));
      continue;
    }
    FReport.published = kept.sequence;
    published.push_back(std::move(kept));
  }
  FKept = std::move(left);
  if (published.empty()) return;
  // Published, they are the folder's to keep. Should this not reach the notebook, the next round finds them there.
  try {
    TSqlTransaction transaction(FDb);
    TSqlStatement done = FDb.Prepare(QStringLiteral("DELETE FROM sync_outbox WHERE device = ? AND sequence = ?"));
    for (const TKept& kept : published) {
      done.Reset();
      done.Bind(1, kept.device);
      done.Bind(2, qint64(kept.sequence));
      done.Step();
    }
    transaction.Commit();
  } catch (const EDatabaseError& e) {
    FReport.notes << e.Message();
  }
}

void TRound::PutRecords() {
  // How far this device has applied each other's files: the sequence below the first of its files here not applied
  // (one that could not be read), else the last applied. Files before a snapshot may be gone already.
  std::map<QString, quint64> upto;
  for (const auto& [device, sequence] : FAppliedUpto) upto[device] = sequence;
  for (const auto& [device, sequence] : FApplied) upto[device] = std::max(upto[device], sequence);
  std::map<QString, quint64> pending;
  for (const TChangeFileName& file : FFiles)
    if (file.device != FDevice && !Applied(file.device, file.sequence) && !pending.count(file.device))
      pending[file.device] = file.sequence;
  for (const auto& [device, sequence] : pending) upto[device] = std::min(upto[device], sequence - 1);
  QJsonObject progress;
  for (const auto& [device, sequence] : upto) progress.insert(device, QString::number(sequence));
  // And how far this device has written: a device reads from it which of this one's files came before it.
  if (FSequence > 0) progress.insert(FDevice, QString::number(FSequence));
  // Written only when they say something new: every write is a change the sync engine carries to every machine,
  // whose watchers would start a round there, which would write its records again.
  const auto put = [this](const QString& name, const QByteArray& plain) {
    const std::optional<TChangeFileRead> now = FFolder.ReadRecord(FDevice, name);
    if (!now || now->fault != TChangeFileFault::None || now->plain != plain) FFolder.PutRecord(FDevice, name, plain);
  };
  try {
    put(QStringLiteral("name"), FName.toUtf8());
    put(QStringLiteral("progress"), QJsonDocument(progress).toJson(QJsonDocument::Compact));
  } catch (const ESyncFolderError& e) {
    FReport.notes << e.Message();
  }
}

std::vector<TObjectChange> TRound::Snapshot() {
  // Once in as many changes as the notebook has ids: every id's state is read and written out.
  LoadAll();
  std::vector<TObjectChange> all;
  all.reserve(FObjects.size());
  for (auto& [id, stored] : FObjects) {
    const TObject& o = Load(id, stored);
    TObjectChange change;
    change.id = id;
    change.kind = o.kind;
    change.fields = o.fields;
    change.seen = o.seen;
    for (int f = 0; f < kFieldCount; ++f)
      for (const QString& clock : o.overwritten[f]) change.overwritten[f] << clock;
    all.push_back(std::move(change));
  }
  return all;
}

void TRound::Compact() {
  if (FSnapshot <= 1) return;
  constexpr qint64 kGoneAfterMs = 30 * kDayMs;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString& device : FFolder.Devices()) {
    if (device == FDevice) continue;
    // A device silent for long is not waited for.
    QDateTime latest;
    for (const QFileInfo& f : QDir(QDir(FFolder.Dir()).filePath(device)).entryInfoList(QDir::Files))
      latest = std::max(latest, f.lastModified().toUTC());
    if (latest.isValid() && latest.msecsTo(now) > kGoneAfterMs) continue;
    const std::optional<TChangeFileRead> record = FFolder.ReadRecord(device, QStringLiteral("progress"));
    if (!record || record->fault != TChangeFileFault::None) return;
    const QJsonObject progress = QJsonDocument::fromJson(record->plain).object();
    if (progress.value(FDevice).toString().toULongLong() + 1 < FSnapshot) return;
  }
  try {
    for (const TChangeFileName& file : FFolder.ChangeFiles())
      if (file.device == FDevice && file.sequence < FSnapshot) {
        FFolder.Remove(file);
        ++FReport.removed;
      }
  } catch (const ESyncFolderError& e) {
    FReport.notes << e.Message();
  }
}

// Whether the round has nothing to do: no other device's file to apply (or to try again), this notebook's id is its
// own, no row of the notebook was marked as changed since the last round (the triggers that mark them all there
// since), and the folder is the one remembered. Then neither the notebook's tables nor the side tables are read.
bool TRound::NothingNew() {
  if (!FReadAhead.empty() || !FReport.newDevice.isEmpty() || !FMarksTrusted || AnyChangeMarks(FDb)) return false;
  const std::optional<TRememberedFolder> remembered = RememberedFolder(FDb);
  return remembered && remembered->dir == FFolder.Dir() && remembered->key == FFolder.Key();
}

TSyncReport TRound::Run() {
  ReadAhead();
  {
    TSqlTransaction transaction(FDb);
    for (const char* sql : kTables) FDb.Exec(QString::fromLatin1(sql));
    // The marks count from the round that made their triggers, and only for the notebook that keeps this device's
    // id.
    const bool marksWhole = KeepChangeMarks(FDb);
    FMarksChanged = !marksWhole;
    TakeIdentity();
    LoadKept();
    // Change sets a round kept and could not publish go first, in their order: one whose path another notebook
    // took goes out under an id of this notebook's own.
    const bool kept = !FKept.empty();
    for (TKept& k : FKept) {
      if (PublishKept(k)) {
        FReport.published = k.sequence;
        k.plain.clear();
        FKeptChanged = true;
      } else {
        Rehome(k);
      }
    }
    std::erase_if(FKept, [](const TKept& k) { return k.plain.isEmpty(); });
    FMarksTrusted = marksWhole && FReport.newDevice.isEmpty();
    if (!kept && NothingNew()) {
      FReport.device = FDevice;
      FReport.waiting = Waiting();
      Compact();
      return FReport;
    }
    LoadState();
    // A notebook that synced before and now has a folder other than the one it remembers (moved to another, or
    // joined again after leaving one) writes a snapshot there: the folder may hold nothing of what it had.
    const bool newFolder = (FRememberedDir != FFolder.Dir() || !(FRememberedKey == FFolder.Key())) &&
                           (FAll ? !FObjects.empty() : FStoredObjects > 0);
    FAppliedUpto = ReadAppliedUpto(FDb);
    Compare();
    Apply();
    Gather();
    // A round that writes many rows writes them without the triggers: the marks of its own writes are no edits.
    const bool many =
        std::count_if(FObjects.begin(), FObjects.end(), [](const auto& o) { return o.second.dirty; }) >= kManyWrites;
    if (many) SuspendChangeMarks(FDb);
    Materialize();
    if (many) KeepChangeMarks(FDb);
    if (!FOutgoing.empty() || newFolder) {
      FSequence += 1;
      FSince += qint64(FOutgoing.size());
      const qint64 after = FOptions.snapshotAfter > 0 ? FOptions.snapshotAfter : std::max<qint64>(1000, ObjectCount());
      TChangeSet changes{FDevice, FName, FSequence, FSince >= after || newFolder, {}};
      if (changes.snapshot) {
        changes.objects = Snapshot();
        FSnapshot = FSequence;
        FSince = 0;
        FSnapshotNow = true;
      } else {
        changes.objects = std::move(FOutgoing);
      }
      FKept.push_back({FDevice, FSequence, EncodeChangeSet(changes)});
      FKeptChanged = true;
      FReport.publishedChanges = int(changes.objects.size());
      FReport.snapshot = changes.snapshot;
    }
    // A round that brought and found nothing writes nothing: the window sees no change of the notebook.
    if (Changed()) {
      Save();
      // The marks were all read, and those of the round's own writes are no edits of this device.
      ClearChangeMarks(FDb, ObjectCount());
      transaction.Commit();
    }
  }
  // A round that read only some ids counts the waiting entries in the side table.
  if (FMarksTrusted) FReport.waiting = Waiting();
  FReport.device = FDevice;
  // Only what the notebook keeps goes into the folder: a round that could not commit has published nothing, and one
  // stopped after its commit publishes with the next round, under the same id.
  try {
    PublishAllKept();
  } catch (const ESyncFolderError& e) {
    throw ESyncFolderError(
        e.Fault, e.Message() + QStringLiteral(" The notebook keeps its changes; the next round publishes them."));
  }
  PutRecords();
  // A snapshot not in the folder yet stands for nothing there.
  if (FKept.empty()) Compact();
  return FReport;
}

}  // namespace

QString ConflictMarker(TSyncLanguage language, const QString& device, qint64 wallMs) {
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC);
  if (language == TSyncLanguage::Serbian)
    return QStringLiteral("(sukob: %1, %2 UTC)").arg(device, when.toString(QStringLiteral("dd.MM.yyyy. HH:mm")));
  return QStringLiteral("(conflict: %1, %2 UTC)").arg(device, when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

std::optional<TRememberedFolder> RememberedFolder(TSqlDatabase& db) {
  if (!HasTable(db, "sync_folder")) return std::nullopt;
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT dir, key FROM sync_folder"));
  if (!st.Step()) return std::nullopt;
  // Read from the engine's own row straight into wiped memory. A key that is no hexadecimal text is none: the folder
  // does not open with it, and says so.
  TRememberedFolder remembered{st.Column(0).toString(), {}};
  if (!remembered.key.AppendUnhex(st.ColumnUtf8(1))) remembered.key.Clear();
  return remembered;
}

void ForgetFolder(TSqlDatabase& db) {
  if (HasTable(db, "sync_folder")) db.Exec(QStringLiteral("DELETE FROM sync_folder"));
}

TSyncReport SyncRound(TSqlDatabase& db, TSyncFolder& folder, const TSyncOptions& options) {
  return TRound(db, folder, options).Run();
}
