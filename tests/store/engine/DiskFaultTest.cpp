// Every operation that writes a notebook, with its Nth write or sync failing or cut off by the end of the process,
// for N = 1, 2, … until it runs through untouched: each time the notebook opens with one key, the engine's check
// finds it whole, and it holds exactly the entries of before the operation or of after it, never a mix; an operation
// that says it failed leaves it as before, and nothing of its own beside it.
#include "FaultyDisk.h"
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Passphrase.h"
#include "store/engine/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a notebook file holds, read through the plain disk.
struct TLook {
  bool exists = false;
  // Why it does not open whole with the key; empty when it does.
  QString error;
  // Each entry's category, title, body, date and favourite flag, in the order of their text.
  std::vector<std::string> entries;
  qint64 categories = 0;
  bool Opens() const { return exists && error.isEmpty(); }
};

// The program's password, kept once: a key keeps what it derived for the last file's salt, and every run starts from
// the same file.
const TNotebookKey& ProgramKey() {
  static const TNotebookKey key;
  return key;
}

TLook Look(const QString& path, const TNotebookKey& key) {
  TLook look;
  look.exists = QFileInfo::exists(path);
  if (!look.exists) return look;
  try {
    // The engine's check of the whole file, after the engine has undone a change left half-way.
    look.categories = CheckNotebook(path, key).categories;
    TSqlDatabase db(path, key, TSqlDatabase::OpenMode::ReadOnly);
    TSqlStatement st = db.Prepare(
        QStringLiteral("SELECT k.Category, n.Title, n.Body, n.Entered, n.Favorite FROM notes n JOIN kategorije k ON "
                       "k.ID = n.Cat_id ORDER BY n.NoteID"));
    while (st.Step())
      look.entries.push_back(QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(st.Column(0).toString(), st.Column(1).toString(), st.Column(2).toString(),
                                      st.Column(3).toString(), st.Column(4).toString())
                                 .toStdString());
    std::sort(look.entries.begin(), look.entries.end());
  } catch (const EDatabaseError& e) {
    look.error = e.Message();
  }
  return look;
}

// The files in `dir`, hidden ones too.
QStringList Listing(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Whether every file in `dir` is one of `names` or a hidden file a run left (one starting with a prefix in `left`).
bool OnlyFiles(const QString& dir, const QStringList& names, const QStringList& left) {
  for (const QString& f : Listing(dir)) {
    if (names.contains(f)) continue;
    if (std::none_of(left.begin(), left.end(), [&f](const QString& p) { return f.startsWith(p); })) return false;
  }
  return true;
}

// How an operation under the faulty disk ended.
enum class TOutcome {
  Done,     // it said it succeeded
  Failed,   // it raised the engine's error
  Crashed,  // the process ended at the Nth write or sync
};

const char* OutcomeName(TOutcome outcome) {
  switch (outcome) {
    case TOutcome::Done: return "done";
    case TOutcome::Failed: return "failed";
    case TOutcome::Crashed: return "crashed";
  }
  return "";
}

struct TOperation {
  const char* name;
  // Lays out the folder as it is before the operation.
  std::function<void(const QString& dir)> prepare;
  std::function<void(const QString& dir)> run;
  // Checks the folder as the operation left it.
  std::function<void(const QString& dir, TOutcome outcome)> check;
  // Whether only the engine's own steps on files are counted, not the engine's writes and syncs.
  bool fileStepsOnly = false;
};

// Runs `op` with its Nth write or sync meeting `fault`, a crash in a child process of its own; returns how it ended
// and whether the Nth came at all.
std::pair<TOutcome, bool> RunWithFault(const TOperation& op, const QString& dir, TFault fault, int n) {
  if (!IsCrash(fault)) {
    const TFaultyDisk disk(fault, n, op.fileStepsOnly);
    TOutcome outcome = TOutcome::Done;
    try {
      op.run(dir);
    } catch (const EDatabaseError&) {
      outcome = TOutcome::Failed;
    }
    return {outcome, TFaultyDisk::Hit()};
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 0;
    try {
      const TFaultyDisk disk(fault, n, op.fileStepsOnly);
      op.run(dir);
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "the child process did not end by itself";
    return {TOutcome::Failed, false};
  }
  const int code = WEXITSTATUS(status);
  if (code == kCrashExitCode) return {TOutcome::Crashed, true};
  return {code == 0 ? TOutcome::Done : TOutcome::Failed, false};
}

// N = 1, 2, … for each kind of fault, until the operation runs through without meeting it; prints at which N it
// got through for each kind, and returns that N for the last kind.
int RunUntilDone(const TOperation& op) {
  int last = 0;
  for (TFault fault : {TFault::FailOnce, TFault::FailOnward, TFault::Crash, TFault::TornCrash}) {
    int n = 1;
    for (;; ++n) {
      SCOPED_TRACE(testing::Message() << op.name << ", " << FaultName(fault) << " number " << n);
      const QTemporaryDir dir;
      op.prepare(dir.path());
      if (testing::Test::HasFatalFailure()) return 0;
      const auto [outcome, hit] = RunWithFault(op, dir.path(), fault, n);
      SCOPED_TRACE(OutcomeName(outcome));
      op.check(dir.path(), outcome);
      if (testing::Test::HasFailure()) return 0;
      if (!hit) {
        EXPECT_EQ(outcome, TOutcome::Done) << "without a fault the operation succeeds";
        break;
      }
      if (n >= 2000) {
        ADD_FAILURE() << "the operation never got through";
        return 0;
      }
    }
    std::printf("[          ] %s: got through at N = %d with %s\n", op.name, n, FaultName(fault));
    last = n;
  }
  return last;
}

// A notebook of a few pages: two categories, a dozen entries, one of them with a body of several pages.
void SeedEntries(TSqlDatabase& db) {
  db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
  db.Exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
                     "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                     "SELECT 'naslov ' || i, printf('%.*c', 300 + 100 * i, 'a'), '2024-01-0' || (1 + i % 9), "
                     "1 + i % 2, i % 3 = 0 FROM n"));
  db.Exec(QStringLiteral("UPDATE notes SET Body = printf('%.*c', 6000, 'z') WHERE NoteID = 5"));
}

// The notebook every operation starts from, made once through the plain disk, and what it holds.
struct TTemplate {
  QTemporaryDir dir;
  QString path;
  TLook look;
  QByteArray bytes;
};

TTemplate MakeTemplate(const std::function<void(TSqlDatabase&)>& seed) {
  TTemplate made;
  made.path = made.dir.filePath(QStringLiteral("db.mdb"));
  CreateNotebook(made.path, ProgramKey(), seed);
  made.look = Look(made.path, ProgramKey());
  QFile f(made.path);
  if (f.open(QIODevice::ReadOnly)) made.bytes = f.readAll();
  return made;
}

const TTemplate& Template() {
  static const TTemplate t = MakeTemplate(SeedEntries);
  return t;
}

// Over a thousand pages: the backup copies it page by page in two steps, and pauses between them.
const TTemplate& LargeTemplate() {
  static const TTemplate t = MakeTemplate([](TSqlDatabase& db) {
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    db.Exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
                       "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                       "SELECT 'seed ' || i, hex(randomblob(500)), '2024-01-01', 1, 0 FROM n"));
  });
  return t;
}

void Place(const TTemplate& t, const QString& dir) {
  ASSERT_TRUE(t.look.Opens()) << t.look.error.toStdString();
  ASSERT_FALSE(t.look.entries.empty());
  QFile f(QDir(dir).filePath(QStringLiteral("db.mdb")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(t.bytes), t.bytes.size());
}

void PlaceTemplate(const QString& dir) {
  Place(Template(), dir);
  ASSERT_EQ(Template().look.entries.size(), 12u);
}

// A new notebook, at `path`, that either is not there or opens whole holding `after`; not there (and nothing of the
// operation's beside it) when the operation failed, there when it said it succeeded.
void ExpectNewNotebook(const QString& dir, const QString& name, TOutcome outcome, const std::vector<std::string>& after,
                       const QStringList& others, const TNotebookKey& key = ProgramKey()) {
  const TLook look = Look(QDir(dir).filePath(name), key);
  if (look.exists) {
    EXPECT_TRUE(look.Opens()) << look.error.toStdString();
    EXPECT_EQ(look.entries, after);
  }
  const QString left = TNewFile::Prefix(QDir(dir).filePath(name), "new");
  switch (outcome) {
    case TOutcome::Done: EXPECT_TRUE(look.exists) << "the operation said it made it"; break;
    case TOutcome::Failed:
      EXPECT_FALSE(look.exists) << "the operation said it failed";
      EXPECT_EQ(Listing(dir), others) << "a failed operation leaves nothing of its own";
      break;
    case TOutcome::Crashed: break;
  }
  EXPECT_TRUE(OnlyFiles(dir, others + QStringList{name}, {left})) << Listing(dir).join(QLatin1Char(' ')).toStdString();
}

}  // namespace

TEST(DiskFaults, Create) {
  RunUntilDone({"create", [](const QString&) {},
                [](const QString& dir) { CreateNotebook(QDir(dir).filePath(QStringLiteral("db.mdb"))); },
                [](const QString& dir, TOutcome outcome) {
                  ExpectNewNotebook(dir, QStringLiteral("db.mdb"), outcome, {}, {});
                  const TLook look = Look(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey());
                  if (look.Opens()) {
                    EXPECT_EQ(look.categories, 0);
                  }
                }});
}

TEST(DiskFaults, Import) {
  const QByteArray json = WriteExport(ReadNotebook(Template().path), TExportFormat::Json);
  RunUntilDone({"import", [](const QString&) {},
                [&json](const QString& dir) { ImportJsonExport(json, QDir(dir).filePath(QStringLiteral("db.mdb"))); },
                [](const QString& dir, TOutcome outcome) {
                  ExpectNewNotebook(dir, QStringLiteral("db.mdb"), outcome, Template().look.entries, {});
                  const TLook look = Look(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey());
                  if (look.Opens()) {
                    EXPECT_EQ(look.categories, 2);
                  }
                }});
}

TEST(DiskFaults, Backup) {
  RunUntilDone({"backup", PlaceTemplate,
                [](const QString& dir) {
                  BackupNotebook(QDir(dir).filePath(QStringLiteral("db.mdb")),
                                 QDir(dir).filePath(QStringLiteral("copy.mdb")));
                },
                [](const QString& dir, TOutcome outcome) {
                  ExpectNewNotebook(dir, QStringLiteral("copy.mdb"), outcome, Template().look.entries,
                                    {QStringLiteral("db.mdb")});
                  const TLook source = Look(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey());
                  EXPECT_TRUE(source.Opens()) << source.error.toStdString();
                  EXPECT_EQ(source.entries, Template().look.entries) << "a backup only reads the notebook";
                }});
}

// One entry's body changed, long enough to take pages of its own, in one transaction of the engine's, with the
// notebook's rollback journal and through the engine's log (as the main window saves).
TEST(DiskFaults, Save) {
  const QString body = QString(5000, QChar(0x0107));
  std::vector<std::string> after = Template().look.entries;
  ASSERT_EQ(after.size(), 12u);
  // The third entry, "naslov 3".
  const auto third = std::find_if(after.begin(), after.end(),
                                  [](const std::string& e) { return e.find("|naslov 3|") != std::string::npos; });
  ASSERT_NE(third, after.end());
  {
    QStringList fields = QString::fromStdString(*third).split(QLatin1Char('|'));
    fields[2] = body;
    *third = fields.join(QLatin1Char('|')).toStdString();
    std::sort(after.begin(), after.end());
  }
  for (const bool log : {false, true}) {
    RunUntilDone({log ? "save through the log" : "save", PlaceTemplate,
                  [&body, log](const QString& dir) {
                    TSqlDatabase db(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey(),
                                    TSqlDatabase::OpenMode::MustExist);
                    if (log) db.UseWriteAheadLog();
                    TSqlTransaction t(db);
                    TSqlStatement st = db.Prepare(QStringLiteral("UPDATE notes SET Body = ? WHERE NoteID = 3"));
                    st.Bind(1, body);
                    st.Step();
                    t.Commit();
                  },
                  [&after](const QString& dir, TOutcome outcome) {
                    const TLook look = Look(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey());
                    ASSERT_TRUE(look.Opens()) << look.error.toStdString();
                    const bool before = look.entries == Template().look.entries;
                    EXPECT_TRUE(before || look.entries == after) << "the entries of before or of after the save";
                    if (outcome == TOutcome::Done) {
                      EXPECT_EQ(look.entries, after) << "the save said it was made";
                    }
                    if (outcome == TOutcome::Failed) {
                      EXPECT_TRUE(before) << "the save said it failed";
                    }
                  }});
  }
}

// From the program's password to another key: exactly one of the two opens the notebook, whole, with its entries; a
// change that failed leaves the old key and nothing beside the notebook, and the next change clears what one that
// was cut off left.
TEST(DiskFaults, ChangeOfKey) {
  const TNotebookKey next(QStringLiteral("beta"));
  RunUntilDone({"change of key", PlaceTemplate,
                [&next](const QString& dir) {
                  ChangeNotebookKey(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey(), next);
                },
                [&next](const QString& dir, TOutcome outcome) {
                  const QString path = QDir(dir).filePath(QStringLiteral("db.mdb"));
                  const TLook old = Look(path, ProgramKey());
                  const TLook now = Look(path, next);
                  ASSERT_NE(old.Opens(), now.Opens()) << "exactly one of the keys opens it: " << old.error.toStdString()
                                                      << " / " << now.error.toStdString();
                  EXPECT_EQ((old.Opens() ? old : now).entries, Template().look.entries);
                  if (outcome == TOutcome::Done) {
                    EXPECT_TRUE(now.Opens()) << "the change said it was made";
                  }
                  if (outcome == TOutcome::Failed) {
                    EXPECT_TRUE(old.Opens()) << "the change said it failed";
                    EXPECT_EQ(Listing(dir), QStringList{QStringLiteral("db.mdb")});
                  }
                  if (outcome != TOutcome::Crashed) return;
                  // The next change, from whichever key opens it to the other, clears what the one cut off left.
                  const TNotebookKey from = old.Opens() ? ProgramKey() : next;
                  const TNotebookKey to = old.Opens() ? next : ProgramKey();
                  EXPECT_NO_THROW(ChangeNotebookKey(path, from, to));
                  EXPECT_EQ(Listing(dir), QStringList{QStringLiteral("db.mdb")});
                  EXPECT_EQ(Look(path, to).entries, Template().look.entries);
                }});
}

namespace {

// How many saves ("w 0" up to "w k-1") `look` holds besides the large notebook's entries; -1 when it holds anything
// else.
int SavesHeld(const TLook& look) {
  const std::vector<std::string>& seeded = LargeTemplate().look.entries;
  if (look.entries.size() < seeded.size()) return -1;
  const int k = int(look.entries.size() - seeded.size());
  std::vector<std::string> expected = seeded;
  for (int i = 0; i < k; ++i) expected.push_back(QStringLiteral("Posao|w %1||2024-01-01|0").arg(i).toStdString());
  std::sort(expected.begin(), expected.end());
  return look.entries == expected ? k : -1;
}

}  // namespace

// A backup whose copy page by page is started over by a save at each of its pauses falls back to copying the whole
// file through the engine's own file code. Failed or cut off at any step of that, it leaves no copy or a whole one
// holding the entries of one moment, and the notebook holds every save.
TEST(DiskFaults, BackupWhileSavesKeepComing) {
  const int steps =
      RunUntilDone({"backup while saves keep coming", [](const QString& dir) { Place(LargeTemplate(), dir); },
                    [](const QString& dir) {
                      const QString file = QDir(dir).filePath(QStringLiteral("db.mdb"));
                      TSqlDatabase saver(file, ProgramKey(), TSqlDatabase::OpenMode::MustExist);
                      int saves = 0;
                      SetBackupPauseHook([&](TBackupPause pause) {
                        if (pause != TBackupPause::PagesCopied) return;
                        saver.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                                                  "VALUES ('w %1', '', '2024-01-01', 1, 0)")
                                       .arg(saves++));
                      });
                      const auto unhook = qScopeGuard([] { SetBackupPauseHook({}); });
                      BackupNotebook(file, QDir(dir).filePath(QStringLiteral("copy.mdb")));
                    },
                    [](const QString& dir, TOutcome outcome) {
                      const TLook source = Look(QDir(dir).filePath(QStringLiteral("db.mdb")), ProgramKey());
                      ASSERT_TRUE(source.Opens()) << source.error.toStdString();
                      const int saved = SavesHeld(source);
                      EXPECT_GE(saved, 0) << "the notebook holds the seeded entries and every save";
                      const TLook copy = Look(QDir(dir).filePath(QStringLiteral("copy.mdb")), ProgramKey());
                      if (copy.exists) {
                        EXPECT_TRUE(copy.Opens()) << copy.error.toStdString();
                        const int held = SavesHeld(copy);
                        EXPECT_GE(held, 0) << "the copy holds the entries of one moment";
                        EXPECT_LE(held, saved);
                      }
                      const QString left = TNewFile::Prefix(QDir(dir).filePath(QStringLiteral("copy.mdb")), "new");
                      if (outcome == TOutcome::Done) {
                        EXPECT_TRUE(copy.exists) << "the backup said it made it";
                      }
                      if (outcome == TOutcome::Failed) {
                        EXPECT_EQ(Listing(dir), QStringList{QStringLiteral("db.mdb")})
                            << "a failed backup leaves nothing";
                      }
                      EXPECT_TRUE(OnlyFiles(dir, {QStringLiteral("db.mdb"), QStringLiteral("copy.mdb")}, {left}))
                          << Listing(dir).join(QLatin1Char(' ')).toStdString();
                    },
                    true});
  // Made, synced, named and its folder synced: a backup that never fell back has no more steps than that.
  EXPECT_GT(steps, 5) << "the backup copied the whole file";
}
