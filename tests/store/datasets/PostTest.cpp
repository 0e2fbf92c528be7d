// Post under interference between writing the row and reading it back: a
// failure means nothing was stored and the dataset keeps the pending row; a
// success means the row is stored once.
#include "StoreFixture.h"

#include "platform/Dispatch.h"
#include "store/engine/Sqlite.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

namespace {

enum class Interference { StepFails, OtherConnectionLocks };

struct Case {
  const char* name;
  bool inserting;
  Interference interference;
};

const Case kCases[] = {
    {"new entry, the step after the write fails", true, Interference::StepFails},
    {"new entry, another connection takes the write lock", true, Interference::OtherConnectionLocks},
    {"changed title, the step after the write fails", false, Interference::StepFails},
    {"changed title, another connection takes the write lock", false, Interference::OtherConnectionLocks},
};

class PostTest : public StoreTest {
protected:
  void TearDown() override {
    SetPostWrittenHook({});
    StoreTest::TearDown();
  }

  qint64 Count(const QString& where) {
    TSqlDatabase db(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement st = db.Prepare(QStringLiteral("SELECT count(*) FROM notes WHERE ") + where);
    st.Step();
    return st.Column(0).toLongLong();
  }
};

}  // namespace

TEST_F(PostTest, FailureStoresNothingAndTheRetryStoresOnce) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  // The engine answers "database is locked" at once instead of waiting.
  sqlite3_busy_timeout(connection->Database().Handle(), 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString title = QString::fromLatin1(c.name);
    const QString before = QStringLiteral("before: ") + title;
    if (!c.inserting) AddEntry(cat, before, QStringLiteral("body"));
    TADOTable* t = Table(QStringLiteral("ADOTable%1").arg(++made), QStringLiteral("notes"));
    t->Open();
    if (c.inserting) {
      t->Append();
      t->FieldByName(QStringLiteral("Cat_id"))->SetAsInteger(cat);
      t->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(0);
    } else {
      ASSERT_TRUE(t->Locate(QStringLiteral("Title"), before));
      t->Edit();
    }
    t->FieldByName(QStringLiteral("Title"))->SetAsString(title);

    std::unique_ptr<TSqlDatabase> other;
    SetPostWrittenHook([&](TCustomADODataSet&) {
      if (c.interference == Interference::StepFails) throw EDatabaseError(QStringLiteral("disk I/O error"));
      other = std::make_unique<TSqlDatabase>(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
      sqlite3_busy_timeout(other->Handle(), 0);
      try {
        other->Exec(QStringLiteral("BEGIN EXCLUSIVE"));
      } catch (const EDatabaseError&) {
        other.reset();  // the write lock was not to be had
      }
    });
    bool stored = true;
    try {
      t->Post();
    } catch (const EDatabaseError&) {
      stored = false;
    }
    SetPostWrittenHook({});
    other.reset();
    const QString where = QStringLiteral("Title = '%1'").arg(title);
    if (stored) {
      EXPECT_EQ(t->State(), dsBrowse);
      EXPECT_EQ(Count(where), 1);
      continue;
    }
    EXPECT_EQ(Count(where), 0) << "a failed Post stored nothing";
    EXPECT_EQ(t->State(), c.inserting ? dsInsert : dsEdit) << "the row is still pending";
    t->Post();
    EXPECT_EQ(Count(where), 1) << "the retry stores the row once";
  }
}

// A row change that fails on the way, in a field or in its Post, is given up
// whole: the dataset browses again, nothing new is stored, and the error goes
// on. One that posts stores its row once.
TEST_F(PostTest, ARowChangeIsStoredWholeOrGivenUp) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("stari"), QStringLiteral("body"));
  TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("notes"));
  t->Open();
  const struct {
    const char* what;
    TRowChange::Kind kind;
    bool failInField;
  } cases[] = {
      {"a new row whose field fails", TRowChange::Kind::Append, true},
      {"a new row whose Post fails", TRowChange::Kind::Append, false},
      {"a changed row whose field fails", TRowChange::Kind::Edit, true},
      {"a changed row whose Post fails", TRowChange::Kind::Edit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(t->Locate(QStringLiteral("Title"), QStringLiteral("stari")));
    EXPECT_THROW(
        {
          TRowChange change(*t, c.kind);
          change.Field(QStringLiteral("Title"))->SetAsString(QStringLiteral("novi"));
          if (c.failInField) change.Field(QStringLiteral("No such field"));
          // Without a category a new row breaks the notebook's rule; a
          // changed row is refused by the hook.
          if (c.kind == TRowChange::Kind::Edit)
            SetPostWrittenHook([](TCustomADODataSet&) { throw EDatabaseError(QStringLiteral("disk I/O error")); });
          change.Post();
        },
        Exception);
    SetPostWrittenHook({});
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(Count(QStringLiteral("Title = 'novi'")), 0);
    EXPECT_EQ(Count(QStringLiteral("Title = 'stari'")), 1);
  }
  {
    TRowChange change(*t, TRowChange::Kind::Append);
    change.Field(QStringLiteral("Title"))->SetAsString(QStringLiteral("novi"));
    change.Field(QStringLiteral("Cat_id"))->SetAsInteger(cat);
    change.Field(QStringLiteral("Favorite"))->SetAsInteger(0);
    change.Post();
  }
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(Count(QStringLiteral("Title = 'novi'")), 1);
}

// A row change the caller had already begun stays the caller's: a guard that
// joins it and fails puts back only what it changed, one that succeeds leaves
// the row pending for the caller to post, and a guard for a new row is refused
// without posting the caller's row.
TEST_F(PostTest, ARowChangeLeavesTheCallersChangeAsItWas) {
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("stari"), QStringLiteral("body"));
  TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("notes"));
  t->Open();
  const struct {
    const char* what;
    bool callerInserts;
    TRowChange::Kind kind;
    bool guardPosts;
  } cases[] = {
      {"an edit joined by a guard that fails", false, TRowChange::Kind::Edit, false},
      {"an edit joined by a guard that posts", false, TRowChange::Kind::Edit, true},
      {"a new row joined by a guard that fails", true, TRowChange::Kind::Edit, false},
      {"a new row joined by a guard that posts", true, TRowChange::Kind::Edit, true},
      {"an edit, and a guard for a new row", false, TRowChange::Kind::Append, true},
      {"a new row, and a guard for a new row", true, TRowChange::Kind::Append, true},
  };
  const auto field = [t](const char* name) { return t->FieldByName(QString::fromLatin1(name)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(t->Locate(QStringLiteral("Title"), QStringLiteral("stari")));
    const qint64 entries = Count(QStringLiteral("1"));
    if (c.callerInserts) {
      t->Append();
      field("Cat_id")->SetAsInteger(cat);
      field("Favorite")->SetAsInteger(0);
    } else {
      t->Edit();
    }
    field("Title")->SetAsString(QStringLiteral("pozivalac"));
    try {
      TRowChange change(*t, c.kind);
      change.Field(QStringLiteral("Title"))->SetAsString(QStringLiteral("čuvar"));
      change.Field(QStringLiteral("Body"))->SetAsString(QStringLiteral("čuvarev"));
      if (!c.guardPosts) throw EDatabaseError(QStringLiteral("the guard's own failure"));
      change.Post();
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(t->State(), c.callerInserts ? dsInsert : dsEdit) << "the caller's row is still pending";
    EXPECT_EQ(Count(QStringLiteral("1")), entries) << "nothing was posted";
    const bool joined = c.kind == TRowChange::Kind::Edit && c.guardPosts;
    EXPECT_EQ(field("Title")->AsString(), joined ? QStringLiteral("čuvar") : QStringLiteral("pozivalac"));
    EXPECT_EQ(field("Body")->AsString(), joined            ? QStringLiteral("čuvarev")
                                         : c.callerInserts ? QString()
                                                           : QStringLiteral("body"));
    // The caller posts what it holds then, and only that.
    t->Post();
    EXPECT_EQ(
        Count(joined ? QStringLiteral("Title = 'čuvar' AND Body = 'čuvarev'") : QStringLiteral("Title = 'pozivalac'")),
        1);
    const QString back = QStringLiteral("stari");
    if (c.callerInserts) {
      t->Delete();
    } else {
      t->Edit();
      field("Title")->SetAsString(back);
      field("Body")->SetAsString(QStringLiteral("body"));
      t->Post();
    }
    ASSERT_EQ(Count(QStringLiteral("1")), entries);
  }
}

// A guard that goes unposted gives its row up even when giving up fails (a
// bound control's handler throws on the change of state): nothing leaves the
// destructor, the handler's error is shown once, and an error the guard went
// with reaches its caller. Each case runs in a child process, which a throw
// from the destructor would end.
TEST_F(PostTest, ARowChangeThatCannotBeGivenUpCleanlyThrowsNothingFromItsDestructor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const qint64 cat = AddCategory(QStringLiteral("Posao"));
  AddEntry(cat, QStringLiteral("stari"), QStringLiteral("body"));
  for (const bool withError : {false, true}) {
    SCOPED_TRACE(withError ? "the guard goes with an error" : "the guard goes unposted");
    EXPECT_EXIT(
        {
          TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("notes"));
          auto* source = new TDataSource(&owner);
          source->SetDataSet(t);
          t->Open();
          TNotifyEvent fail;
          fail.Name = QStringLiteral("Handler");
          fail.Fn = [t](TObject*) {
            if (t->State() == dsBrowse) throw std::runtime_error("the handler failed");
          };
          source->SetOnStateChange(fail);
          bool reached = false;
          Dispatch([&] {
            try {
              TRowChange change(*t, TRowChange::Kind::Edit);
              change.Field(QStringLiteral("Title"))->SetAsString(QStringLiteral("novi"));
              if (withError) throw EDatabaseError(QStringLiteral("the guard's own failure"));
            } catch (const EDatabaseError& e) {
              reached = e.Message() == QStringLiteral("the guard's own failure");
            }
          });
          const auto errors = host.Errors();
          const bool shown = errors.size() == 1 && errors[0].contains(QStringLiteral("the handler failed"));
          std::_Exit(shown && reached == withError && t->State() == dsBrowse ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
  }
}
