// The benchmark: a generated notebook of a user's years, and the times a user
// feels, measured through the real windows on Qt's offscreen platform (their
// handlers and the modal seam, painting included), each beside the sqlcipher
// shell running the very statements the windows ran, on the same file.
//
//   notarium-bench [--notebook FILE] [--entries N] [--runs N] [--markdown FILE]
//                  [--only TEXT] [--verbose]
//
// The notebook is generated at FILE when it is not there, and kept: each run
// works on a copy of it. So is a second one beside it, of other bodies, on
// which only the memory is measured. Start-up and memory are measured in processes of
// their own, started as `notarium-bench --probe=start|memory|bare T0`.
#include "Generate.h"
#include "Shell.h"

#include "app/Startup.h"
#include "app/Unit1.h"
#include "dialogs/DialogClasses.h"
#include "dialogs/Kategorije.h"
#include "dialogs/NoviUnos.h"
#include "platform/Dispatch.h"
#include "settings/rsIniData.h"
#include "store/engine/Exchange.h"
#include "store/engine/ListStatements.h"
#include "store/engine/Notebook.h"
#include "store/engine/SearchCopy.h"
#include "testing/TestModalHost.h"
#include "testing/WindowDriving.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr double kActionTargetMs = 100;
constexpr double kStartTargetMs = 500;
constexpr double kRatioTarget = 1.5;
constexpr long kMemoryTargetKb = 150 * 1024;
// With the whole notebook's copy beside the large category's.
constexpr long kEveryCategoryMemoryTargetKb = 250 * 1024;

// The processor time of this process, all its threads.
qint64 ProcessorNs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A line of /proc/self/status, in kB.
long StatusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ')[0].toLong();
  return -1;
}

// Handles what is pending, painting included, as the event loop does before
// the user sees the result.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Picks `name` in a category chooser, as the user does with the mouse.
void Choose(TDBLookupComboBox* chooser, const QString& name) {
  if (!ChooseCategory(chooser, name)) throw Exception(QStringLiteral("no %1 '%2'").arg(chooser->KeyField(), name));
}

// ---------------------------------------------------------------- probes

// A process of its own that starts as the program does and reports, on its
// first paint of the main window, how long since T0 (taken by the parent just
// before starting it); the memory probe then lists the large category on both
// pages and reports the peak resident memory.
struct TProbe {
  QString mode;
  qint64 t0 = 0;
  QString large;
  bool reported = false;
};
TProbe gProbe;

// The large category's entries written again as they are, a step at a time,
// each step followed by a search that brings its copy up to date, until the
// copy has cleared out the text they left unused (its text takes less memory
// after a step than before it). Prints the entries written, the memory the
// copy's text took after reading and the most it took meanwhile.
void WriteUntilCleared() {
  constexpr int kStep = 500;
  constexpr int kMostSteps = 400;
  TSqlDatabase& db = Form1->ADOConnection1->Database();
  TSearchCopies* copies = Form1->ADOConnection1->SearchCopies();
  const qint64 category = Form1->DBEdit1->Text().toLongLong();
  const std::size_t read = TCategoryText::TextMemory();
  TCategoryText::ResetPeakTextMemory();
  TSqlStatement write = db.Prepare(
      QStringLiteral("UPDATE notes SET Body = Body WHERE NoteID IN (SELECT NoteID FROM notes WHERE Cat_id = ? ORDER BY "
                     "NoteID LIMIT %1 OFFSET ?)")
          .arg(kStep));
  int written = 0;
  for (int step = 0, offset = 0; step < kMostSteps; ++step) {
    const std::size_t before = TCategoryText::TextMemory();
    write.Bind(1, QVariant(category));
    write.Bind(2, QVariant(offset));
    write.Step();
    write.Reset();
    const int changed = db.Changes();
    written += changed;
    offset = changed < kStep ? 0 : offset + kStep;
    if (!copies->Search(category, kCommonWord)) break;
    if (TCategoryText::TextMemory() < before) {
      std::printf("cleared %d %zu %zu\n", written, read, TCategoryText::PeakTextMemory());
      return;
    }
  }
  std::printf("cleared %d %zu %zu not\n", written, read, TCategoryText::PeakTextMemory());
}

void Report() {
  const double shownMs = static_cast<double>(MonotonicNs() - gProbe.t0) / 1e6;
  std::printf("shown %.2f\n", shownMs);
  if (gProbe.mode == QLatin1String("memory") && Form1) {
    Dispatch([] {
      Choose(Form1->DBLookupComboBox1, gProbe.large);
      Settle();
      Form1->PageControl1->SetActivePage(Form1->TabSheet2);
      Choose(Form1->DBLookupComboBox2, gProbe.large);
      Settle();
      Form1->DBNavigator2->BtnClick(nbLast);
      Form1->PageControl1->SetActivePage(Form1->TabSheet1);
      Form1->DBNavigator1->BtnClick(nbLast);
      Settle();
      // With the large category's copy in memory, and a search answered from it.
      Form1->ADOConnection1->SearchCopies()->WaitUntilRead(Form1->DBEdit1->Text().toLongLong());
      Form1->Edit1->SetText(kCommonWord);
      Form1->Button1Click(Form1->Button1);
      Settle();
    });
    std::printf("rows %d %d\n", Form1->naslov->RecordCount(), Form1->ADOQuery1->RecordCount());
    std::printf("peak %ld\n", StatusKb("VmHWM:"));
    std::fflush(stdout);
    Dispatch([] { WriteUntilCleared(); });
    std::printf("cleared-peak %ld\n", StatusKb("VmHWM:"));
    std::fflush(stdout);
    // Then "In all categories" checked, the whole notebook's copy read, and a search of every category answered.
    Dispatch([] {
      Form1->CheckBox1->SetChecked(true);
      Form1->ADOConnection1->SearchCopies()->WaitUntilRead(kEveryCategory);
      Form1->Edit1->SetText(kCommonWord);
      Form1->Button1Click(Form1->Button1);
      Settle();
    });
    const bool read = Form1->ADOConnection1->SearchCopies()->State(kEveryCategory) == TSearchCopies::TState::Read;
    std::printf("every %d %zu %d\n", Form1->naslov->RecordCount(), Form1->ADOConnection1->SearchCopies()->Bytes(),
                read ? 1 : 0);
    std::printf("every-peak %ld\n", StatusKb("VmHWM:"));
    // The settings the window saves as it closes are those it found: the next window in this folder starts with the
    // box unchecked.
    Dispatch([] { Form1->CheckBox1->SetChecked(false); });
  }
  std::fflush(stdout);
  if (Form1)
    Form1->Close();
  else
    QCoreApplication::quit();
}

class TFirstPaint : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!gProbe.reported && event->type() == QEvent::Paint && watched->isWidgetType()) {
      QWidget* window = static_cast<QWidget*>(watched)->window();
      const bool ours = gProbe.mode == QLatin1String("bare") || (Form1 && window == Form1->Widget()->window());
      if (ours) {
        gProbe.reported = true;
        // Once this paint is done.
        QTimer::singleShot(0, [] { Report(); });
      }
    }
    return false;
  }
};

void WatchFirstPaint() { qApp->installEventFilter(new TFirstPaint(qApp)); }

int RunProbe(int argc, char** argv) {
  qAddPreRoutine(WatchFirstPaint);
  if (gProbe.mode == QLatin1String("bare")) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    return app.exec();
  }
  SetApplicationSettingsFolder(QDir::currentPath());
  RegisterDialogClasses();
  return RunNotarium(argc, argv, TStartRequest{});
}

struct TProbeResult {
  double shownMs = 0;
  long peakKb = -1;
  QString rows;
  // Once the large category's copy has cleared out the text its entries,
  // written again, left unused.
  long clearedPeakKb = -1;
  int written = 0;
  double textReadMb = 0, textPeakMb = 0;
  bool cleared = false;
  // Then with the whole notebook's copy read and a search of every category done.
  long everyPeakKb = -1;
  bool everyRead = false;  // or too large to be kept: the statement answered
  int everyRows = 0;
  double copiesMb = 0;
};

std::optional<TProbeResult> StartProbe(const QString& mode, const QString& folder, const QString& large) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("NOTARIUM_INSTANCE"),
             QStringLiteral("notarium-bench-%1").arg(QCoreApplication::applicationPid()));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(folder);
  const qint64 t0 = MonotonicNs();
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe=") + mode, QString::number(t0), large});
  // The memory probe writes many entries again, which takes a while.
  if (!p.waitForFinished(180000)) {
    p.kill();
    return std::nullopt;
  }
  TProbeResult r;
  bool shown = false;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (line.startsWith("shown ")) r.shownMs = line.mid(6).toDouble(), shown = true;
    if (line.startsWith("peak ")) r.peakKb = line.mid(5).toLong();
    if (line.startsWith("rows ")) r.rows = QString::fromUtf8(line.mid(5));
    if (line.startsWith("cleared-peak ")) r.clearedPeakKb = line.mid(13).toLong();
    if (line.startsWith("every-peak ")) r.everyPeakKb = line.mid(11).toLong();
    if (line.startsWith("every ")) {
      const QList<QByteArray> f = line.mid(6).split(' ');
      if (f.size() == 3)
        r.everyRows = f[0].toInt(), r.copiesMb = f[1].toDouble() / (1 << 20), r.everyRead = f[2] == "1";
    }
    if (line.startsWith("cleared ")) {
      const QList<QByteArray> f = line.mid(8).split(' ');
      if (f.size() < 3) continue;
      r.written = f[0].toInt();
      r.textReadMb = f[1].toDouble() / (1 << 20);
      r.textPeakMb = f[2].toDouble() / (1 << 20);
      r.cleared = f.size() == 3;
    }
  }
  if (!shown) return std::nullopt;
  return r;
}

// ---------------------------------------------------------------- the table

struct TFigure {
  QString action;
  std::optional<double> ours;
  std::optional<double> shell;
  std::optional<double> painting;  // of ours: the window painting what changed
  double target = kActionTargetMs;
  QString note;
  bool bound = false;  // a figure that bounds another, not a user's action
  // Of ours: the processor time it took, every thread of the process; on a
  // busy machine a steadier figure than the time it took.
  std::optional<double> processor = std::nullopt;
};

QString Ms(std::optional<double> v) { return v ? QString::number(*v, 'f', *v < 10 ? 2 : 1) : QStringLiteral("—"); }

QString Ratio(const TFigure& f) {
  if (!f.ours || !f.shell || *f.shell <= 0) return QStringLiteral("—");
  return QString::number(*f.ours / *f.shell, 'f', 2);
}

QString Verdict(const TFigure& f) {
  if (f.bound || !f.ours) return QString();
  const bool fast = *f.ours <= f.target;
  const bool close = !f.shell || *f.shell <= 0 || *f.ours / *f.shell <= kRatioTarget;
  if (fast && close) return QStringLiteral("yes");
  QStringList missed;
  if (!fast) missed << QStringLiteral("time");
  if (!close) missed << QStringLiteral("ratio");
  return QStringLiteral("no (%1)").arg(missed.join(QStringLiteral(", ")));
}

class TBench {
public:
  TBench(QString notebook, int runs, TBenchNotebook shape)
      : FNotebook(std::move(notebook)),
        FRuns(runs),
        FShape(shape),
        FShell(QStringLiteral("sqlcipher"),
               QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libnotarium-jet.so")),
               kNotebookPassword) {
    const QStringList names = BenchCategoryNames(shape);
    FLarge = names[0];
    FSmall = names[1];
  }

  int Run(const QString& markdown);
  // Only the actions whose names hold this text, and no start-up: for a
  // profiler's run.
  void SetOnly(const QString& only) { FOnly = only; }
  // Prints the statements each action ran.
  void SetVerbose(bool verbose) { FVerbose = verbose; }

private:
  // The figure just added; nullptr for an action left out.
  TFigure* Measure(const QString& action, int runs, const std::function<void()>& prepare,
                   const std::function<void()>& act, const QString& note = QString());
  void AddShell(TFigure& figure, const QStringList& statements, int repeats);
  void MeasureStart();
  // The memory probe on the notebook in `folder`, described as `notebook`.
  void MeasureMemory(const QString& notebook, const QString& folder);
  void Generate(const QString& path, const TBenchNotebook& shape);
  void MeasureWindows();
  // The search of every category: its copy read from checking the box, and
  // searches of it once read, beside the shell running its statement.
  void MeasureEveryCategory();
  // Each search of the search page, with the text typed and Search pressed, beside the shell running the statement
  // the window would run without the copies; `target` replaces the action target where given.
  struct TSearch {
    QString action;
    QString text;
  };
  void MeasureSearches(const std::vector<TSearch>& searches, std::optional<double> target = std::nullopt);
  void MeasureSavesBesideABackup();
  void Print(const QString& markdown) const;

  QString FNotebook;
  int FRuns;
  TBenchNotebook FShape;
  TShell FShell;
  QString FLarge, FSmall;
  QTemporaryDir FFolder;
  QString FWork;  // the working copy of the notebook
  std::vector<TFigure> FFigures;
  std::unique_ptr<TStatementLog> FLog;
  TestModalHost* FHost = nullptr;
  // The memory probe on the notebook, and on one of other bodies.
  struct TMemory {
    QString notebook;
    std::optional<TProbeResult> probe;
  };
  std::vector<TMemory> FMemory;
  QString FOnly;
  bool FVerbose = false;
};

void TBench::AddShell(TFigure& figure, const QStringList& statements, int repeats) {
  if (!FShell.Available() || statements.isEmpty()) return;
  figure.shell = FShell.MedianMs(FWork, statements, repeats);
  if (!figure.shell) figure.note += QStringLiteral(" (shell: %1)").arg(FShell.LastError());
}

TFigure* TBench::Measure(const QString& action, int runs, const std::function<void()>& prepare,
                         const std::function<void()>& act, const QString& note) {
  if (!FOnly.isEmpty() && !action.contains(FOnly)) return nullptr;
  std::vector<double> times;
  std::vector<double> paints;
  std::vector<double> processor;
  QStringList statements;
  for (int r = 0; r < runs; ++r) {
    if (prepare) {
      Dispatch(prepare);
      Settle();
    }
    FLog->Take();
    const size_t errors = FHost->Errors().size();
    QElapsedTimer t;
    const qint64 cpu = ProcessorNs();
    t.start();
    Dispatch(act);
    const qint64 acted = t.nsecsElapsed();
    Settle();
    times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    processor.push_back(static_cast<double>(ProcessorNs() - cpu) / 1e6);
    paints.push_back(static_cast<double>(t.nsecsElapsed() - acted) / 1e6);
    if (FVerbose)
      std::printf("    run %d: %.2f ms, of which %.2f ms painting\n", r + 1, times.back(),
                  static_cast<double>(t.nsecsElapsed() - acted) / 1e6);
    statements = FLog->Take();
    if (FHost->Errors().size() != errors)
      throw Exception(QStringLiteral("%1: the window showed an error: %2").arg(action, FHost->Errors().back()));
  }
  if (FVerbose)
    for (const QString& st : statements) std::printf("    %s\n", st.left(160).toUtf8().constData());
  TFigure figure{action, Median(times), std::nullopt, Median(paints), kActionTargetMs, note};
  figure.processor = Median(processor);
  AddShell(figure, statements, runs);
  std::printf("  %-58s %9s ms   shell %9s ms\n", action.toUtf8().constData(), Ms(figure.ours).toUtf8().constData(),
              Ms(figure.shell).toUtf8().constData());
  std::fflush(stdout);
  FFigures.push_back(figure);
  return &FFigures.back();
}

void TBench::MeasureStart() {
  // The start-up of the program, and of the shell opening the same
  // categories, each a process from nothing.
  const auto startFigure = [this](const QString& mode, const QString& action, const QString& note) {
    std::vector<double> shown;
    for (int r = 0; r < FRuns; ++r)
      if (const auto p = StartProbe(mode, FFolder.path(), FLarge)) shown.push_back(p->shownMs);
    return TFigure{action,         shown.empty() ? std::nullopt : std::optional<double>(Median(shown)),
                   std::nullopt,   std::nullopt,
                   kStartTargetMs, note.arg(shown.size())};
  };
  TFigure start = startFigure(QStringLiteral("start"),
                              QStringLiteral("start: process start to Form1 shown, both category tables open"),
                              QStringLiteral("a whole process, %1 runs"));
  if (FShell.Available()) {
    // The statement each of the two category tables opens with.
    TADOTable categories;
    categories.SetTableName(QStringLiteral("kategorije"));
    const QString open = categories.EngineSql();
    start.shell = FShell.ProcessMedianMs(FWork, {open, open}, FRuns);
  }
  FFigures.push_back(start);
  TFigure bound =
      startFigure(QStringLiteral("bare"), QStringLiteral("bound: an empty Qt window, process start to shown"),
                  QStringLiteral("what any Qt program pays to start, %1 runs"));
  bound.bound = true;
  FFigures.push_back(bound);
  std::printf("  start %s ms (shell %s ms)\n", Ms(start.ours).toUtf8().constData(),
              Ms(start.shell).toUtf8().constData());
  std::fflush(stdout);
  MeasureMemory(QStringLiteral("this notebook"), FFolder.path());
  // The same on a notebook of bodies of 200 to 2,100 characters, every length as likely: more text in the large
  // category. Made beside the notebook the first time, and kept.
  TBenchNotebook even = FShape;
  even.evenBodies = true;
  const QFileInfo main(FNotebook);
  const QString evenNotebook = main.dir().filePath(
      main.completeBaseName() + QStringLiteral("-bodies-%1-%2.mdb").arg(even.shortestBody).arg(even.longestBody));
  if (!QFileInfo::exists(evenNotebook)) Generate(evenNotebook, even);
  QDir folder(FFolder.path());
  folder.mkdir(QStringLiteral("even"));
  const QString evenWork = folder.filePath(QStringLiteral("even/db.mdb"));
  QFile::remove(evenWork);
  if (!QFile::copy(evenNotebook, evenWork)) throw Exception(QStringLiteral("cannot copy %1").arg(evenNotebook));
  MeasureMemory(QStringLiteral("a notebook of the same entries with bodies of %1 to %2 characters, every length as "
                               "likely")
                    .arg(even.shortestBody)
                    .arg(even.longestBody),
                folder.filePath(QStringLiteral("even")));
  QFile::remove(evenWork);
}

void TBench::MeasureMemory(const QString& notebook, const QString& folder) {
  FMemory.push_back({notebook, StartProbe(QStringLiteral("memory"), folder, FLarge)});
  const std::optional<TProbeResult>& p = FMemory.back().probe;
  std::printf(
      "  %s: peak memory %ld kB, %ld kB once its copy cleared out the text of %d entries written again, %ld kB with "
      "the whole notebook's copy\n",
      notebook.toUtf8().constData(), p ? p->peakKb : -1L, p ? p->clearedPeakKb : -1L, p ? p->written : 0,
      p ? p->everyPeakKb : -1L);
  std::fflush(stdout);
}

void TBench::Generate(const QString& path, const TBenchNotebook& shape) {
  std::printf("Generating %s (%d entries)...\n", path.toUtf8().constData(), shape.entries);
  std::fflush(stdout);
  QElapsedTimer t;
  t.start();
  QDir().mkpath(QFileInfo(path).absolutePath());
  GenerateBenchNotebook(path, shape);
  std::printf("  made in %.1f s, %.1f MB\n", static_cast<double>(t.elapsed()) / 1000,
              static_cast<double>(QFileInfo(path).size()) / 1e6);
}

void TBench::MeasureWindows() {
  TestModalHost host;
  FHost = &host;
  RegisterDialogClasses();
  Application->SetTitle(kApplicationTitle);
  Application->CreateForm(Form1);
  // The window goes while the host that answers its boxes is there, however
  // the measuring ends: no box of its closing waits for a person.
  struct TCloseWindow {
    std::unique_ptr<TStatementLog>& log;
    ~TCloseWindow() {
      log.reset();
      if (!Form1) return;
      Dispatch([] { Form1->Close(); });
      delete Form1;
      Form1 = nullptr;
    }
  } closeWindow{FLog};
  Form1->Show();
  Settle();
  FLog = std::make_unique<TStatementLog>(Form1->ADOConnection1->Database().Handle());
  TForm1* f = Form1;
  auto searchPage = [f] { f->PageControl1->SetActivePage(f->TabSheet1); };

  Measure(
      QStringLiteral("choose the large category: list shown, first body in the pane"), FRuns,
      [&] {
        searchPage();
        Choose(f->DBLookupComboBox1, FSmall);
      },
      [&] { Choose(f->DBLookupComboBox1, FLarge); });
  // The large category is listed from here on, measured or not.
  if (f->DBLookupComboBox1->Text() != FLarge) Dispatch([&] { Choose(f->DBLookupComboBox1, FLarge); });
  Measure(
      QStringLiteral("navigator: to the last entry"), FRuns, [f] { f->DBNavigator1->BtnClick(nbFirst); },
      [f] { f->DBNavigator1->BtnClick(nbLast); });
  {
    auto* view = qobject_cast<QTableView*>(f->DBGrid1->Widget());
    if (!view) throw Exception(QStringLiteral("the list is no table view"));
    int middle = f->naslov->RecordCount() / 2;
    Measure(
        QStringLiteral("click an entry in the middle of the list"), FRuns,
        [&] {
          middle += 2;
          f->naslov->SetRecNo(middle - 1);
          view->scrollTo(view->model()->index(middle, 0), QAbstractItemView::PositionAtCenter);
        },
        [&] {
          const QRect cell = view->visualRect(view->model()->index(middle, 0));
          QMouseEvent press(QEvent::MouseButtonPress, cell.center(), view->viewport()->mapToGlobal(cell.center()),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
          QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), view->viewport()->mapToGlobal(cell.center()),
                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
          QCoreApplication::sendEvent(view->viewport(), &press);
          QCoreApplication::sendEvent(view->viewport(), &release);
          if (f->naslov->RecNo() != middle + 1) throw Exception(QStringLiteral("the click did not reach the row"));
        });
  }
  const qint64 large = f->DBEdit1->Text().toLongLong();
  {
    // The large category's copy in memory, read in the background from the
    // moment it is chosen; the window does not wait for it.
    Dispatch([&] { Choose(f->DBLookupComboBox1, FSmall); });
    Settle();
    QElapsedTimer t;
    t.start();
    Dispatch([&] { Choose(f->DBLookupComboBox1, FLarge); });
    const bool read = f->ADOConnection1->SearchCopies()->WaitUntilRead(large);
    TFigure ready{QStringLiteral("the large category's copy in memory ready, from choosing it"),
                  static_cast<double>(t.nsecsElapsed()) / 1e6,
                  std::nullopt,
                  std::nullopt,
                  kActionTargetMs,
                  read ? QStringLiteral("in the background; %1 MB")
                             .arg(double(f->ADOConnection1->SearchCopies()->Bytes()) / (1 << 20), 0, 'f', 1)
                       : QStringLiteral("not made: the statement answers")};
    ready.bound = true;
    std::printf("  %-58s %9s ms\n", ready.action.toUtf8().constData(), Ms(ready.ours).toUtf8().constData());
    FFigures.push_back(ready);
  }
  MeasureSearches({
      {QStringLiteral("search the large category for a common word (\"%1\")").arg(kCommonWord), kCommonWord},
      {QStringLiteral("search it for a rare text (\"%1\")").arg(kRareText), kRareText},
      {QStringLiteral("search it for a text no entry holds"), kMissingText},
      {QStringLiteral("search it for a two-letter text (\"%1\")").arg(kTwoLetters), kTwoLetters},
  });
  MeasureEveryCategory();
  TFigure* favourites = Measure(
      QStringLiteral("favourites of the large category"), FRuns,
      [&] {
        f->PageControl1->SetActivePage(f->TabSheet2);
        Choose(f->DBLookupComboBox2, FSmall);
      },
      [&] { Choose(f->DBLookupComboBox2, FLarge); });
  if (favourites) favourites->note = QStringLiteral("%1 favourites").arg(f->ADOQuery1->RecordCount());

  // Both lists filled on the large category from here on.
  Dispatch([&] {
    Choose(f->DBLookupComboBox2, FLarge);
    searchPage();
    Choose(f->DBLookupComboBox1, FLarge);
  });
  Settle();
  int made = 0;
  Measure(
      QStringLiteral("store a new entry through the new-entry dialog's Save, re-runs included"), FRuns, nullptr,
      [&] {
        FHost->OnModal([&](TCustomForm& form) {
          auto& dialog = static_cast<TNoviUnos&>(form);
          Choose(dialog.DBLookupComboBox1, FLarge);
          dialog.Edit1->SetText(QStringLiteral("Novi zapis %1").arg(++made));
          dialog.Memo1->SetText(QStringLiteral("Tekst novog zapisa, šećer i kuća."));
          FHost->Answer(mrYes);
          dialog.Button1Click(dialog.Button1);
          if (dialog.Memo1->Modified()) FHost->Answer(mrNo);
          dialog.Button2Click(dialog.Button2);
        });
        f->Noviunos1Click(nullptr);
      },
      QStringLiteral("opening the dialog included"));
  Measure(
      QStringLiteral("rename the current entry (search page)"), FRuns, [f] { f->DBNavigator1->BtnClick(nbNext); },
      [&] {
        FHost->AnswerInput(true, QStringLiteral("Preimenovan zapis %1").arg(++made));
        f->SpeedButton4Click(f->SpeedButton4);
      });
  Measure(
      QStringLiteral("mark the current entry as a favourite"), FRuns, [f] { f->DBNavigator1->BtnClick(nbNext); },
      [&] {
        FHost->Answer(mrYes);
        f->SpeedButton1Click(f->SpeedButton1);
      });

  // The language, there and back, and each dialog's first open in English.
  Measure(QStringLiteral("language switch of the main window, there and back"), FRuns, nullptr, [f] {
    f->lgLang1->SetActLang(2);
    f->Edit2->SetText(QStringLiteral("2"));
    Settle();
    f->lgLang1->SetActLang(1);
    f->Edit2->SetText(QStringLiteral("1"));
  });
  Dispatch([f] {
    f->lgLang1->SetActLang(2);
    f->Edit2->SetText(QStringLiteral("2"));
  });
  Settle();
  auto firstOpen = [&](const QString& name, const std::function<void()>& command) {
    Measure(QStringLiteral("first open of %1 in English, shown").arg(name), 1, nullptr, [&] {
      FHost->OnModal([](TCustomForm& form) {
        Settle();
        form.Close();
      });
      command();
    });
  };
  firstOpen(QStringLiteral("the new-entry dialog (after the runs above)"), [f] { f->Noviunos1Click(nullptr); });
  firstOpen(QStringLiteral("the edit dialog"), [f] { f->Editujzapis1Click(nullptr); });
  firstOpen(QStringLiteral("the categories dialog"), [f] { f->Novakategorija1Click(nullptr); });
  firstOpen(QStringLiteral("the language dialog"), [f] { f->JezikLanguage1Click(nullptr); });

  // Deleting the small category, once: the shell deletes it from a copy
  // taken just before.
  if (!FOnly.isEmpty()) return;
  const QString copy = FFolder.filePath(QStringLiteral("shell-copy.mdb"));
  QFile::remove(copy);
  QFile::copy(FWork, copy);
  QStringList deleted;
  double deleteMs = 0;
  FHost->OnModal([&](TCustomForm& form) {
    auto& dialog = static_cast<TKategorije&>(form);
    dialog.ADOTable1->Locate(QStringLiteral("Category"), FSmall);
    Settle();
    FLog->Take();
    QElapsedTimer t;
    t.start();
    FHost->Answer(mrYes);
    dialog.Button2Click(dialog.Button2);
    Settle();
    dialog.Button3Click(dialog.Button3);
    deleteMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    deleted = FLog->Take();
  });
  Dispatch([f] { f->Novakategorija1Click(nullptr); });
  Settle();
  TFigure del{QStringLiteral("delete the small category in the categories dialog, and close it"),
              deleteMs,
              std::nullopt,
              std::nullopt,
              kActionTargetMs,
              QStringLiteral("once; the close re-opens both choosers' tables")};
  if (FShell.Available()) {
    del.shell = FShell.MedianMs(copy, deleted, 1);
    if (!del.shell) del.note += QStringLiteral(" (shell: %1)").arg(FShell.LastError());
  }
  std::printf("  %-58s %9s ms   shell %9s ms\n", del.action.toUtf8().constData(), Ms(del.ours).toUtf8().constData(),
              Ms(del.shell).toUtf8().constData());
  FFigures.push_back(del);

  // What bounds a search: the engine reading and decrypting every body of
  // the category, matching nothing.
  if (FShell.Available()) {
    const QString id = f->DBEdit1->Text();
    const QStringList readBodies{QStringLiteral("SELECT sum(length(Body)) FROM notes WHERE Cat_id=%1").arg(id)};
    TFigure read{QStringLiteral("bound: the shell reading every body of the large category"),
                 std::nullopt,
                 FShell.MedianMs(FWork, readBodies, FRuns),
                 std::nullopt,
                 kActionTargetMs,
                 QStringLiteral("what any search of it must do")};
    read.bound = true;
    FFigures.push_back(read);
    // The same on a copy without the cipher: what decrypting the pages costs.
    const QString plain = FFolder.filePath(QStringLiteral("plain.db"));
    if (FShell.ExportUnencrypted(FWork, plain)) {
      TFigure unencrypted{
          QStringLiteral("bound: the same read of an unencrypted copy"),
          std::nullopt,
          TShell(QStringLiteral("sqlcipher"), FShell.Extension(), QString()).MedianMs(plain, readBodies, FRuns),
          std::nullopt,
          kActionTargetMs,
          QStringLiteral("the rest is the cipher's")};
      unencrypted.bound = true;
      FFigures.push_back(unencrypted);
      QFile::remove(plain);
    }
  }
  {
    // What bounds every store: making a write durable on this disk.
    std::vector<double> syncs;
    QFile file(FFolder.filePath(QStringLiteral("sync-probe")));
    if (file.open(QIODevice::WriteOnly)) {
      const QByteArray page(4096, 'x');
      for (int r = 0; r < FRuns; ++r) {
        file.seek(0);
        file.write(page);
        file.flush();
        QElapsedTimer t;
        t.start();
        ::fdatasync(file.handle());
        syncs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      }
      TFigure sync{QStringLiteral("bound: one write made durable on this disk (fdatasync)"),
                   Median(syncs),
                   std::nullopt,
                   std::nullopt,
                   kActionTargetMs,
                   QStringLiteral("a stored change waits for two or three")};
      sync.bound = true;
      FFigures.push_back(sync);
    }
  }
  if (!host.Errors().empty()) throw Exception(QStringLiteral("the windows showed an error: ") + host.Errors().front());
}

void TBench::MeasureSearches(const std::vector<TSearch>& searches, std::optional<double> target) {
  TForm1* f = Form1;
  for (const TSearch& s : searches) {
    TFigure* figure = Measure(
        s.action, FRuns, [f] { f->Edit1->SetText(QString()); },
        [f, text = s.text] {
          f->Edit1->SetText(text);
          f->Button1Click(f->Button1);
        });
    if (!figure) continue;
    if (target) figure->target = *target;
    figure->note =
        QStringLiteral("%1 found; %2 ms of processor time").arg(f->naslov->RecordCount()).arg(Ms(figure->processor));
    figure->shell.reset();
    AddShell(*figure, {f->naslov->EngineSql()}, FRuns);
  }
}

void TBench::MeasureEveryCategory() {
  constexpr double kEveryCategoryTargetMs = 50;
  const QString action =
      QStringLiteral("the whole notebook's copy in memory ready, from checking \"In all categories\"");
  TForm1* f = Form1;
  if (!FOnly.isEmpty() && !action.contains(FOnly) && !QStringLiteral("search every category").contains(FOnly)) return;
  Dispatch([f] { f->PageControl1->SetActivePage(f->TabSheet1); });
  Settle();
  {
    QElapsedTimer t;
    t.start();
    Dispatch([f] { f->CheckBox1->SetChecked(true); });
    const bool read = f->ADOConnection1->SearchCopies()->WaitUntilRead(kEveryCategory);
    const std::size_t bytes = f->ADOConnection1->SearchCopies()->Bytes();
    TFigure ready{action,
                  static_cast<double>(t.nsecsElapsed()) / 1e6,
                  std::nullopt,
                  std::nullopt,
                  kActionTargetMs,
                  read ? QStringLiteral("in the background; %1 MB of copies, the large category's gone meanwhile")
                             .arg(double(bytes) / (1 << 20), 0, 'f', 1)
                       : QStringLiteral("not made: the statement answers")};
    ready.bound = true;
    std::printf("  %-58s %9s ms\n", ready.action.toUtf8().constData(), Ms(ready.ours).toUtf8().constData());
    FFigures.push_back(ready);
  }
  MeasureSearches(
      {
          {QStringLiteral("search every category for a common word (\"%1\")").arg(kCommonWord), kCommonWord},
          {QStringLiteral("search every category for a text no entry holds"), kMissingText},
      },
      kEveryCategoryTargetMs);
  Dispatch([f] { f->CheckBox1->SetChecked(false); });
  Settle();
}

// The longest a save waits while a backup of the notebook is made beside it, the user saving every 50 ms, as
// Notarium does while `notarium-db backup` runs. The tests only check that a save can go through while a backup is
// paused; how long it waits is a matter of this disk and this notebook's size.
void TBench::MeasureSavesBesideABackup() {
  const QString action = QStringLiteral("longest wait of a save, one every 50 ms, beside a backup");
  if (!FOnly.isEmpty() && !action.contains(FOnly)) return;
  const QString copy = FFolder.filePath(QStringLiteral("backup.mdb"));
  QFile::remove(copy);
  TSqlDatabase saver(FWork, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  saver.UseWriteAheadLog();  // as the main window writes
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread backup([&] {
    try {
      BackupNotebook(FWork, copy);
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  double longest = 0;
  int saves = 0;
  QElapsedTimer whole;
  whole.start();
  while (!done) {
    QElapsedTimer t;
    t.start();
    try {
      saver.Exec(
          QStringLiteral("UPDATE notes SET Favorite = 1 - Favorite WHERE NoteID = (SELECT min(NoteID) FROM notes)"));
    } catch (const EDatabaseError&) {
      // A save that waited out the engine's timeout: its wait counts all the same.
    }
    longest = std::max(longest, static_cast<double>(t.nsecsElapsed()) / 1e6);
    ++saves;
    QThread::msleep(50);
  }
  backup.join();
  if (failure) std::rethrow_exception(failure);
  // A save is not to wait as long as 200 ms, whatever the notebook's size (notarium-backup-bench times it on a
  // notebook of 1.5 GB).
  FFigures.push_back({action, longest, std::nullopt, std::nullopt, 200,
                      QStringLiteral("%1 saves while the backup took %2 s")
                          .arg(saves)
                          .arg(static_cast<double>(whole.elapsed()) / 1000, 0, 'f', 1)});
  QFile::remove(copy);
}

void TBench::Print(const QString& markdown) const {
  QString md;
  md += QStringLiteral(
            "Notarium benchmark: %1 entries in %2 categories, the large one %3, the small one %4; median "
            "of %5 runs unless said; Qt offscreen platform.\n\n")
            .arg(FShape.entries)
            .arg(FShape.categories)
            .arg(FShape.largeCategory)
            .arg(FShape.smallCategory)
            .arg(FRuns);
  md +=
      QStringLiteral("| action | Notarium ms | of which painting | sqlcipher shell ms | ratio | target met | note |\n");
  md += QStringLiteral("|---|---:|---:|---:|---:|---|---|\n");
  for (const TFigure& f : FFigures)
    md += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
              .arg(f.action, Ms(f.ours), Ms(f.painting), Ms(f.shell), Ratio(f), Verdict(f), f.note.trimmed());
  const auto verdict = [](long kb) {
    return kb >= 0 && kb <= kMemoryTargetKb ? QStringLiteral("met") : QStringLiteral("not met");
  };
  for (const TMemory& m : FMemory) {
    const TProbeResult p = m.probe.value_or(TProbeResult{});
    md += QStringLiteral(
              "\nPeak resident memory on %1, with both lists open on the large category (%2 rows), its copy in memory "
              "and a search done: %3 MB (target %4 MB): %5. ")
              .arg(m.notebook, p.rows)
              .arg(p.peakKb / 1024.0, 0, 'f', 1)
              .arg(kMemoryTargetKb / 1024)
              .arg(verdict(p.peakKb));
    md += QStringLiteral(
              "Then %1 of its entries written again, %2, each step followed by a search that brings the copy up to "
              "date: the peak is %3 MB (%4); the copy's text took %5 MB once read, and at most %6 MB.\n")
              .arg(p.written)
              .arg(p.cleared ? QStringLiteral("until the copy cleared out the text they left unused")
                             : QStringLiteral("and the copy never cleared out the text they left unused"))
              .arg(p.clearedPeakKb / 1024.0, 0, 'f', 1)
              .arg(verdict(p.clearedPeakKb))
              .arg(p.textReadMb, 0, 'f', 1)
              .arg(p.textPeakMb, 0, 'f', 1);
    md += QStringLiteral(
              "Then \"In all categories\" checked, %1 (%2 MB of copies) and a search of every category done (%3 "
              "rows): the peak is %4 MB (target %5 MB): %6.\n")
              .arg(p.everyRead ? QStringLiteral("the whole notebook's copy read in place of the large category's")
                               : QStringLiteral("the whole notebook's copy too large to be kept (the statement "
                                                "answered)"))
              .arg(p.copiesMb, 0, 'f', 1)
              .arg(p.everyRows)
              .arg(p.everyPeakKb / 1024.0, 0, 'f', 1)
              .arg(kEveryCategoryMemoryTargetKb / 1024)
              .arg(p.everyPeakKb >= 0 && p.everyPeakKb <= kEveryCategoryMemoryTargetKb ? QStringLiteral("met")
                                                                                       : QStringLiteral("not met"));
  }
  md += QStringLiteral(
      "\nThe shell's figure is the sum of its own timer over the statements (wall time, or below 5 ms the processor "
      "time, which it gives to the microsecond); it prints its rows to /dev/null, and paints nothing. Where its part "
      "is a millisecond or less, the ratio sets the window's painting against a read of one row.\n");
  md += QStringLiteral("\nTargets: every action within %1 ms, start within %2 ms, at most %3 times the shell.\n")
            .arg(kActionTargetMs)
            .arg(kStartTargetMs)
            .arg(kRatioTarget);
  std::printf("\n%s", md.toUtf8().constData());
  if (!markdown.isEmpty()) {
    QFile out(markdown);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(md.toUtf8());
  }
}

int TBench::Run(const QString& markdown) {
  if (!QFileInfo::exists(FNotebook)) Generate(FNotebook, FShape);
  if (!FShell.Available()) std::printf("  (no sqlcipher shell or no dialect extension: the shell's column is empty)\n");
  FWork = FFolder.filePath(QStringLiteral("db.mdb"));
  if (!QFile::copy(FNotebook, FWork)) throw Exception(QStringLiteral("cannot copy %1").arg(FNotebook));
  QDir::setCurrent(FFolder.path());
  SetApplicationSettingsFolder(FFolder.path());
  if (FOnly.isEmpty()) MeasureStart();
  MeasureWindows();
  MeasureSavesBesideABackup();
  Print(markdown);
  return 0;
}

}  // namespace

const char kUsage[] =
    "usage: notarium-bench [--notebook FILE] [--entries N] [--runs N] [--markdown FILE] [--only TEXT] [--verbose]\n"
    "  --notebook FILE  the notebook to measure on, generated there first when missing\n"
    "                   (default ./bench-notebook.mdb); each run works on a copy;\n"
    "                   the memory is also measured on a second notebook made beside it\n"
    "  --entries N      the size of a generated notebook (default 100000; half in the\n"
    "                   large category, a twentieth in the small one)\n"
    "  --runs N         runs of each action, of which the median is given (default 7)\n"
    "  --markdown FILE  also write the table there, as Markdown\n"
    "  --only TEXT      only the actions whose names hold TEXT, and no start-up\n"
    "  --verbose        each run's time and the statements each action ran\n";

// The offscreen platform says of every raise and keyboard grab that it
// cannot; nothing else is passed over.
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fputs(qFormatLogMessage(type, context, message).toLocal8Bit().append('\n').constData(), stderr);
}

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietPlatform);
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    if (a.startsWith("--probe=") && i + 2 < argc) {
      gProbe.mode = QString::fromUtf8(a.mid(8));
      gProbe.t0 = QByteArray(argv[i + 1]).toLongLong();
      gProbe.large = QString::fromUtf8(argv[i + 2]);
      return RunProbe(argc, argv);
    }
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TApplication application;
  QString notebook = QDir::current().filePath(QStringLiteral("bench-notebook.mdb"));
  QString markdown;
  TBenchNotebook shape;
  int runs = 7;
  QString only;
  bool verbose = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--notebook") && hasValue) {
      notebook = args[++i];
    } else if (a == QLatin1String("--entries") && hasValue) {
      shape.entries = args[++i].toInt();
      shape.largeCategory = shape.entries / 2;
      shape.smallCategory = shape.entries / 20;
    } else if (a == QLatin1String("--runs") && hasValue) {
      runs = args[++i].toInt();
    } else if (a == QLatin1String("--markdown") && hasValue) {
      markdown = args[++i];
    } else if (a == QLatin1String("--only") && hasValue) {
      only = args[++i];
    } else if (a == QLatin1String("--verbose")) {
      verbose = true;
    } else {
      const bool help = a == QLatin1String("--help");
      std::fputs(kUsage, help ? stdout : stderr);
      return help ? 0 : 2;
    }
  }
  if (shape.entries < 100 || runs < 1) {
    std::fputs("notarium-bench: --entries takes at least 100, --runs at least 1\n", stderr);
    return 2;
  }
  try {
    TBench bench(QFileInfo(notebook).absoluteFilePath(), runs, shape);
    bench.SetOnly(only);
    bench.SetVerbose(verbose);
    return bench.Run(markdown);
  } catch (const Exception& e) {
    std::fprintf(stderr, "notarium-bench: %s\n", e.Message().toUtf8().constData());
    return 1;
  }
}
