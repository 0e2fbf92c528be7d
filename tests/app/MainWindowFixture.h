// The main window on a notebook and a settings folder of its own, as when the
// program is started in a notebook folder: the working directory holds
// db.mdb, and opt.ini lives in the temporary folder instead of beside the
// test program.
#pragma once

#include "app/Unit1.h"
#include "dialogs/DialogClasses.h"
#include "platform/Dispatch.h"
#include "settings/rsIniData.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "testing/TestModalHost.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

// A rectangle as a failure message shows it.
inline std::string RectText(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// One entry of a test notebook.
struct SeedEntry {
  const char* category;
  const char* title;  // nullptr: no title
  const char* body;   // nullptr: no body
  bool favourite;
  const char* entered = "2026-03-14";
};

class MainWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // A notebook given a passphrase here is opened only by this window, in this process: its key is derived in few
    // rounds, not in the quarter of a second the real ones take at each opening.
    SetPassphraseRoundsForTest(kFewRounds);
    previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    SetApplicationSettingsFolder(folder.path());
    Prepare();
    KeepRollbackJournals(RollbackJournal());
    RegisterDialogClasses();
    Application->SetTitle(kApplicationTitle);
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
  }
  void TearDown() override {
    CloseWindow();
    SetApplicationSettingsFolder(QString());
    QDir::setCurrent(previous);
    KeepRollbackJournals(false);
    SetPassphraseRoundsForTest(0);
  }
  static constexpr int kFewRounds = 1000;
  // Whether the window keeps the notebook with its rollback journal, as it does in a network folder, rather than
  // writing through the engine's log: there another program's writing holds the window's reading off.
  virtual bool RollbackJournal() const { return false; }
  // What the folder holds before the window opens; the default is a
  // notebook of the entries Seed() gives.
  virtual void Prepare() { MakeNotebook(Seed()); }
  virtual std::vector<SeedEntry> Seed() const { return {}; }

  // Creates db.mdb with the categories in order of first mention (and any in
  // `extraCategories`, after them) and the entries.
  void MakeNotebook(const std::vector<SeedEntry>& entries, const QStringList& extraCategories = {}) {
    CreateNotebook(QStringLiteral("db.mdb"));
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    QStringList categories;
    for (const SeedEntry& e : entries)
      if (!categories.contains(QString::fromUtf8(e.category))) categories << QString::fromUtf8(e.category);
    categories << extraCategories;
    for (const QString& c : categories) {
      TSqlStatement add = db.Prepare(QStringLiteral("INSERT INTO kategorije (Category) VALUES (?)"));
      add.Bind(1, c);
      add.Step();
    }
    for (const SeedEntry& e : entries) {
      TSqlStatement add = db.Prepare(
          QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES (?, ?, ?, ?, ?)"));
      add.Bind(1, e.title ? QVariant(QString::fromUtf8(e.title)) : QVariant());
      add.Bind(2, e.body ? QVariant(QString::fromUtf8(e.body)) : QVariant());
      add.Bind(3, QString::fromUtf8(e.entered));
      add.Bind(4, categories.indexOf(QString::fromUtf8(e.category)) + 1);
      add.Bind(5, e.favourite ? 1 : 0);
      add.Step();
    }
  }

  // Closes the main window as the user does (the settings are saved) and
  // frees it (opt.ini is written).
  void CloseWindow() {
    if (!Form1) return;
    Form1->Close();
    delete Form1;
    Form1 = nullptr;
  }
  // Opens the main window again, as a new start of the program does; with
  // `settingsFile`, opt.ini holds those bytes when it opens.
  void Restart(const std::optional<QByteArray>& settingsFile = std::nullopt) {
    CloseWindow();
    if (settingsFile) WriteFile(QStringLiteral("opt.ini"), *settingsFile);
    host.Clear();
    Application->CreateForm(Form1);
  }
  void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(QDir(folder.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray ReadFile(const QString& name) const {
    QFile f(QDir(folder.path()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // One value of an entry as the notebook holds it now, read on a connection
  // of its own.
  QVariant Stored(const QString& field, const QString& title) const {
    TSqlDatabase db(QDir(folder.path()).filePath(QStringLiteral("db.mdb")), kNotebookPassword,
                    TSqlDatabase::OpenMode::MustExist);
    TSqlStatement q = db.Prepare(QStringLiteral("SELECT %1 FROM notes WHERE Title = ?").arg(field));
    q.Bind(1, title);
    return q.Step() ? q.Column(0) : QVariant();
  }

  // Runs a handler as the toolkit does: an error is shown, not thrown.
  static void AsUser(const std::function<void()>& action) { Dispatch(action); }
  // Opens a dialog with `command` and runs `script` in it as the user, after
  // the dialog has become the active window.
  template <class T>
  void Open(void (TForm1::*command)(TObject*), const std::function<void(T&)>& script) {
    host.OnModal([&script](TCustomForm& form) {
      auto& dialog = dynamic_cast<T&>(form);
      form.Activate();
      script(dialog);
    });
    AsUser([command] { (Form1->*command)(nullptr); });
  }
  // The one number a statement reads from db.mdb, on a connection of its own.
  static int Count(const QString& sql) {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement q = db.Prepare(sql);
    return q.Step() ? q.Column(0).toInt() : -1;
  }
  // Picks the category `name` in a chooser, as the user does with the mouse.
  static void Choose(TDBLookupComboBox* chooser, const QString& name);
  // Opens a chooser's list and closes it again without picking.
  static void OpenAndDismiss(TDBLookupComboBox* chooser);
  // Every title of a list, in its order.
  static QStringList Titles(TDataSet* list);
  // Types `text` into the search page's field and presses Search.
  static void Search(const QString& text) {
    Form1->Edit1->SetText(text);
    Form1->Button1Click(Form1->Button1);
  }

  TestModalHost host;
  QTemporaryDir folder;
  QString previous;
};
