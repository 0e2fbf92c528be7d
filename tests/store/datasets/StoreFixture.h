// A fresh notebook in a folder of its own, made the working directory (the
// connection string names the file relative to it), with the connection the
// main window uses.
#pragma once

#include "core/Clock.h"
#include "store/datasets/ADODB.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "testing/TestModalHost.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <sqlite3.h>

// The statements a connection starts while this lives, but the search copies'
// question whether another program wrote (which reads no row).
class Statements {
public:
  // Traces the connection's own sqlite3 handle, so only statements that this connection starts are
  // recorded; with SQLITE_TRACE_STMT the callback's last argument is the statement's text.
  explicit Statements(TADOConnection* connection) : db(connection->Database().Handle()) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Statements::Traced, this);
  }
  // Tracing is switched off before the object goes away, since the handle holds `this` as the
  // callback's context.
  ~Statements() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
  // A copy would share the one trace on the handle, and its destructor would switch that trace off
  // for the original too.
  Statements(const Statements&) = delete;
  Statements& operator=(const Statements&) = delete;
  // Hands back what was seen since the last call and empties the list, so each call reports only
  // the statements run in between.
  QStringList Take() { return std::exchange(seen, {}); }

private:
  static int Traced(unsigned, void* self, void*, void* sql) {
    const QString text = QString::fromUtf8(static_cast<const char*>(sql));
    if (text != QLatin1String("PRAGMA data_version")) static_cast<Statements*>(self)->seen << text;
    return 0;
  }
  sqlite3* db;
  QStringList seen;
};

// The main window's connection string, exactly.
inline const QString kFormConnectionString = QStringLiteral(
    "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=.\\db.mdb;Mode=Share Deny None;Extended "
    "Properties=\"\";"
    "Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=lavandula;"
    "Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;"
    "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
    "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
    "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");

class StoreTest : public ::testing::Test {
protected:
  // If the folder is not valid, the assertion ends SetUp early, leaving `connection` null and the
  // working directory unchanged.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // The old directory is kept so that TearDown can put it back for the tests that follow.
    previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    // Writes "db.mdb" in the folder, which is the file the connection string's relative Data
    // Source reaches once the folder is current.
    CreateNotebook(File());
    connection = new TADOConnection(&owner);
    connection->SetName(QStringLiteral("ADOConnection1"));
    connection->SetLoginPrompt(false);
    connection->SetMode(cmShareDenyNone);
    connection->SetConnectionString(kFormConnectionString);
    connection->Open();
  }
  void TearDown() override { QDir::setCurrent(previous); }

  QString File() const { return folder.filePath(QStringLiteral("db.mdb")); }

  // A table dataset owned by the test.
  TADOTable* Table(const QString& name, const QString& table) {
    auto* t = new TADOTable(&owner);
    t->SetName(name);
    t->SetConnection(connection);
    t->SetCursorType(ctStatic);
    t->SetTableName(table);
    return t;
  }
  TADOQuery* Query(const QString& name) {
    auto* q = new TADOQuery(&owner);
    q->SetName(name);
    q->SetConnection(connection);
    q->SetCursorType(ctStatic);
    return q;
  }
  // Runs a query text the way the windows do: close, clear, one line, open.
  static void Run(TADOQuery* q, const QString& text) {
    // Closing first makes Open run the new text; on a query that is already closed this takes the
    // same path.
    q->Close();
    q->SQL()->Clear();
    q->SQL()->Add(text);
    q->Open();
  }
  qint64 AddCategory(const QString& name) {
    // `made` is shared with AddEntry, so helper names keep counting up across both: a first
    // category is "AddCat1", and an entry added after it is "AddNote2".
    TADOTable* t = Table(QStringLiteral("AddCat%1").arg(++made), QStringLiteral("kategorije"));
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("Category"))->SetAsString(name);
    t->Post();
    // Read after Post, from the row just appended, before the helper table is deleted.
    const qint64 id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
    delete t;
    return id;
  }
  void AddEntry(qint64 category, const QString& title, const QString& body, bool favorite = false) {
    TADOTable* t = Table(QStringLiteral("AddNote%1").arg(++made), QStringLiteral("notes"));
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("Title"))->SetAsString(title);
    t->FieldByName(QStringLiteral("Body"))->SetAsString(body);
    t->FieldByName(QStringLiteral("Entered"))->SetAsDate(Today());
    t->FieldByName(QStringLiteral("Cat_id"))->SetAsInteger(category);
    t->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(favorite ? 1 : 0);
    t->Post();
    delete t;
  }
  static QStringList Titles(TDataSet* d) {
    QStringList out;
    if (!d->Active()) return out;
    // The walk moves the cursor, so the current row is restored afterwards; a RecNo of 0, as on an
    // empty dataset, is not restored.
    const int keep = d->RecNo();
    d->First();
    while (!d->Eof()) {
      out << d->FieldByName(QStringLiteral("Title"))->AsString();
      d->Next();
    }
    if (keep > 0) d->SetRecNo(keep);
    return out;
  }

  TestModalHost host;
  QTemporaryDir folder;
  QString previous;
  TComponent owner;
  TADOConnection* connection = nullptr;  // owned by `owner`
  // Only ever incremented, and only to make helper dataset names unique.
  int made = 0;
};
