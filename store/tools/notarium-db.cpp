// notarium-db: makes, checks, exports, imports and backs up a notebook.
//
//   notarium-db create [FILE]      a new, empty, password-protected notebook
//   notarium-db check [FILE]       counts of entries and categories, or what is wrong
//   notarium-db export [FILE] --format json|markdown|html [-o OUT]
//                                  every category and entry, to OUT or the standard output
//   notarium-db import JSON [FILE] a new notebook from a JSON export
//   notarium-db backup [FILE] DEST a consistent, encrypted copy, also while the notebook is in use
//   notarium-db passphrase [FILE] [--remove]
//                                  locks the notebook with a passphrase of the user's own, or the program's again
//   notarium-db sync [FILE] [--folder DIR] [--language en|sr]
//                                  one round of sync with a shared folder: publishes, then applies
//
// FILE is ./db.mdb when not given. A notebook with a passphrase of its own is
// opened with the one read from --passphrase-file, or typed on the terminal.
// Exit code 0 on success, 1 on failure, 2 for wrong use; --help on the tool or
// a command shows its usage.
#include "core/PrivateFile.h"
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Passphrase.h"
#include "store/engine/Secret.h"
#include "store/engine/Sqlite.h"
#include "store/sync/NotebookSync.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// The longest first line of a passphrase file, in bytes.
constexpr qsizetype kMaxPassphraseLine = qsizetype(1) << 20;

struct TArguments;
int CreateCommand(const TArguments& args);
int CheckCommand(const TArguments& args);
int ExportCommand(const TArguments& args);
int ImportCommand(const TArguments& args);
int BackupCommand(const TArguments& args);
int PassphraseCommand(const TArguments& args);
int SyncCommand(const TArguments& args);

// A command: its usage and what it does, how many arguments it takes besides its options, the options that take a
// value (by the name the value is kept under), the options that stand alone, and the work.
struct TCommand {
  const char* usage;
  const char* help;
  qsizetype least = 0;
  qsizetype most = 1;
  std::map<QString, QString> valueOptions;
  std::set<QString> flags;
  int (*run)(const TArguments&) = nullptr;
};

const std::pair<const QString, QString> kPassphraseFile{QStringLiteral("--passphrase-file"),
                                                        QStringLiteral("passphrase-file")};

const std::map<QString, TCommand> kCommands = {
    {QStringLiteral("create"),
     {"notarium-db create [FILE]",
      "Makes a new, empty notebook at FILE; an existing FILE is never overwritten.\n",
      0,
      1,
      {},
      {},
      &CreateCommand}},
    {QStringLiteral("check"),
     {"notarium-db check [FILE] [--passphrase-file F]",
      "Checks the whole notebook and counts its entries and categories, or says what is wrong;\n"
      "says too whether the notebook has a passphrase of its own.\n",
      0,
      1,
      {kPassphraseFile},
      {},
      &CheckCommand}},
    {QStringLiteral("export"),
     {"notarium-db export [FILE] --format json|markdown|html [-o OUT] [--passphrase-file F]",
      "Writes every category and entry of the notebook, in UTF-8, to OUT or the standard output.\n"
      "json is the exchange format that import reads back:\n"
      "  {\"format\":\"notarium-export\",\"version\":1,\"categories\":[{\"name\":..,\"entries\":\n"
      "    [{\"title\":..,\"body\":..,\"entered\":\"yyyy-MM-dd[Thh:mm:ss]\",\"favorite\":true|false}]}]}\n"
      "markdown and html are documents to read, one section per category.\n",
      0,
      1,
      {kPassphraseFile,
       {QStringLiteral("--format"), QStringLiteral("format")},
       {QStringLiteral("-o"), QStringLiteral("out")},
       {QStringLiteral("--output"), QStringLiteral("out")}},
      {},
      &ExportCommand}},
    {QStringLiteral("import"),
     {"notarium-db import JSON [FILE]",
      "Makes a new notebook at FILE holding a JSON export; an existing FILE is never touched,\n"
      "and an export that cannot be read leaves nothing behind.\n",
      1,
      2,
      {},
      {},
      &ImportCommand}},
    {QStringLiteral("backup"),
     {"notarium-db backup [FILE] DEST [--passphrase-file F]",
      "Copies the notebook to DEST, whole and consistent even while the program writes to it,\n"
      "locked with the same password or passphrase. DEST must not exist; the notebook is only read.\n",
      1,
      2,
      {kPassphraseFile},
      {},
      &BackupCommand}},
    {QStringLiteral("passphrase"),
     {"notarium-db passphrase [FILE] [--passphrase-file F] [--current-passphrase-file F] [--remove]",
      "Locks the notebook with a passphrase of your own instead of the program's password, or\n"
      "changes it. The new passphrase is typed twice on the terminal without showing it, or read\n"
      "from the first line of --passphrase-file; the current one, when the notebook has one, is\n"
      "typed or read from --current-passphrase-file. --remove locks it with the program's password\n"
      "again. Anyone with the file must then know the passphrase to read it; a forgotten\n"
      "passphrase cannot be recovered. The notebook is written anew beside itself and replaced in\n"
      "one step, so it always opens with the old key or the new one. Notarium must be closed.\n"
      "Every other command that reads the notebook takes its passphrase the same way\n"
      "(--passphrase-file F, or typed on the terminal).\n",
      0,
      1,
      {kPassphraseFile, {QStringLiteral("--current-passphrase-file"), QStringLiteral("current-passphrase-file")}},
      {QStringLiteral("--remove")},
      &PassphraseCommand}},
    {QStringLiteral("sync"),
     {"notarium-db sync [FILE] [--folder DIR] [--passphrase-file F] [--language en|sr]",
      "One round of sync with the folder DIR that a sync engine (Syncthing, a network share, a\n"
      "stick) carries between machines: writes the notebook's changes since its last round into\n"
      "DIR/<device>/<sequence>.chg, encrypted with a key from the notebook's password or\n"
      "passphrase, then merges every other machine's changes into the notebook. The folder is\n"
      "remembered in the notebook, so later rounds need only notarium-db sync [FILE]. A new\n"
      "machine joins with notarium-db create, then notarium-db sync --folder DIR. Where both\n"
      "machines changed one title or body, the losing text is kept as a new entry whose title\n"
      "says so in the language given (en, the default, or sr). Safe while Notarium has the\n"
      "notebook open.\n",
      0,
      1,
      {kPassphraseFile,
       {QStringLiteral("--folder"), QStringLiteral("folder")},
       {QStringLiteral("--language"), QStringLiteral("language")}},
      {},
      &SyncCommand}},
};

void Print(FILE* out, const QString& text) { std::fprintf(out, "%s\n", text.toLocal8Bit().constData()); }

// The usage of one command, or of all; --help (exit code 0) tells what the command does too.
int Usage(FILE* out, int code, const QString& command = {}) {
  const auto one = kCommands.find(command);
  if (one != kCommands.end()) {
    std::fprintf(out, "usage: %s\n%s", one->second.usage, code == 0 ? one->second.help : "");
  } else {
    const char* lead = "usage: ";
    for (const auto& [name, c] : kCommands) {
      std::fprintf(out, "%s%s\n", lead, c.usage);
      lead = "       ";
    }
    std::fputs("notarium-db COMMAND --help tells more of a command; notarium-db --version its version.\n", out);
  }
  std::fputs("FILE is ./db.mdb when not given.\n", out);
  return code;
}

// Wrong use of the tool: the message and the usage of the command.
struct TWrongUse {
  QString message;
};

// A command's arguments: its options by name, and the others in order. `--` ends the options.
struct TArguments {
  std::map<QString, QString> options;
  QStringList positional;
  bool help = false;
};

TArguments Parse(const QStringList& args, const std::map<QString, QString>& valueOptions,
                 const std::set<QString>& flags = {}) {
  TArguments parsed;
  bool options = true;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (options && a == QLatin1String("--")) {
      options = false;
    } else if (options && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
      parsed.help = true;
    } else if (options && flags.count(a)) {
      parsed.options[a.mid(2)] = QString();
    } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      const qsizetype eq = a.indexOf(QLatin1Char('='));
      const auto known = valueOptions.find(eq > 0 ? a.left(eq) : a);
      if (known == valueOptions.end()) throw TWrongUse{QStringLiteral("unknown option %1").arg(a)};
      if (eq > 0) {
        parsed.options[known->second] = a.mid(eq + 1);
      } else if (i + 1 < args.size()) {
        parsed.options[known->second] = args[++i];
      } else {
        throw TWrongUse{QStringLiteral("%1 needs a value").arg(a)};
      }
    } else {
      parsed.positional << a;
    }
  }
  return parsed;
}

QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// "1 entry", "2 entries": the count word agrees with the number.
QString Counted(qint64 n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
QString Contents(qint64 entries, qint64 categories) {
  return QStringLiteral("%1 in %2")
      .arg(Counted(entries, "entry", "entries"), Counted(categories, "category", "categories"));
}

// Entries whose category another program deleted without them: neither the window nor a search shows them.
void WarnOfOrphans(qint64 orphans) {
  if (orphans == 0) return;
  Print(stderr, QStringLiteral("Warning: %1 %2 to no category (another program deleted theirs); the window does not "
                               "show them, and export keeps them under the category \"%3\".")
                    .arg(Counted(orphans, "entry", "entries"),
                         orphans == 1 ? QStringLiteral("belongs") : QStringLiteral("belong"), kOrphansCategory));
}

QString NotebookArgument(const QStringList& positional, qsizetype at) {
  return Absolute(positional.size() > at ? positional[at] : QStringLiteral("db.mdb"));
}

void WriteAll(const QByteArray& bytes, const QString& out, const QString& notebook) {
  if (out.isEmpty() || out == QLatin1String("-")) {
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
      throw Exception(QStringLiteral("The export could not be written to the standard output."));
    return;
  }
  const QString target = Absolute(out);
  if (SameFile(target, notebook))
    throw Exception(QStringLiteral("%1 is the notebook itself; the export was not written.").arg(target));
  // A device or a pipe (/dev/null, a FIFO a program reads) is written through, never replaced by a file.
  const QFileInfo info(target);
  if (info.exists() && !info.isFile() && !info.isDir()) {
    QFile device(target);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || device.write(bytes) != bytes.size())
      throw Exception(QStringLiteral("The export could not be written to %1: %2").arg(target, device.errorString()));
    return;
  }
  // Replaced whole or not at all: a failed export never leaves half a file where an older one was.
  QSaveFile file(target);
  if (!OpenPrivately(file) || file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(QStringLiteral("The export could not be written to %1: %2").arg(target, file.errorString()));
}

// ---------------------------------------------------------------- passphrases

// The terminal's settings while a passphrase is typed without echo, to give back on Ctrl-C too.
termios gTyped{};

void GiveEchoBack(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gTyped);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A passphrase typed on the terminal without echo, in UTF-8; nothing when the standard input is no terminal or ends.
std::optional<TSecret> Typed(const QString& prompt) {
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &gTyped) != 0) return std::nullopt;
  std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
  std::fflush(stderr);
  termios silent = gTyped;
  silent.c_lflag &= ~tcflag_t(ECHO);
  silent.c_lflag |= ECHONL;
  const auto interrupted = std::signal(SIGINT, GiveEchoBack);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  const auto restore = qScopeGuard([&] {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gTyped);
    std::signal(SIGINT, interrupted);
  });
  // A byte at a time from the descriptor: the standard input's buffer would keep the line after it is wiped here.
  TSecret line;
  bool ended = true;
  for (char c = 0;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      ended = false;
      break;
    }
    line.Append(c);
  }
  if (ended && line.IsEmpty()) return std::nullopt;
  // The terminal's bytes are in the locale's encoding, as every argument is.
  QString text = QString::fromLocal8Bit(line.View());
  return TakeUtf8(text);
}

// The first line of a passphrase file, as its UTF-8 bytes.
TSecret FromFile(const QString& name) {
  const QFileInfo info(Absolute(name));
  if (!info.exists()) throw Exception(QStringLiteral("The passphrase file %1 does not exist.").arg(info.filePath()));
  if (!info.isFile()) throw Exception(QStringLiteral("%1 is not a file of a passphrase.").arg(info.filePath()));
  QFile f(info.filePath());
  // Unbuffered: the bytes go straight into the secret, leaving no copy in a buffer of the file's.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw Exception(QStringLiteral("The passphrase file %1 cannot be read: %2").arg(info.filePath(), f.errorString()));
  // A line one byte too long, and its line end, tell a line over the limit from one that ends at it.
  constexpr auto kRoom = std::size_t(kMaxPassphraseLine + 3);
  TSecret line;
  line.Resize(kRoom);
  std::size_t got = 0;
  for (qint64 n = 0; got < kRoom && (n = f.read(line.Data() + got, qint64(kRoom - got))) > 0;) got += std::size_t(n);
  line.Resize(got);
  if (const void* end = std::memchr(line.Data(), '\n', got))
    line.Resize(std::size_t(static_cast<const char*>(end) - line.Data()));
  while (!line.IsEmpty() && line.Data()[line.Size() - 1] == '\r') line.Resize(line.Size() - 1);
  // Nothing of the line is dropped or changed without a word: a key file cut or decoded lossily would open the
  // notebook with a key other than the one the shell's lines or another tool derive from the same file.
  if (line.Size() > std::size_t(kMaxPassphraseLine))
    throw Exception(
        QStringLiteral("The first line of the passphrase file %1 is longer than %2 bytes; nothing was done.")
            .arg(info.filePath())
            .arg(kMaxPassphraseLine));
  if (line.IsEmpty()) throw Exception(QStringLiteral("The passphrase file %1 is empty.").arg(info.filePath()));
  if (!QUtf8StringView(line.View()).isValidUtf8())
    throw Exception(QStringLiteral("The first line of the passphrase file %1 is not UTF-8 text; nothing was done. A "
                                   "passphrase is read as UTF-8, so that it opens the notebook in the sqlcipher shell "
                                   "too.")
                        .arg(info.filePath()));
  return line;
}

// A passphrase from the option's file, or typed, in UTF-8; an empty one is refused. It is wiped once its key is
// derived, and wherever it goes out of use before that.
TSecret PassphraseFrom(const TArguments& args, const QString& option, const QString& prompt, const QString& none) {
  TSecret text;
  const auto given = args.options.find(option);
  if (given != args.options.end()) {
    text = FromFile(given->second);
  } else if (std::optional<TSecret> typed = Typed(prompt)) {
    text = std::move(*typed);
  } else {
    throw Exception(none);
  }
  if (text.IsEmpty()) throw Exception(QStringLiteral("An empty passphrase was given; nothing was done."));
  return text;
}

// The key that opens the notebook at `file`: the program's password, or else the passphrase of the option `option`
// (or typed). A notebook the program's password opens needs nothing more.
TNotebookKey KeyOpening(const QString& file, const TArguments& args, const QString& option, const QString& prompt) {
  try {
    const TSqlDatabase tried(file, TNotebookKey(), TSqlDatabase::OpenMode::ReadOnly);
    return TNotebookKey();
  } catch (const EDatabaseError& e) {
    if (e.Kind() != TDbFailure::OtherKey) throw;
  }
  TNotebookKey key = TNotebookKey::Passphrase(PassphraseFrom(
      args, option, prompt.arg(file),
      QStringLiteral("%1 is locked with another password than the program's. If it is your passphrase, give "
                     "it with --%2 F (its first line), or run notarium-db on a terminal to type it.")
          .arg(file, option)));
  try {
    const TSqlDatabase tried(file, key, TSqlDatabase::OpenMode::ReadOnly);
  } catch (const EDatabaseError& e) {
    if (e.Kind() != TDbFailure::OtherKey) throw;
    throw Exception(QStringLiteral("The passphrase given does not open %1.").arg(file));
  }
  return key;
}

TNotebookKey NotebookKey(const QString& file, const TArguments& args) {
  return KeyOpening(file, args, QStringLiteral("passphrase-file"), QStringLiteral("Passphrase of %1: "));
}

// The new passphrase of `file`: from the file option, or typed twice alike.
TNotebookKey NewPassphrase(const QString& file, const TArguments& args) {
  const QString option = QStringLiteral("passphrase-file");
  TSecret text = PassphraseFrom(args, option, QStringLiteral("New passphrase of %1: ").arg(file),
                                QStringLiteral("Give the new passphrase with --%1 F (its first line), or run "
                                               "notarium-db on a terminal to type it. Nothing was changed.")
                                    .arg(option));
  if (!args.options.count(option)) {
    const std::optional<TSecret> again = Typed(QStringLiteral("The same passphrase again: "));
    if (!again || !(*again == text))
      throw Exception(QStringLiteral("The two passphrases differ; nothing was changed."));
  }
  return TNotebookKey::Passphrase(std::move(text));
}

TExportFormat FormatNamed(const QString& name) {
  if (name == QLatin1String("json")) return TExportFormat::Json;
  if (name == QLatin1String("markdown")) return TExportFormat::Markdown;
  if (name == QLatin1String("html")) return TExportFormat::Html;
  throw TWrongUse{QStringLiteral("unknown format %1 (json, markdown or html)").arg(name)};
}

int CreateCommand(const TArguments& args) {
  const QString file = NotebookArgument(args.positional, 0);
  CreateNotebook(file);
  Print(stdout, QStringLiteral("Created the empty notebook %1.").arg(file));
  return 0;
}

int CheckCommand(const TArguments& args) {
  const QString file = NotebookArgument(args.positional, 0);
  const TNotebookKey key = NotebookKey(file, args);
  const TNotebookCounts counts = CheckNotebook(file, key);
  Print(stdout, QStringLiteral("%1: %2; locked with %3.")
                    .arg(file, Contents(counts.entries, counts.categories),
                         key.OwnPassphrase() ? QStringLiteral("a passphrase of its own")
                                             : QStringLiteral("the program's password")));
  WarnOfOrphans(counts.orphans);
  return 0;
}

int ExportCommand(const TArguments& args) {
  const auto chosen = args.options.find(QStringLiteral("format"));
  if (chosen == args.options.end()) throw TWrongUse{QStringLiteral("export needs --format json|markdown|html")};
  const TExportFormat format = FormatNamed(chosen->second);
  const QString file = NotebookArgument(args.positional, 0);
  const auto out = args.options.find(QStringLiteral("out"));
  qint64 orphans = 0;
  WriteAll(WriteExport(ReadNotebook(file, NotebookKey(file, args), &orphans), format),
           out == args.options.end() ? QString() : out->second, file);
  WarnOfOrphans(orphans);
  return 0;
}

int ImportCommand(const TArguments& args) {
  const QString json = Absolute(args.positional[0]);
  const QString file = NotebookArgument(args.positional, 1);
  // Only a file: a device or a pipe could go on for ever, and the file's size bounds what is read.
  if (QFileInfo(json).exists() && !QFileInfo(json).isFile())
    throw Exception(QStringLiteral("The export %1 is not a file; nothing was imported.").arg(json));
  QFile in(json);
  if (!in.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("The export %1 cannot be read: %2").arg(json, in.errorString()));
  TNotebookCounts made;
  try {
    made = ImportJsonExport(in.read(in.size()), file);
  } catch (const EImportError& e) {
    throw Exception(QStringLiteral("%1 cannot be imported: %2 No notebook was made.").arg(json, e.Message()));
  }
  Print(stdout, QStringLiteral("Made the notebook %1 with %2.").arg(file, Contents(made.entries, made.categories)));
  return 0;
}

int BackupCommand(const TArguments& args) {
  const QStringList& p = args.positional;
  const QString file = NotebookArgument(p.size() == 2 ? p : QStringList(), 0);
  const QString dest = Absolute(p.last());
  const TNotebookCounts counts = BackupNotebook(file, dest, NotebookKey(file, args));
  Print(stdout, QStringLiteral("Copied %1 to %2: %3.").arg(file, dest, Contents(counts.entries, counts.categories)));
  return 0;
}

int PassphraseCommand(const TArguments& args) {
  const QString file = NotebookArgument(args.positional, 0);
  const bool remove = args.options.count(QStringLiteral("remove")) != 0;
  if (remove && args.options.count(QStringLiteral("passphrase-file")))
    throw TWrongUse{QStringLiteral("--remove takes no new passphrase")};
  const TNotebookKey current =
      KeyOpening(file, args, QStringLiteral("current-passphrase-file"), QStringLiteral("Current passphrase of %1: "));
  if (remove && !current.OwnPassphrase()) {
    Print(stdout, QStringLiteral("%1 has no passphrase of its own; nothing was changed.").arg(file));
    return 0;
  }
  const TNotebookKey next = remove ? TNotebookKey() : NewPassphrase(file, args);
  const TNotebookCounts counts = ChangeNotebookKey(file, current, next);
  Print(stdout, QStringLiteral("%1 (%2) is locked with %3 now.")
                    .arg(file, Contents(counts.entries, counts.categories),
                         remove ? QStringLiteral("the program's password") : QStringLiteral("your passphrase")));
  return 0;
}

// The folder of the round: the one given (joined with the notebook's key, or opened with the key remembered for it),
// or else the one remembered.
TSyncFolder FolderOfRound(TSqlDatabase& db, const QString& file, const TArguments& args,
                          const std::function<TNotebookKey()>& joinKey) {
  const std::optional<TRememberedFolder> remembered = RememberedFolder(db);
  const auto given = args.options.find(QStringLiteral("folder"));
  if (given == args.options.end()) {
    if (!remembered)
      throw Exception(QStringLiteral("%1 has no sync folder yet: give one with --folder DIR.").arg(file));
    return TSyncFolder::Open(remembered->dir, remembered->key);
  }
  const QString dir = Absolute(given->second);
  if (remembered && remembered->dir == dir) {
    try {
      return TSyncFolder::Open(dir, remembered->key);
    } catch (const ESyncFolderError& e) {
      if (e.Fault != TSyncFolderFault::WrongKey) throw;
    }
  }
  return TSyncFolder::Join(dir, joinKey());
}

int SyncCommand(const TArguments& args) {
  const QString file = NotebookArgument(args.positional, 0);
  TSyncOptions options;
  const auto language = args.options.find(QStringLiteral("language"));
  if (language != args.options.end()) {
    if (language->second == QLatin1String("sr"))
      options.language = TSyncLanguage::Serbian;
    else if (language->second != QLatin1String("en"))
      throw TWrongUse{QStringLiteral("unknown language %1 (en or sr)").arg(language->second)};
  }
  // A passphrase's key derives once: the folder's key, when the folder is joined, is derived from a copy of it.
  std::optional<TSecret> passphrase;
  // One key object for both opens: it derives the key once.
  TNotebookKey key;
  try {
    const TSqlDatabase tried(file, key, TSqlDatabase::OpenMode::ReadOnly);
  } catch (const EDatabaseError& e) {
    if (e.Kind() != TDbFailure::OtherKey) throw;
    passphrase = PassphraseFrom(
        args, QStringLiteral("passphrase-file"), QStringLiteral("Passphrase of %1: ").arg(file),
        QStringLiteral("%1 is locked with another password than the program's. If it is your passphrase, give it "
                       "with --passphrase-file F (its first line), or run notarium-db on a terminal to type it.")
            .arg(file));
    key = TNotebookKey::Passphrase(passphrase->Copy());
  }
  std::optional<TSqlDatabase> db;
  try {
    db.emplace(file, key, TSqlDatabase::OpenMode::MustExist);
  } catch (const EDatabaseError& e) {
    if (e.Kind() == TDbFailure::OtherKey)
      throw Exception(QStringLiteral("The passphrase given does not open %1.").arg(file));
    throw;
  }
  TSyncFolder folder = FolderOfRound(
      *db, file, args, [&] { return passphrase ? TNotebookKey::Passphrase(passphrase->Copy()) : TNotebookKey(); });
  passphrase.reset();
  TSyncReport report;
  try {
    report = SyncRound(*db, folder, options);
  } catch (const EDatabaseError& e) {
    if (e.Kind() != TDbFailure::Locked) throw;
    throw Exception(QStringLiteral("The notebook %1 stayed busy with another program's writing; nothing was synced. "
                                   "Try again in a moment.")
                        .arg(file));
  }
  if (!report.newDevice.isEmpty())
    Print(stdout,
          QStringLiteral("This notebook writes as the new device %1: %2.").arg(report.device, report.newDevice));
  if (report.published)
    Print(stdout, QStringLiteral("Published %1 to %2/%3/%4.chg.")
                      .arg(report.snapshot ? QStringLiteral("a snapshot of %1")
                                                 .arg(Counted(report.publishedChanges, "category or entry",
                                                              "categories and entries"))
                                           : Counted(report.publishedChanges, "change", "changes"),
                           folder.Dir(), report.device)
                      .arg(report.published));
  else
    Print(stdout, QStringLiteral("Nothing new to publish."));
  for (const TSyncAppliedFile& applied : report.applied)
    Print(stdout, QStringLiteral("Applied %1 from %2 (%3/%4.chg).")
                      .arg(Counted(applied.changes, "change", "changes"), applied.name, applied.device)
                      .arg(applied.sequence));
  if (report.applied.isEmpty()) Print(stdout, QStringLiteral("Nothing new to apply."));
  if (report.conflicts)
    Print(stdout, QStringLiteral("Kept %1 changed on two machines at once as new %2.")
                      .arg(Counted(report.conflicts, "text", "texts"),
                           report.conflicts == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
  if (report.waiting)
    Print(stdout, QStringLiteral("%1 for %2 category to arrive.")
                      .arg(Counted(report.waiting, "entry waits", "entries wait"),
                           report.waiting == 1 ? QStringLiteral("its") : QStringLiteral("their")));
  if (report.removed)
    Print(stdout, QStringLiteral("Removed %1 of this notebook's that every device has applied.")
                      .arg(Counted(report.removed, "change file", "change files")));
  for (const QString& note : report.notes) Print(stdout, note);
  for (const QString& skipped : report.skipped) Print(stderr, QStringLiteral("Skipped: %1").arg(skipped));
  return 0;
}

int Run(const QString& command, const QStringList& rest) {
  const TCommand& c = kCommands.at(command);
  const TArguments args = Parse(rest, c.valueOptions, c.flags);
  if (args.help) return Usage(stdout, 0, command);
  if (args.positional.size() < c.least || args.positional.size() > c.most)
    throw TWrongUse{QStringLiteral("wrong number of arguments")};
  return c.run(args);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Usage(stderr, 2);
  if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) return Usage(stdout, 0);
  if (args[0] == QLatin1String("--version")) {
    std::puts("notarium-db " NOTARIUM_VERSION);
    return 0;
  }
  if (!kCommands.count(args[0])) {
    Print(stderr, QStringLiteral("notarium-db: unknown command %1").arg(args[0]));
    return Usage(stderr, 2);
  }
  try {
    return Run(args[0], args.mid(1));
  } catch (const TWrongUse& wrong) {
    Print(stderr, QStringLiteral("notarium-db %1: %2").arg(args[0], wrong.message));
    return Usage(stderr, 2, args[0]);
  } catch (const Exception& e) {
    Print(stderr, e.Message());
    return 1;
  }
}
