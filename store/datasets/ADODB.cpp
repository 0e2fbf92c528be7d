#include "store/datasets/ADODB.h"

#include "core/PrivateFile.h"
#include "platform/Definition.h"
#include "platform/Dispatch.h"
#include "store/engine/JetSql.h"
#include "store/engine/ListStatements.h"
#include "store/engine/Passphrase.h"
#include "store/engine/SearchCopy.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kJetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
const QString kKeyColumn = QStringLiteral("__rowid");

TFieldType FieldTypeOf(const QString& declType, const QVariant& sample = QVariant()) {
  const QString t = declType.toUpper();
  if (t.contains(QLatin1String("INT"))) return ftInteger;
  if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) return ftDateTime;
  if (t.contains(QLatin1String("MEMO")) || t.contains(QLatin1String("LONG"))) return ftMemo;
  if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
    return ftString;
  if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
      t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("CURR")))
    return ftFloat;
  if (t.contains(QLatin1String("BOOL")) || t.contains(QLatin1String("BIT")) || t.contains(QLatin1String("YESNO")))
    return ftBoolean;
  switch (sample.metaType().id()) {
    case QMetaType::LongLong: return ftInteger;
    case QMetaType::Double: return ftFloat;
    default: return ftString;
  }
}

QString QuoteName(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// "select * from notes ..." names the one table whose rows it returns whole.
QString SingleTableOf(const QString& sql) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\[[^\]]+\]|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(?=\s|$|;))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(sql);
  if (!m.hasMatch()) return QString();
  QString t = m.captured(1);
  if (t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1Char('"'))) t = t.mid(1, t.size() - 2);
  return t;
}

// A Jet text in the engine's dialect, and the table whose rows it returns
// whole (empty when it is no such query). The row's own key comes along
// with those rows, so that a row can be found again.
struct TEngineQuery {
  QString sql;
  QString table;
  qsizetype star = -1;  // where "*" stands in the select list, with a table
  // The rows come in the order the table keeps them, not in one the text
  // asks for.
  bool tableOrder = false;
  // The same statement with `list` for the "*", the key first.
  QString WithSelectList(const QString& list) const {
    QString s = sql;
    s.replace(star, KeyPrefix(table).size() + 1, KeyPrefix(table) + list);
    return s;
  }
  static QString KeyPrefix(const QString& table) {
    return QStringLiteral("%1.rowid AS %2, ").arg(QuoteName(table), kKeyColumn);
  }
};

std::function<void(TCustomADODataSet&)>& PostWrittenHook() {
  static std::function<void(TCustomADODataSet&)> hook;
  return hook;
}

TEngineQuery ToEngineQuery(const QString& jet) {
  TEngineQuery q{TranslateJetSql(jet), QString()};
  q.table = SingleTableOf(q.sql);
  if (!q.table.isEmpty()) {
    q.tableOrder = !HasOwnOrder(q.sql);
    q.star = q.sql.indexOf(QLatin1Char('*'));
    q.sql.replace(q.star, 1, TEngineQuery::KeyPrefix(q.table) + QLatin1Char('*'));
  }
  return q;
}

}  // namespace

std::map<QString, QString> ParseConnectionString(const QString& text) {
  std::map<QString, QString> items;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const qsizetype eq = text.indexOf(QLatin1Char('='), i);
    if (eq < 0) break;
    const QString key = text.mid(i, eq - i).trimmed().toLower();
    i = eq + 1;
    QString value;
    if (i < n && text[i] == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            value += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < n && text[i] != QLatin1Char(';')) ++i;
    } else {
      const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
      const qsizetype end = semi < 0 ? n : semi;
      value = text.mid(i, end - i).trimmed();
      i = end;
    }
    if (i < n && text[i] == QLatin1Char(';')) ++i;
    if (!key.isEmpty()) items[key] = value;
  }
  return items;
}

// ---------------------------------------------------------------- TADOConnection

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

TADOConnection::~TADOConnection() {
  const auto sets = FDataSets;
  for (TCustomADODataSet* d : sets) d->SetConnection(nullptr);
  FSearchCopies.reset();
}

void TADOConnection::SetConnected(bool connected) {
  if (Loading()) {
    FConnectAfterLoad = connected;
    return;
  }
  if (connected == Connected()) return;
  if (!connected) {
    for (TCustomADODataSet* d : std::vector<TCustomADODataSet*>(FDataSets)) d->Close();
    FSearchCopies.reset();
    FDatabase.reset();
    FUse.reset();
    return;
  }
  if (!Provider().startsWith(QLatin1String("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive))
    throw EDatabaseError(QStringLiteral("Provider cannot be found. It may not be properly installed."));
  const TNotebookKey key = Key();
  // The engine writes through a link to the file it points at.
  RefuseForeignLink(FileName());
  auto use = std::make_unique<TNotebookUse>(FileName(), TNotebookUse::TMode::Shared);
  FDatabase = std::make_unique<TSqlDatabase>(FileName(), key, TSqlDatabase::OpenMode::MustExist);
  // A backup taken meanwhile (by notarium-db, or in a rescue) then never holds the user's saves off.
  FDatabase->UseWriteAheadLog();
  FUse = std::move(use);
  FSearchCopies = std::make_unique<TSearchCopies>(*FDatabase, key);
  if (FKeepEveryCategory) FSearchCopies->Hold(kEveryCategory);
  // Open now: the datasets loaded from here on open with it.
  FFailedWhileLoading = false;
}

TNotebookKey TADOConnection::Key() const {
  if (FKey) return *FKey;
  const auto items = ParseConnectionString(FConnectionString);
  auto item = items.find(QStringLiteral("jet oledb:database password"));
  return TNotebookKey(item == items.end() ? QString() : item->second);
}

void TADOConnection::OpenWith(const TNotebookKey& key) {
  if (Connected()) return;
  FKey = key;
  auto forget = qScopeGuard([this] { FKey.reset(); });
  Open();
  forget.dismiss();
}

void TADOConnection::Loaded() {
  TComponent::Loaded();
  if (FConnectAfterLoad) {
    FConnectAfterLoad = false;
    // The window opens without data when the notebook cannot be opened.
    FFailedWhileLoading = !Dispatch([this] { SetConnected(true); });
  }
}

void TADOConnection::LetGoUnshownLater() {
  if (FLetGoQueued) return;
  FLetGoQueued = true;
  QMetaObject::invokeMethod(this, "LetGoUnshown", Qt::QueuedConnection);
}

void TADOConnection::KeepEveryCategory(bool keep) {
  if (keep == FKeepEveryCategory) return;
  FKeepEveryCategory = keep;
  if (!FSearchCopies) return;
  if (keep) {
    FSearchCopies->Hold(kEveryCategory);
  } else {
    FSearchCopies->Release(kEveryCategory);
    LetGoUnshownLater();
  }
}

void TADOConnection::LetGoUnshown() {
  FLetGoQueued = false;
  if (FSearchCopies) FSearchCopies->LetGoUnheld();
}

QString TADOConnection::ConnectionString() const {
  if (!Connected()) return FConnectionString;
  const auto items = ParseConnectionString(FConnectionString);
  if (items.count(QStringLiteral("password"))) return FConnectionString;
  static const QRegularExpression provider(QStringLiteral(R"(^\s*Provider\s*=[^;]*;)"),
                                           QRegularExpression::CaseInsensitiveOption);
  const auto m = provider.match(FConnectionString);
  if (!m.hasMatch()) return QStringLiteral("Password=\"\";") + FConnectionString;
  QString s = FConnectionString;
  s.insert(m.capturedEnd(0), QStringLiteral("Password=\"\";"));
  return s;
}

void TADOConnection::SetConnectionString(const QString& text) {
  if (text == FConnectionString) return;
  if (Connected()) {
    // The reported form names the same connection: nothing changes.
    auto a = ParseConnectionString(text), b = ParseConnectionString(FConnectionString);
    a.erase(QStringLiteral("password"));
    b.erase(QStringLiteral("password"));
    if (a == b) return;
    Close();
  }
  FConnectionString = text;
  FKey.reset();
}

QString TADOConnection::Provider() const {
  const auto items = ParseConnectionString(FConnectionString);
  auto it = items.find(QStringLiteral("provider"));
  if (it != items.end() && !it->second.isEmpty()) return it->second;
  return FProvider.isEmpty() ? QStringLiteral("MSDASQL.1") : FProvider;
}

void TADOConnection::SetProvider(const QString& provider) {
  FProvider = provider;
  static const QRegularExpression item(QStringLiteral(R"(^\s*Provider\s*=[^;]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
  const auto m = item.match(FConnectionString);
  if (m.hasMatch()) {
    const QString current = ParseConnectionString(FConnectionString)[QStringLiteral("provider")];
    if (current == provider) return;
    if (Connected()) Close();
    FConnectionString.replace(m.capturedStart(0), m.capturedLength(0), QStringLiteral("Provider=") + provider);
  }
}

TSqlDatabase& TADOConnection::Database() const {
  if (!FDatabase) throw EDatabaseError(QStringLiteral("%1: Connection is not open").arg(Name()));
  return *FDatabase;
}

namespace {

QString& StartNotebook() {
  static QString path;
  return path;
}

}  // namespace

void SetStartNotebook(const QString& path) {
  StartNotebook() = path.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString TADOConnection::FileName() const {
  const auto items = ParseConnectionString(FConnectionString);
  auto it = items.find(QStringLiteral("data source"));
  QString path = it == items.end() ? QString() : it->second;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (path.isEmpty()) return QString();
  QString file = QDir::cleanPath(QDir::current().absoluteFilePath(path));
  if (!StartNotebook().isEmpty() && file == QDir::current().absoluteFilePath(QStringLiteral("db.mdb")))
    return StartNotebook();
  return file;
}

void TADOConnection::RegisterDataSet(TCustomADODataSet* dataSet) {
  if (std::find(FDataSets.begin(), FDataSets.end(), dataSet) == FDataSets.end()) FDataSets.push_back(dataSet);
}

void TADOConnection::UnregisterDataSet(TCustomADODataSet* dataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), dataSet), FDataSets.end());
}

// ---------------------------------------------------------------- TCustomADODataSet

TCustomADODataSet::TCustomADODataSet(TComponent* owner) : TDataSet(owner) {}

TCustomADODataSet::~TCustomADODataSet() {
  // Closing tells the bound controls; an error there is shown, never thrown
  // out of a destructor.
  try {
    SetConnection(nullptr);
  } catch (...) {
    HandleCurrentException();
  }
}

void TCustomADODataSet::SetConnection(TADOConnection* connection) {
  if (connection == FConnection) return;
  if (Active()) Close();
  if (FConnection) {
    FConnection->UnregisterDataSet(this);
    FConnection->RemoveFreeNotification(this);
  }
  FConnection = connection;
  if (connection) {
    connection->RegisterDataSet(this);
    connection->FreeNotification(this);
  }
}

void TCustomADODataSet::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FConnection) {
    FConnection = nullptr;
    if (Active()) Close();
  }
}

void TCustomADODataSet::Loaded() {
  if (FOpenAfterLoad && FConnection && FConnection->FailedWhileLoading()) FOpenAfterLoad = false;
  TDataSet::Loaded();
}

void TCustomADODataSet::SetFilter(const QString& v) {
  if (v == FFilter) return;
  FFilter = v;
  if (FFiltered) Reopen();
}

void TCustomADODataSet::SetFiltered(bool v) {
  if (v == FFiltered) return;
  FFiltered = v;
  if (!FFilter.isEmpty()) Reopen();
}

void TCustomADODataSet::Reopen() {
  if (!Active()) return;
  Close();
  Open();
}

QString TCustomADODataSet::EngineSql() const { return ToEngineQuery(SelectSql()).sql; }

struct TCustomADODataSet::TColumnPlan {
  int keyColumn = -1;    // the row key's column in the statement as written, or -1
  std::vector<int> map;  // the statement's column of each of the dataset's
  std::vector<QString> names;
  std::vector<QString> declTypes;
  std::vector<bool> deferred;
  bool anyDeferred = false;
  // Where the rows are read: the key's column and each dataset column's.
  int key = -1;
  std::vector<int> at;

  // Every column stands as it is in the one table, so a row can be read again by its key.
  bool asStored = false;

  bool Rereadable() const { return keyColumn >= 0 && asStored; }
  // A row of a keyset cursor is its key alone until it is read.
  bool KeysOnly() const { return anyDeferred && std::find(deferred.begin(), deferred.end(), false) == deferred.end(); }
  // The select list that reads the key, then each column, or an empty
  // stand-in for one read later; the rows are read from it from then on.
  QString NarrowedList(const QString& table) {
    QStringList list;
    for (size_t i = 0; i < map.size(); ++i) {
      list << (deferred[i] ? QStringLiteral("NULL AS __deferred%1").arg(i)
                           : QuoteName(table) + QLatin1Char('.') + QuoteName(names[i]));
      at[i] = static_cast<int>(i) + 1;
    }
    key = 0;
    return list.join(QStringLiteral(", "));
  }
};

TCustomADODataSet::TColumnPlan TCustomADODataSet::PlanColumns(TSqlStatement& all, const QString& table) const {
  TColumnPlan plan;
  const int n = all.ColumnCount();
  for (int i = 0; i < n; ++i) {
    if (plan.keyColumn < 0 && !table.isEmpty() && all.ColumnName(i) == kKeyColumn) {
      plan.keyColumn = i;
      continue;
    }
    plan.map.push_back(i);
    plan.names.push_back(all.ColumnName(i));
    plan.declTypes.push_back(all.ColumnDeclType(i));
  }
  // What is read only when a row's value is asked for: in a static cursor a
  // memo's long text, in a keyset cursor every value, which keeps a list of
  // many rows small and quick to open. Only columns that stand as they are in
  // the one table can be read again by the row's key.
  plan.deferred.assign(plan.map.size(), false);
  if (plan.keyColumn >= 0) {
    bool asStored = true;
    for (size_t i = 0; i < plan.map.size(); ++i)
      asStored =
          asStored && SameText(all.ColumnTable(plan.map[i]), table) && all.ColumnOrigin(plan.map[i]) == plan.names[i];
    plan.asStored = asStored;
    for (size_t i = 0; asStored && i < plan.map.size(); ++i) {
      plan.deferred[i] = FCursorType != ctStatic || FieldTypeOf(plan.declTypes[i]) == ftMemo;
      plan.anyDeferred = plan.anyDeferred || plan.deferred[i];
    }
  }
  plan.key = plan.keyColumn;
  plan.at = plan.map;
  return plan;
}

void TCustomADODataSet::ReadRows(TSqlStatement& st, const TColumnPlan& plan, std::vector<TColumn>& columns,
                                 std::vector<TRow>& rows) {
  const bool keysOnly = plan.KeysOnly();
  for (size_t i = 0; i < plan.map.size(); ++i)
    columns.push_back({plan.names[i], FieldTypeOf(plan.declTypes[i]), plan.deferred[i]});
  bool typed = false;
  while (st.Step()) {
    TRow row;
    if (plan.key >= 0) row.key = st.Column(plan.key).toLongLong();
    row.partial = plan.anyDeferred;
    if (!keysOnly) {
      row.values.reserve(plan.at.size());
      for (int c : plan.at) row.values.push_back(st.Column(c));
    }
    // A column whose declared type says nothing is typed by its first value.
    if (!typed && !keysOnly) {
      for (size_t i = 0; i < plan.map.size(); ++i) columns[i].type = FieldTypeOf(plan.declTypes[i], row.values[i]);
      typed = true;
    }
    rows.push_back(std::move(row));
  }
}

void TCustomADODataSet::InternalOpen(std::vector<TColumn>& columns, std::vector<TRow>& rows) {
  if (!FConnection) throw EDatabaseError(QStringLiteral("%1: Missing Connection or ConnectionString").arg(Name()));
  // Opening a dataset opens its connection.
  if (!FConnection->Connected()) FConnection->Open();
  TSqlDatabase& db = FConnection->Database();
  const QString jet = SelectSql();
  if (jet.trimmed().isEmpty())
    throw EDatabaseError(QStringLiteral("%1: CommandText does not return a result set").arg(Name()));
  const TEngineQuery query = ToEngineQuery(jet);
  TSqlStatement all = db.Prepare(query.sql);
  TColumnPlan plan = PlanColumns(all, query.table);
  // A search of a category whose copy is in memory is answered from it, with the rows the statement would give.
  const std::optional<TCategoryStatement> shown = ReadCategoryStatement(jet);
  std::optional<std::vector<qint64>> found;
  if (shown && shown->searched && plan.Rereadable() && FConnection->SearchCopies())
    found = FConnection->SearchCopies()->Search(shown->category, *shown->searched);
  if (found) {
    TakeKeys(*found, plan, columns, rows);
  } else {
    std::optional<TSqlStatement> narrowed;
    if (plan.anyDeferred) narrowed.emplace(db.Prepare(query.WithSelectList(plan.NarrowedList(query.table))));
    ReadRows(narrowed ? *narrowed : all, plan, columns, rows);
  }
  // Whatever index the engine read them by: sorting the keys (one per row of
  // the table) costs less than having the engine walk the table itself.
  if (query.tableOrder && plan.key >= 0)
    std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.key < b.key; });
  // Only a complete read replaces what the dataset knows of its columns: a
  // failed one leaves an open dataset as it was.
  FColumnNames = plan.names;
  FUpdateTable = plan.keyColumn >= 0 ? query.table : QString();
  for (TFetch& fetch : FFetch) {
    fetch.columns.clear();
    fetch.statement.reset();
  }
  for (size_t i = 0; i < plan.deferred.size(); ++i)
    if (plan.deferred[i]) FFetch[columns[i].type == ftMemo ? 1 : 0].columns.push_back(static_cast<int>(i));
  ShowCategory(shown ? std::optional<qint64>(shown->category) : std::nullopt);
}

void TCustomADODataSet::TakeKeys(const std::vector<qint64>& keys, TColumnPlan& plan, std::vector<TColumn>& columns,
                                 std::vector<TRow>& rows) {
  // Forty thousand rows found are forty thousand keys; the few a list shows are read when it shows them.
  plan.deferred.assign(plan.map.size(), true);
  plan.anyDeferred = true;
  for (size_t i = 0; i < plan.map.size(); ++i) columns.push_back({plan.names[i], FieldTypeOf(plan.declTypes[i]), true});
  rows.reserve(keys.size());
  for (const qint64 key : keys) rows.push_back(TRow{key, {}, true});
}

void TCustomADODataSet::ShowCategory(std::optional<qint64> category) {
  TSearchCopies* copies = FConnection ? FConnection->SearchCopies() : nullptr;
  if (copies && category) copies->Hold(*category);
  if (copies && FShownCategory) {
    copies->Release(*FShownCategory);
    FConnection->LetGoUnshownLater();
  }
  FShownCategory = copies ? category : std::nullopt;
}

void TCustomADODataSet::InternalFetch(TRow& row, bool memos) const {
  row.values.resize(FColumnNames.size());
  TFetch& fetch = FFetch[memos ? 1 : 0];
  if (fetch.columns.empty() || !FConnection || !FConnection->Connected()) return;
  if (!fetch.statement) {
    QStringList names;
    for (int i : fetch.columns) names << QuoteName(FColumnNames[static_cast<size_t>(i)]);
    fetch.statement.emplace(
        FConnection->Database().Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                            .arg(names.join(QStringLiteral(", ")), QuoteName(FUpdateTable))));
  }
  TSqlStatement& st = *fetch.statement;
  st.Bind(1, QVariant(row.key));
  if (st.Step())
    for (size_t k = 0; k < fetch.columns.size(); ++k)
      row.values[static_cast<size_t>(fetch.columns[k])] = st.Column(static_cast<int>(k));
  // Done with at once, so that no read stays open on the file.
  st.Reset();
}

void TCustomADODataSet::InternalClose() {
  for (TFetch& fetch : FFetch) fetch.statement.reset();
  // Closed to open again at once (Requery): the category is still shown.
  if (!Reopening()) ShowCategory(std::nullopt);
}

void TCustomADODataSet::InternalPost(TRow& row, bool inserting, const std::vector<bool>& changed) {
  if (FUpdateTable.isEmpty())
    throw EDatabaseError(
        QStringLiteral("%1: Insufficient key column information for updating or refreshing.").arg(Name()));
  TSqlDatabase& db = FConnection->Database();
  // Writing the row and reading it back are one transaction: when either
  // fails nothing is stored and the row stays pending, so the user's retry
  // stores it once; when Post returns, the row is there.
  TSqlTransaction transaction(db);
  QStringList names;
  std::vector<QVariant> values;
  for (size_t i = 0; i < changed.size(); ++i)
    if (changed[i]) {
      names << QuoteName(FColumnNames[i]);
      values.push_back(row.values[i]);
    }
  if (inserting) {
    QString sql;
    if (names.isEmpty()) {
      sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(FUpdateTable));
    } else {
      QStringList marks;
      for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
      sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QuoteName(FUpdateTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    TSqlStatement st = db.Prepare(sql);
    for (size_t i = 0; i < values.size(); ++i) st.Bind(static_cast<int>(i) + 1, values[i]);
    st.Step();
    row.key = db.LastInsertRowId();
  } else {
    if (names.isEmpty()) return;
    QStringList sets;
    for (const QString& n : names) sets << n + QStringLiteral(" = ?");
    TSqlStatement st = db.Prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                      .arg(QuoteName(FUpdateTable), sets.join(QStringLiteral(", "))));
    int k = 1;
    for (const QVariant& v : values) st.Bind(k++, v);
    st.Bind(k, QVariant(row.key));
    st.Step();
    if (db.Changes() == 0) throw RowNotLocated(QStringLiteral("updating"));
  }
  if (PostWrittenHook()) PostWrittenHook()(*this);
  Reread(row);
  transaction.Commit();
}

EDatabaseError RowNotLocated(const QString& doing) {
  return EDatabaseError(
      QStringLiteral("Row cannot be located for %1. Some values may have been changed since it was last read.")
          .arg(doing));
}

void TCustomADODataSet::Reread(TRow& row) {
  TSqlDatabase& db = FConnection->Database();
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(QuoteName(FUpdateTable)));
  st.Bind(1, QVariant(row.key));
  if (!st.Step()) return;
  for (int c = 0; c < st.ColumnCount(); ++c) {
    const QString name = st.ColumnName(c);
    for (size_t i = 0; i < FColumnNames.size(); ++i)
      if (FColumnNames[i] == name) row.values[i] = st.Column(c);
  }
}

void TCustomADODataSet::InternalDelete(const TRow& row) {
  if (FUpdateTable.isEmpty())
    throw EDatabaseError(
        QStringLiteral("%1: Insufficient key column information for updating or refreshing.").arg(Name()));
  TSqlDatabase& db = FConnection->Database();
  TSqlStatement st = db.Prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteName(FUpdateTable)));
  st.Bind(1, QVariant(row.key));
  st.Step();
  if (db.Changes() == 0) throw RowNotLocated(QStringLiteral("deleting"));
}

// ---------------------------------------------------------------- TADOTable

void TADOTable::SetIndexFieldNames(const QString& v) {
  if (v == FIndexFieldNames) return;
  FIndexFieldNames = v;
  Reopen();
}

void TADOTable::SetTableName(const QString& v) {
  if (v == FTableName) return;
  if (Active()) Close();
  FTableName = v;
}

QString TADOTable::SelectSql() const {
  if (FTableName.isEmpty()) return QString();
  QString sql = QStringLiteral("select * from [%1]").arg(FTableName);
  if (Filtered() && !Filter().trimmed().isEmpty()) sql += QStringLiteral(" where ") + Filter();
  if (!FIndexFieldNames.trimmed().isEmpty()) {
    QStringList order;
    for (const QString& f : FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      order << QStringLiteral("[%1]").arg(f.trimmed());
    sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
  }
  return sql;
}

// ---------------------------------------------------------------- TADOQuery

TADOQuery::TADOQuery(TComponent* owner) : TCustomADODataSet(owner), FSQL(std::make_unique<TStringList>()) {
  FSQL->OnChange = [this] {
    if (Active()) Close();
  };
}

TADOQuery::~TADOQuery() { FSQL->OnChange = nullptr; }

void TADOQuery::SetSQL(TStrings* sql) {
  if (sql) FSQL->Assign(sql);
}

QString TADOQuery::SelectSql() const { return FSQL->ToList().join(QLatin1Char(' ')); }

void SetPostWrittenHook(std::function<void(TCustomADODataSet&)> hook) { PostWrittenHook() = std::move(hook); }

void RegisterDatasetClasses() {
  RegisterComponentClass<TADOConnection>();
  RegisterComponentClass<TADOTable>();
  RegisterComponentClass<TADOQuery>();
  RegisterComponentClass<TDataSource>();
}
