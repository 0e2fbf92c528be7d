// The sync folder: what one device publishes another reads, whole or not at
// all; a file that was altered, cut short, renamed or made with another key is
// a fault with a message naming it, never plain text; nothing is ever written
// over a change file; a folder of another notebook is refused.
#include "store/engine/Notebook.h"
#include "store/engine/NotebookKey.h"
#include "store/engine/Sqlite.h"
#include "store/sync/SyncFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// A copy of the file (QFile::copy would put each on the disk first).
bool Copy(const QString& from, const QString& to) {
  QFile f(to);
  return QFileInfo(from).isFile() && f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(ReadFile(from)) >= 0;
}

const QByteArray kPlain = QByteArrayLiteral("Entry: the mountain path, summer of '98.");  // 40 bytes

// The file names in a folder, hidden ones too.
QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::string FaultName(TChangeFileFault fault) {
  switch (fault) {
    case TChangeFileFault::None: return "none";
    case TChangeFileFault::Unauthentic: return "unauthentic";
    case TChangeFileFault::Truncated: return "truncated";
    case TChangeFileFault::NewerVersion: return "newer version";
    case TChangeFileFault::Unreadable: return "unreadable";
  }
  return "?";
}

// Runs twice: where the file system gives a file a second name, and as on one
// without hard links (a FAT stick through FUSE, many network shares).
class SyncFolderTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    SetFileLinksForTest(GetParam());
    SetPassphraseRoundsForTest(10);
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("folder")));
  }
  void TearDown() override {
    SetFileStepHook({});
    SetFileLinksForTest(true);
    SetPassphraseRoundsForTest(0);
  }

  QString Dir() const { return tmp.filePath(QStringLiteral("folder")); }
  QString In(const QString& relative) const { return Dir() + QLatin1Char('/') + relative; }

  // Publishes kPlain as device "dev", sequence 7, and gives its path.
  QString Published(TSyncFolder& folder) {
    folder.Publish(QStringLiteral("dev"), 7, kPlain);
    return In(QStringLiteral("dev/7.chg"));
  }

  QTemporaryDir tmp;
};

INSTANTIATE_TEST_SUITE_P(Links, SyncFolderTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithLinks" : "WithoutLinks"; });

TEST_P(SyncFolderTest, WhatOneDevicePublishesAnotherReads) {
  TSyncFolder a = TSyncFolder::Join(Dir(), TNotebookKey());
  a.Publish(QStringLiteral("a1"), 10, "ten");
  a.Publish(QStringLiteral("a1"), 2, "two");
  a.Publish(QStringLiteral("a1"), 0, "");
  a.Publish(QStringLiteral("B-2_x"), 1, kPlain);
  a.PutRecord(QStringLiteral("a1"), QStringLiteral("progress"), "first");
  a.PutRecord(QStringLiteral("a1"), QStringLiteral("progress"), "second");

  // Another machine's notebook: the same password, its own notebook file.
  const TSyncFolder b = TSyncFolder::Join(Dir(), TNotebookKey());
  EXPECT_TRUE(b.Key() == a.Key());
  EXPECT_EQ(b.Key().Size(), 32u);
  EXPECT_EQ(b.Devices(), (QStringList{QStringLiteral("B-2_x"), QStringLiteral("a1")}));
  const QList<TChangeFileName> files = b.ChangeFiles();
  ASSERT_EQ(files.size(), 4);
  const std::pair<const char*, quint64> order[] = {{"B-2_x", 1}, {"a1", 0}, {"a1", 2}, {"a1", 10}};
  const QByteArray plains[] = {kPlain, "", "two", "ten"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(files[i].device, QLatin1String(order[i].first));
    EXPECT_EQ(files[i].sequence, order[i].second);
    EXPECT_TRUE(QFileInfo(files[i].path).isFile()) << files[i].path.toStdString();
    const TChangeFileRead read = b.Read(files[i]);
    EXPECT_EQ(read.fault, TChangeFileFault::None) << read.message.toStdString();
    EXPECT_EQ(read.plain, plains[i]);
  }
  // What lies in the folder is not the text.
  EXPECT_FALSE(ReadFile(In(QStringLiteral("B-2_x/1.chg"))).contains("mountain"));

  const std::optional<TChangeFileRead> record = b.ReadRecord(QStringLiteral("a1"), QStringLiteral("progress"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->plain, "second");
  EXPECT_FALSE(b.ReadRecord(QStringLiteral("a1"), QStringLiteral("other")).has_value());
  EXPECT_FALSE(b.ReadRecord(QStringLiteral("nobody"), QStringLiteral("progress")).has_value());

  // The key remembered opens the folder again, with no notebook key at all.
  const TSyncFolder later = TSyncFolder::Open(Dir(), a.Key());
  EXPECT_EQ(later.Read(files[0]).plain, kPlain);

  // Nothing but the key file and the devices' folders and files is left behind.
  EXPECT_EQ(Names(Dir()),
            (QStringList{QStringLiteral("B-2_x"), QStringLiteral("a1"), QStringLiteral("notarium-sync.key")}));
  EXPECT_EQ(Names(In(QStringLiteral("a1"))), (QStringList{QStringLiteral("0.chg"), QStringLiteral("10.chg"),
                                                          QStringLiteral("2.chg"), QStringLiteral("progress.rec")}));

  a.Remove(files[1]);
  a.Remove(files[1]);  // gone already: no error
  EXPECT_EQ(b.ChangeFiles().size(), 3);
}

// A folder written by an earlier run (of this version of the format) reads
// the same: the folder key derived from the program's password and the key
// file's salt, a change file and a record as they lay in that folder.
TEST_P(SyncFolderTest, AFolderWrittenEarlierReadsTheSame) {
  WriteFile(In(QStringLiteral("notarium-sync.key")),
            "notarium-sync-folder 1\nkey password\nrounds 64000\nsalt 160de69cbdad0b2de0c00fb62411b261\n"
            "verifier 91523329afffef6aaea0ba266d8e707d4710ffb9dfaa4f8ffc3b3a0b528227fc\n");
  ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("dev")));
  WriteFile(In(QStringLiteral("dev/1.chg")),
            QByteArray::fromHex("4e54524d53594e430001430364657600000000000000010000000000000022ec7cfbada064e8e670bda0bc"
                                "6156f0dde6da165564ace2dd8709997ce5584178d9bfa1aec2200f900d708aba8b9dbac246327025fb8c"
                                "c6d8ff7c660e7b5b"));
  WriteFile(In(QStringLiteral("dev/r.rec")),
            QByteArray::fromHex("4e54524d53594e43000152036465760172000000000000000f2143692fb86becf157b6a59dc7a741afc3ed"
                                "f9781180889cf5d653243ae48f2f6549c70d3acdc5a600ebee"));
  const TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  EXPECT_EQ(folder.Key().View().toByteArray().toHex(),
            "0cbb89aee034022548a8fd41b70fe0fcf07494f89c4596354b316d6a9feea620");
  const TChangeFileRead change = folder.Read({QStringLiteral("dev"), 1, {}});
  EXPECT_EQ(change.fault, TChangeFileFault::None) << change.message.toStdString();
  EXPECT_EQ(QString::fromUtf8(change.plain), QStringLiteral("Naslov\nTekst bilješke: čćšžđ"));
  EXPECT_EQ(folder.ReadRecord(QStringLiteral("dev"), QStringLiteral("r"))->plain, R"({"progress": 3})");
}

TEST_P(SyncFolderTest, APassphraseFolderOpensWithThatPassphraseOnly) {
  const TSyncFolder made = TSyncFolder::Join(Dir(), TNotebookKey::Passphrase(QStringLiteral("šuma i more")));
  // Another machine, the same passphrase given there.
  const TSyncFolder joined = TSyncFolder::Join(Dir(), TNotebookKey::Passphrase(QStringLiteral("šuma i more")));
  EXPECT_TRUE(joined.Key() == made.Key());
  // The program's password gives another key altogether.
  QTemporaryDir other;
  const TSyncFolder plain = TSyncFolder::Join(other.path(), TNotebookKey());
  EXPECT_FALSE(plain.Key() == made.Key());
}

// What stands in a folder besides change files: Syncthing's marker folder and
// temporary files, its conflict copies, and anything a user put there.
TEST_P(SyncFolderTest, ListingsLeaveOutEverythingButChangeFiles) {
  TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  folder.Publish(QStringLiteral("dev"), 1, kPlain);
  const QString one = In(QStringLiteral("dev/1.chg"));
  for (const char* name : {"dev/1.sync-conflict-20261214-070102-ABCDEFG.chg", "dev/.syncthing.2.chg.tmp", "dev/03.chg",
                           "dev/x.chg", "dev/4.chg.bak", "dev/-5.chg", "dev/99999999999999999999.chg", "readme.txt"})
    ASSERT_TRUE(Copy(one, In(QLatin1String(name)))) << name;
  ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("dev/6.chg")));
  ASSERT_TRUE(QFile::link(one, In(QStringLiteral("dev/8.chg"))));
  for (const char* dir : {".stfolder", ".stversions/dev", "two words", "a.b"})
    ASSERT_TRUE(QDir(Dir()).mkpath(QLatin1String(dir)));

  EXPECT_EQ(folder.Devices(), QStringList{QStringLiteral("dev")});
  const QList<TChangeFileName> files = folder.ChangeFiles();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].sequence, 1u);
  // Two writers of one path are told apart from a foreign file.
  EXPECT_EQ(folder.ConflictCopies(),
            QStringList{In(QStringLiteral("dev/1.sync-conflict-20261214-070102-ABCDEFG.chg"))});
}

// A change file as a sync engine may bring it: altered on the way, cut short,
// of a later version, under another name, or of another folder.
struct BadFile {
  const char* what;
  std::function<void(const QString& path, const QString& dir)> spoil;
  TChangeFileFault fault;
};

void Flip(const QString& path, qsizetype at) {
  QByteArray bytes = ReadFile(path);
  ASSERT_LT(at < 0 ? -at : at, bytes.size() + 1);
  bytes[at < 0 ? bytes.size() + at : at] = char(bytes[at < 0 ? bytes.size() + at : at] ^ 0x01);
  WriteFile(path, bytes);
}

void Cut(const QString& path, qsizetype size) { WriteFile(path, ReadFile(path).left(size)); }

// The header of "dev"'s file 7: magic 0-7, version 8-9, kind 10, the device's
// length 11 and name 12-14, the sequence 15-22, the length 23-30, the nonce 31-42,
// the cipher text 43-82, the tag 83-98.
const BadFile kBadFiles[] = {
    {"a byte of the magic flipped", [](auto& p, auto&) { Flip(p, 0); }, TChangeFileFault::Unauthentic},
    {"the version made 257", [](auto& p, auto&) { Flip(p, 8); }, TChangeFileFault::NewerVersion},
    {"the version made 0", [](auto& p, auto&) { Flip(p, 9); }, TChangeFileFault::Unauthentic},
    {"the kind flipped", [](auto& p, auto&) { Flip(p, 10); }, TChangeFileFault::Unauthentic},
    {"the device's name flipped", [](auto& p, auto&) { Flip(p, 13); }, TChangeFileFault::Unauthentic},
    {"the sequence flipped", [](auto& p, auto&) { Flip(p, 22); }, TChangeFileFault::Unauthentic},
    {"the length made longer", [](auto& p, auto&) { Flip(p, 30); }, TChangeFileFault::Truncated},
    {"a byte of the nonce flipped", [](auto& p, auto&) { Flip(p, 35); }, TChangeFileFault::Unauthentic},
    {"the first byte of the text flipped", [](auto& p, auto&) { Flip(p, 43); }, TChangeFileFault::Unauthentic},
    {"the last byte of the text flipped", [](auto& p, auto&) { Flip(p, 82); }, TChangeFileFault::Unauthentic},
    {"a byte of the tag flipped", [](auto& p, auto&) { Flip(p, -1); }, TChangeFileFault::Unauthentic},
    {"a byte added", [](auto& p, auto&) { WriteFile(p, ReadFile(p) + 'x'); }, TChangeFileFault::Unauthentic},
    {"empty", [](auto& p, auto&) { Cut(p, 0); }, TChangeFileFault::Truncated},
    {"cut in the magic", [](auto& p, auto&) { Cut(p, 5); }, TChangeFileFault::Truncated},
    {"cut in the device's name", [](auto& p, auto&) { Cut(p, 13); }, TChangeFileFault::Truncated},
    {"cut after the nonce", [](auto& p, auto&) { Cut(p, 43); }, TChangeFileFault::Truncated},
    {"cut in the text", [](auto& p, auto&) { Cut(p, 60); }, TChangeFileFault::Truncated},
    {"the tag's last byte cut", [](auto& p, auto&) { Cut(p, 98); }, TChangeFileFault::Truncated},
    {"of a later version",
     [](auto& p, auto&) {
       QByteArray bytes = ReadFile(p);
       bytes[8] = 0;
       bytes[9] = 2;
       WriteFile(p, bytes);
     },
     TChangeFileFault::NewerVersion},
    {"not a change file at all", [](auto& p, auto&) { WriteFile(p, "Dear diary, today I synced"); },
     TChangeFileFault::Unauthentic},
    {"another sequence's file under this name",
     [](auto& p, auto& dir) {
       QFile::remove(p);
       Copy(dir + QStringLiteral("/dev/8.chg"), p);
     },
     TChangeFileFault::Unauthentic},
    {"another device's file under this name",
     [](auto& p, auto& dir) {
       QFile::remove(p);
       Copy(dir + QStringLiteral("/ved/7.chg"), p);
     },
     TChangeFileFault::Unauthentic},
    {"a record under this name",
     [](auto& p, auto& dir) {
       QFile::remove(p);
       Copy(dir + QStringLiteral("/dev/x.rec"), p);
     },
     TChangeFileFault::Unauthentic},
    {"of another notebook's folder",
     [](auto& p, auto& dir) {
       const QString other = dir + QStringLiteral("/../other");
       QDir().mkpath(other);
       TSyncFolder theirs = TSyncFolder::Join(other, TNotebookKey::Passphrase(QStringLiteral("theirs")));
       theirs.Publish(QStringLiteral("dev"), 7, kPlain);
       QFile::remove(p);
       Copy(other + QStringLiteral("/dev/7.chg"), p);
     },
     TChangeFileFault::Unauthentic},
    {"gone", [](auto& p, auto&) { QFile::remove(p); }, TChangeFileFault::Unreadable},
    {"a link to the file",
     [](auto& p, auto& dir) {
       QFile::rename(p, dir + QStringLiteral("/elsewhere"));
       QFile::link(dir + QStringLiteral("/elsewhere"), p);
     },
     TChangeFileFault::Unreadable},
    {"a folder",
     [](auto& p, auto&) {
       QFile::remove(p);
       QDir().mkpath(p);
     },
     TChangeFileFault::Unreadable},
};

// A copy of the folder `from` (one level of device folders) in `to`.
void CopyFolder(const QString& from, const QString& to) {
  for (const QString& name : Names(from)) {
    const QString source = from + QLatin1Char('/') + name, target = to + QLatin1Char('/') + name;
    if (QFileInfo(source).isDir()) {
      QDir().mkpath(target);
      CopyFolder(source, target);
    } else {
      Copy(source, target);
    }
  }
}

TEST_P(SyncFolderTest, ABadChangeFileIsAFaultNamingItAndGivesNoText) {
  TSyncFolder pristine = TSyncFolder::Join(Dir(), TNotebookKey());
  pristine.Publish(QStringLiteral("dev"), 7, kPlain);
  pristine.Publish(QStringLiteral("dev"), 8, kPlain);
  pristine.Publish(QStringLiteral("ved"), 7, kPlain);
  pristine.PutRecord(QStringLiteral("dev"), QStringLiteral("x"), kPlain);
  ASSERT_EQ(ReadFile(In(QStringLiteral("dev/7.chg"))).size(), 99);
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(dir));
    CopyFolder(Dir(), dir);
    const TSyncFolder folder = TSyncFolder::Open(dir, pristine.Key());
    const QString path = dir + QStringLiteral("/dev/7.chg");
    bad.spoil(path, dir);

    const TChangeFileRead read = folder.Read({QStringLiteral("dev"), 7, path});
    EXPECT_EQ(FaultName(read.fault), FaultName(bad.fault)) << read.message.toStdString();
    EXPECT_TRUE(read.plain.isEmpty());
    EXPECT_TRUE(read.message.contains(path)) << read.message.toStdString();
    // The others read on.
    EXPECT_EQ(folder.Read({QStringLiteral("dev"), 8, {}}).plain, kPlain);
  }
}

TEST_P(SyncFolderTest, ABadRecordIsAFaultToo) {
  TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  folder.PutRecord(QStringLiteral("dev"), QStringLiteral("progress"), kPlain);
  folder.PutRecord(QStringLiteral("dev"), QStringLiteral("name"), "Laptop");
  const QString path = In(QStringLiteral("dev/progress.rec"));
  Flip(path, -3);
  const std::optional<TChangeFileRead> flipped = folder.ReadRecord(QStringLiteral("dev"), QStringLiteral("progress"));
  ASSERT_TRUE(flipped.has_value());
  EXPECT_EQ(flipped->fault, TChangeFileFault::Unauthentic);
  EXPECT_TRUE(flipped->plain.isEmpty());
  // Another record under this one's name.
  QFile::remove(path);
  Copy(In(QStringLiteral("dev/name.rec")), path);
  EXPECT_EQ(folder.ReadRecord(QStringLiteral("dev"), QStringLiteral("progress"))->fault, TChangeFileFault::Unauthentic);
}

// A folder that cannot be used, for Join with a notebook's key and for Open
// with a folder key remembered.
struct BadFolder {
  const char* what;
  // Makes the folder at the path given (or not); gives the path to join.
  std::function<QString(const QString& root)> make;
  TSyncFolderFault fault;
};

QString Made(const QString& root, const TNotebookKey& key) {
  const QString dir = root + QStringLiteral("/folder");
  QDir().mkpath(dir);
  TSyncFolder::Join(dir, key);
  return dir;
}

QString WithKeyFile(const QString& root, const std::function<QByteArray(QByteArray)>& change) {
  const QString dir = Made(root, TNotebookKey());
  const QString key = dir + QStringLiteral("/notarium-sync.key");
  WriteFile(key, change(ReadFile(key)));
  return dir;
}

const BadFolder kBadFolders[] = {
    {"missing", [](const QString& root) { return root + QStringLiteral("/nowhere"); }, TSyncFolderFault::Missing},
    {"a file",
     [](const QString& root) {
       WriteFile(root + QStringLiteral("/file"), "x");
       return root + QStringLiteral("/file");
     },
     TSyncFolderFault::NotAFolder},
    {"under a file",
     [](const QString& root) {
       WriteFile(root + QStringLiteral("/file"), "x");
       return root + QStringLiteral("/file/folder");
     },
     TSyncFolderFault::NotAFolder},
    {"of a passphrase notebook",
     [](const QString& root) { return Made(root, TNotebookKey::Passphrase(QStringLiteral("theirs"))); },
     TSyncFolderFault::WrongKey},
    {"of another password", [](const QString& root) { return Made(root, TNotebookKey(QStringLiteral("another"))); },
     TSyncFolderFault::WrongKey},
    {"with a key file of a later version",
     [](const QString& root) {
       return WithKeyFile(root,
                          [](QByteArray k) { return k.replace("notarium-sync-folder 1", "notarium-sync-folder 2"); });
     },
     TSyncFolderFault::NewerVersion},
    {"with a key file of someone else's",
     [](const QString& root) { return WithKeyFile(root, [](const QByteArray&) { return QByteArray("[keys]\n"); }); },
     TSyncFolderFault::Unreadable},
    {"with a key file without its salt",
     [](const QString& root) { return WithKeyFile(root, [](QByteArray k) { return k.replace("salt ", "pepper "); }); },
     TSyncFolderFault::Unreadable},
    {"with devices' files and no key file yet",
     [](const QString& root) {
       const QString dir = root + QStringLiteral("/folder");
       QDir().mkpath(dir + QStringLiteral("/dev"));
       WriteFile(dir + QStringLiteral("/dev/1.chg"), "a change of a key not here yet");
       return dir;
     },
     TSyncFolderFault::Unreadable},
    {"with a folder for its key file",
     [](const QString& root) {
       const QString dir = root + QStringLiteral("/folder");
       QDir().mkpath(dir + QStringLiteral("/notarium-sync.key"));
       return dir;
     },
     TSyncFolderFault::Unreadable},
};

std::string FolderFaultName(TSyncFolderFault fault) {
  switch (fault) {
    case TSyncFolderFault::Missing: return "missing";
    case TSyncFolderFault::NotAFolder: return "not a folder";
    case TSyncFolderFault::WrongKey: return "wrong key";
    case TSyncFolderFault::NewerVersion: return "newer version";
    case TSyncFolderFault::Unreadable: return "unreadable";
    case TSyncFolderFault::Unwritable: return "unwritable";
    case TSyncFolderFault::Exists: return "exists";
  }
  return "?";
}

// The fault `run` raises; "none" when it raises nothing.
std::string FaultOf(const std::function<void()>& run, QString* message = nullptr) {
  try {
    run();
  } catch (const ESyncFolderError& e) {
    if (message) *message = e.Message();
    return FolderFaultName(e.Fault);
  }
  return "none";
}

TEST_P(SyncFolderTest, AFolderThatCannotBeUsedIsRefusedNamingIt) {
  // A folder key of this notebook's, remembered from a folder of its own.
  QTemporaryDir mine;
  const TSyncFolder own = TSyncFolder::Join(mine.path(), TNotebookKey());
  for (const BadFolder& bad : kBadFolders) {
    SCOPED_TRACE(bad.what);
    QTemporaryDir root;
    const QString dir = bad.make(root.path());
    const QStringList before = Names(dir);
    QString message;
    EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(dir, TNotebookKey()); }, &message), FolderFaultName(bad.fault));
    EXPECT_TRUE(message.contains(QFileInfo(dir).fileName())) << message.toStdString();
    // The key remembered from another folder opens none of them either, for the same reason.
    EXPECT_EQ(FaultOf([&] { TSyncFolder::Open(dir, own.Key()); }), FolderFaultName(bad.fault));
    EXPECT_EQ(Names(dir), before);
  }
}

// A passphrase is kept only until its first key is derived: a key that has
// opened the notebook cannot derive the folder's, and must not make a folder
// key of something else (nor leave a key file behind).
TEST_P(SyncFolderTest, APassphraseKeyAlreadyUsedIsRefusedAndMakesNothing) {
  const TNotebookKey used = TNotebookKey::Passphrase(QStringLiteral("mine"));
  used.KeyFor(QByteArray(16, 'n'));
  EXPECT_THROW(TSyncFolder::Join(Dir(), used), EDatabaseError);
  EXPECT_EQ(Names(Dir()), QStringList{});
}

TEST_P(SyncFolderTest, APassphraseNotebookAndTheProgramsPasswordOpenNoFolderOfTheOthers) {
  QTemporaryDir root;
  const QString passphrased = Made(root.path(), TNotebookKey::Passphrase(QStringLiteral("mine")));
  QString message;
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(passphrased, TNotebookKey()); }, &message), "wrong key");
  EXPECT_TRUE(message.contains(QStringLiteral("passphrase"))) << message.toStdString();
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(passphrased, TNotebookKey::Passphrase(QStringLiteral("Mine"))); }),
            "wrong key");
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(Dir(), TNotebookKey::Passphrase(QStringLiteral("mine"))); }), "none");
  QTemporaryDir other;
  const QString plain = Made(other.path(), TNotebookKey());
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(plain, TNotebookKey::Passphrase(QStringLiteral("mine"))); }), "wrong key");
}

TEST_P(SyncFolderTest, NothingIsEverWrittenOverAChangeFile) {
  TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  const QString path = Published(folder);
  const QByteArray first = ReadFile(path);
  EXPECT_EQ(FaultOf([&] { folder.Publish(QStringLiteral("dev"), 7, "another text"); }), "exists");
  EXPECT_EQ(ReadFile(path), first);

  // Something else put at the path while the file was being written.
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Name) WriteFile(In(QStringLiteral("dev/8.chg")), "theirs");
    return 0;
  });
  QString message;
  EXPECT_EQ(FaultOf([&] { folder.Publish(QStringLiteral("dev"), 8, kPlain); }, &message), "exists");
  EXPECT_TRUE(message.contains(In(QStringLiteral("dev/8.chg")))) << message.toStdString();
  EXPECT_EQ(ReadFile(In(QStringLiteral("dev/8.chg"))), "theirs");
  EXPECT_EQ(Names(In(QStringLiteral("dev"))), (QStringList{QStringLiteral("7.chg"), QStringLiteral("8.chg")}));

  // The empty reservation of a run killed on a file system without links is no change file: it is taken over.
  SetFileStepHook({});
  WriteFile(In(QStringLiteral("dev/9.chg")), "");
  folder.Publish(QStringLiteral("dev"), 9, kPlain);
  EXPECT_EQ(folder.Read({QStringLiteral("dev"), 9, {}}).plain, kPlain);
  // But one that gets a text meanwhile is kept.
  WriteFile(In(QStringLiteral("dev/10.chg")), "");
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Make) WriteFile(In(QStringLiteral("dev/10.chg")), "theirs");
    return 0;
  });
  EXPECT_EQ(FaultOf([&] { folder.Publish(QStringLiteral("dev"), 10, kPlain); }), "exists");
  EXPECT_EQ(ReadFile(In(QStringLiteral("dev/10.chg"))), "theirs");
}

// The name a file has while it is written is one Syncthing takes for a
// temporary file of its own (".syncthing.*.tmp") and never carries.
TEST_P(SyncFolderTest, FilesAreWrittenUnderANameTheSyncEngineLeavesAlone) {
  QSet<QString> seen;
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Name)
      for (const QString& dir : {Dir(), In(QStringLiteral("dev"))})
        for (const QString& name : Names(dir)) seen << name;
    return 0;
  });
  TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  folder.Publish(QStringLiteral("dev"), 1, kPlain);
  folder.PutRecord(QStringLiteral("dev"), QStringLiteral("progress"), kPlain);
  folder.PutRecord(QStringLiteral("dev"), QStringLiteral("progress"), kPlain);
  // What was there only while a file was written.
  for (const QString& dir : {Dir(), In(QStringLiteral("dev"))})
    for (const QString& name : Names(dir)) seen.remove(name);
  seen.remove(QStringLiteral("dev"));
  ASSERT_EQ(seen.size(), 4);  // the key file's, the change file's, the record's twice
  for (const QString& name : seen)
    EXPECT_TRUE(name.startsWith(QStringLiteral(".syncthing.")) && name.endsWith(QStringLiteral(".tmp")))
        << name.toStdString();
}

// What a run killed half-way left: its temporary file goes once it is old
// enough that no run can still be writing it; a file of the sync engine's own
// or one being written now stays.
TEST_P(SyncFolderTest, ATemporaryFileLeftByAKilledRunIsRemovedLater) {
  TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  folder.Publish(QStringLiteral("dev"), 1, kPlain);
  const QString old = In(QStringLiteral("dev/.syncthing.2.chg.0123456789abcdef.tmp"));
  const QString oldRecord = In(QStringLiteral("dev/.syncthing.progress.rec.0123456789abcdef.tmp"));
  const QString fresh = In(QStringLiteral("dev/.syncthing.3.chg.fedcba9876543210.tmp"));
  const QString engines = In(QStringLiteral("dev/.syncthing.4.chg.tmp"));
  QTemporaryDir empty;
  const QString oldKey = empty.filePath(QStringLiteral(".syncthing.notarium-sync.key.0123456789abcdef.tmp"));
  for (const QString& path : {old, oldRecord, fresh, engines, oldKey}) WriteFile(path, "partial");
  const auto twoHoursAgo = QDateTime::currentDateTimeUtc().addSecs(-7200);
  for (const QString& path : {old, oldRecord, engines, oldKey}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime));
  }
  folder.Publish(QStringLiteral("dev"), 2, kPlain);
  EXPECT_EQ(Names(In(QStringLiteral("dev"))),
            (QStringList{QStringLiteral(".syncthing.3.chg.fedcba9876543210.tmp"),
                         QStringLiteral(".syncthing.4.chg.tmp"), QStringLiteral("1.chg"), QStringLiteral("2.chg")}));
  // The key file's, when a folder is joined.
  TSyncFolder::Join(empty.path(), TNotebookKey());
  EXPECT_EQ(Names(empty.path()), QStringList{QStringLiteral("notarium-sync.key")});
}

TEST_P(SyncFolderTest, TwoDevicesJoiningAnEmptyFolderAtOnceGetOneKey) {
  // The other device places its key file just before this one gives its own the name.
  std::optional<TSyncFolder> other;
  bool inside = false;
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Name && !other && !inside) {
      inside = true;
      other.emplace(TSyncFolder::Join(Dir(), TNotebookKey()));
    }
    return 0;
  });
  const TSyncFolder mine = TSyncFolder::Join(Dir(), TNotebookKey());
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(mine.Key() == other->Key());
  EXPECT_EQ(Names(Dir()), QStringList{QStringLiteral("notarium-sync.key")});

  // A passphrase is wiped once derived: the loser says so instead of keeping a key of its own.
  QTemporaryDir root;
  const QString dir = root.path();
  other.reset();
  inside = false;
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Name && !other && !inside) {
      inside = true;
      other.emplace(TSyncFolder::Join(dir, TNotebookKey::Passphrase(QStringLiteral("ours"))));
    }
    return 0;
  });
  QString message;
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(dir, TNotebookKey::Passphrase(QStringLiteral("ours"))); }, &message),
            "wrong key");
  EXPECT_TRUE(message.contains(QStringLiteral("same moment"))) << message.toStdString();
  SetFileStepHook({});
  EXPECT_TRUE(TSyncFolder::Join(dir, TNotebookKey::Passphrase(QStringLiteral("ours"))).Key() == other->Key());

  // The other run has only reserved the name yet (a file system without links): it is left to that run.
  QTemporaryDir third;
  SetFileStepHook([&](TFileStep step) {
    if (step == TFileStep::Name) WriteFile(third.filePath(QStringLiteral("notarium-sync.key")), "");
    return 0;
  });
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(third.path(), TNotebookKey()); }, &message), "unreadable");
  EXPECT_TRUE(message.contains(QStringLiteral("being made"))) << message.toStdString();
  EXPECT_EQ(Names(third.path()), QStringList{QStringLiteral("notarium-sync.key")});
  EXPECT_EQ(ReadFile(third.filePath(QStringLiteral("notarium-sync.key"))), "");
}

// What a run killed while placing the key file on a file system without links
// leaves: the key file's empty reservation, which is no key file.
TEST_P(SyncFolderTest, AnEmptyKeyFileIsTakenOverOnceItIsOld) {
  // Another run's, made a moment ago: it is giving its file the name now.
  WriteFile(In(QStringLiteral("notarium-sync.key")), "");
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(Dir(), TNotebookKey()); }), "unreadable");
  QFile reservation(In(QStringLiteral("notarium-sync.key")));
  ASSERT_TRUE(
      reservation.open(QIODevice::ReadWrite) &&
      reservation.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime));
  reservation.close();
  const TSyncFolder made = TSyncFolder::Join(Dir(), TNotebookKey());
  EXPECT_TRUE(TSyncFolder::Join(Dir(), TNotebookKey()).Key() == made.Key());
  EXPECT_EQ(Names(Dir()), QStringList{QStringLiteral("notarium-sync.key")});
}

// Under a sync engine, two devices that each made a key file before seeing the
// other's meet in a conflict: the engine keeps one under the name and renames
// the other. The device whose key lost is told so, joins again, and makes the
// files it wrote meanwhile readable under the key that won.
TEST_P(SyncFolderTest, ADeviceWhoseKeyFileLostToAnothersIsToldSoAndRecovers) {
  QTemporaryDir a, b;
  const TSyncFolder winner = TSyncFolder::Join(a.path(), TNotebookKey::Passphrase(QStringLiteral("ours")));
  TSyncFolder loser = TSyncFolder::Join(b.path(), TNotebookKey::Passphrase(QStringLiteral("ours")));
  ASSERT_FALSE(winner.Key() == loser.Key());
  loser.Publish(QStringLiteral("devB"), 1, kPlain);
  loser.Publish(QStringLiteral("devB"), 2, "second");
  loser.PutRecord(QStringLiteral("devB"), QStringLiteral("name"), "Laptop");
  // What the engine makes of it on both sides: A's key under the name, B's beside it, B's files beside A's.
  const QString conflict = QStringLiteral("notarium-sync.sync-conflict-20261214-070102-ABCDEFG.key");
  ASSERT_TRUE(Copy(b.filePath(QStringLiteral("notarium-sync.key")), a.filePath(conflict)));
  ASSERT_TRUE(QDir(a.path()).mkpath(QStringLiteral("devB")));
  for (const char* name : {"devB/1.chg", "devB/2.chg", "devB/name.rec"})
    ASSERT_TRUE(Copy(b.filePath(QLatin1String(name)), a.filePath(QLatin1String(name))));

  QString message;
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Open(a.path(), loser.Key()); }, &message), "wrong key");
  EXPECT_TRUE(message.contains(conflict)) << message.toStdString();
  EXPECT_TRUE(TSyncFolder::KeyLostToAnother(a.path(), loser.Key()));
  EXPECT_FALSE(TSyncFolder::KeyLostToAnother(a.path(), winner.Key()));
  EXPECT_EQ(TSyncFolder::Open(a.path(), winner.Key()).ConflictCopies(), QStringList{a.filePath(conflict)});
  EXPECT_EQ(TSyncFolder::Open(a.path(), winner.Key()).Read({QStringLiteral("devB"), 1, {}}).fault,
            TChangeFileFault::Unauthentic);

  TSyncFolder rejoined = TSyncFolder::Join(a.path(), TNotebookKey::Passphrase(QStringLiteral("ours")));
  EXPECT_TRUE(rejoined.Key() == winner.Key());
  EXPECT_EQ(rejoined.Reseal(QStringLiteral("devB"), loser.Key()), 3);
  EXPECT_EQ(rejoined.Reseal(QStringLiteral("devB"), loser.Key()), 0);
  const TSyncFolder other = TSyncFolder::Open(a.path(), winner.Key());
  EXPECT_EQ(other.Read({QStringLiteral("devB"), 1, {}}).plain, kPlain);
  EXPECT_EQ(other.Read({QStringLiteral("devB"), 2, {}}).plain, "second");
  EXPECT_EQ(other.ReadRecord(QStringLiteral("devB"), QStringLiteral("name"))->plain, "Laptop");
  EXPECT_EQ(Names(a.filePath(QStringLiteral("devB"))),
            (QStringList{QStringLiteral("1.chg"), QStringLiteral("2.chg"), QStringLiteral("name.rec")}));
}

// A disk that fails at any step of writing: the path keeps what it had,
// nothing temporary is left, and the failure says which file.
TEST_P(SyncFolderTest, ADiskFailureLeavesNothingHalfWritten) {
  for (const TFileStep failing : {TFileStep::Make, TFileStep::Write, TFileStep::Sync, TFileStep::Name}) {
    SCOPED_TRACE(int(failing));
    QTemporaryDir root;
    const QString dir = root.path();
    SetFileStepHook([&](TFileStep step) { return step == failing ? ENOSPC : 0; });
    QString message;
    EXPECT_EQ(FaultOf([&] { TSyncFolder::Join(dir, TNotebookKey()); }, &message), "unwritable");
    EXPECT_TRUE(message.contains(QStringLiteral("notarium-sync.key"))) << message.toStdString();
    EXPECT_EQ(Names(dir), QStringList{});

    SetFileStepHook({});
    TSyncFolder folder = TSyncFolder::Join(dir, TNotebookKey());
    folder.PutRecord(QStringLiteral("dev"), QStringLiteral("progress"), "before");
    SetFileStepHook([&](TFileStep step) { return step == failing ? ENOSPC : 0; });
    EXPECT_EQ(FaultOf([&] { folder.Publish(QStringLiteral("dev"), 1, kPlain); }, &message), "unwritable");
    EXPECT_TRUE(message.contains(QStringLiteral("1.chg"))) << message.toStdString();
    EXPECT_EQ(FaultOf([&] { folder.PutRecord(QStringLiteral("dev"), QStringLiteral("progress"), "after"); }),
              "unwritable");
    SetFileStepHook({});
    EXPECT_EQ(Names(dir + QStringLiteral("/dev")), QStringList{QStringLiteral("progress.rec")});
    EXPECT_EQ(folder.ReadRecord(QStringLiteral("dev"), QStringLiteral("progress"))->plain, "before");
    // The same sequence is published once the disk works again.
    folder.Publish(QStringLiteral("dev"), 1, kPlain);
    EXPECT_EQ(folder.Read({QStringLiteral("dev"), 1, {}}).plain, kPlain);
  }
}

TEST_P(SyncFolderTest, AFolderGoneAfterJoiningIsSaidToBeMissing) {
  TSyncFolder folder = TSyncFolder::Join(Dir(), TNotebookKey());
  ASSERT_TRUE(QDir(Dir()).removeRecursively());
  EXPECT_EQ(FaultOf([&] { folder.Devices(); }), "missing");
  EXPECT_EQ(FaultOf([&] { folder.ChangeFiles(); }), "missing");
  EXPECT_EQ(FaultOf([&] { folder.Publish(QStringLiteral("dev"), 1, kPlain); }), "missing");
  EXPECT_EQ(FaultOf([&] { TSyncFolder::Open(Dir(), folder.Key()); }), "missing");
}

}  // namespace
