// Transactions inside transactions: each undoes only its own changes when it
// is not committed, the transaction around it goes on, and only the outermost
// commit stores anything.
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TransactionTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("db.mdb"));
    CreateNotebook(path);
    db = std::make_unique<TSqlDatabase>(path, TNotebookKey(), TSqlDatabase::OpenMode::MustExist);
  }

  void Add(const QString& name) const {
    TSqlStatement add = db->Prepare(QStringLiteral("INSERT INTO kategorije (Category) VALUES (?)"));
    add.Bind(1, name);
    add.Step();
  }

  // Level `level` of `plan` ("c" commits, "f" fails: the notebook refuses its last row) adds a row, runs the next
  // level in a transaction of its own, taking its failure in its stride, and adds another row.
  void Run(const std::string& plan, std::size_t level = 0) const {
    TSqlTransaction transaction(*db);
    const QString name = QString::number(level);
    Add(name);
    if (level + 1 < plan.size()) {
      try {
        Run(plan, level + 1);
      } catch (const EDatabaseError&) {
      }
    }
    Add(name + QLatin1Char('+'));
    if (plan[level] == 'f') Add(QString(300, QLatin1Char('x')));  // longer than a category's name may be
    transaction.Commit();
  }

  // The categories as another connection reads them: what was committed.
  QStringList Stored() const {
    TSqlDatabase other(path, TNotebookKey(), TSqlDatabase::OpenMode::ReadOnly);
    TSqlStatement st = other.Prepare(QStringLiteral("SELECT Category FROM kategorije ORDER BY ID"));
    QStringList names;
    while (st.Step()) names << st.Column(0).toString();
    return names;
  }

  QTemporaryDir dir;
  QString path;
  std::unique_ptr<TSqlDatabase> db;
};

}  // namespace

TEST_F(TransactionTest, EachLevelUndoesOnlyItsOwnChanges) {
  const struct {
    const char* plan;
    const char* stored;
  } cases[] = {
      {"c", "0 0+"},        {"f", ""},       {"cc", "0 1 1+ 0+"}, {"cf", "0 0+"}, {"fc", ""}, {"ccc", "0 1 2 2+ 1+ 0+"},
      {"ccf", "0 1 1+ 0+"}, {"cfc", "0 0+"}, {"fcc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    db->Exec(QStringLiteral("DELETE FROM kategorije"));
    try {
      Run(c.plan);
    } catch (const EDatabaseError&) {
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle())) << "no transaction is left open";
    EXPECT_EQ(Stored().join(QLatin1Char(' ')).toStdString(), c.stored);
  }
}
