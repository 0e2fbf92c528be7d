/*
 * Keeps a dataset's rows in memory and carries every change of them to the controls. Opening fills
 * the columns and rows through InternalOpen. Rows may arrive partial: their short values are read
 * through InternalFetch when first shown, and deferred memos when asked for, with one completed
 * row kept. Edits and appends touch a separate edit row, which Post hands to InternalPost before
 * it goes into the rows. Each change goes through DataEvent to every data source, which tells its
 * links and then its own handlers. TField converts stored values to and from text, numbers and
 * dates, and TRowChange cancels or restores an edit that is never posted.
 */
#include "store/datasets/DB.h"

#include "core/Exceptions.h"
#include "platform/Dispatch.h"

#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Null or invalid values give empty text. Date-times are stored as text and shown in display form
// when they parse, otherwise as stored. Floats use 15 significant digits, so 0.1 shows as "0.1",
// and any nonzero boolean shows "True".
QString ValueText(TFieldType type, const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  switch (type) {
    case ftDateTime: {
      const auto dt = ParseStoredDateTime(v.toString());
      return dt ? FormatDisplayDate(*dt) : v.toString();
    }
    case ftFloat: return QString::number(v.toDouble(), 'g', 15);
    case ftBoolean: return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default:
      // A double in a column not typed as float still prints with 15 significant digits rather
      // than in the variant's own form.
      if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
      return v.toString();
  }
}

// Whether a component is being freed, by itself or with an owner.
bool GoingAway(const TComponent* c) {
  // Walks up the owner chain, so a control whose window is being freed counts as going away too.
  for (; c; c = c->Owner())
    if (c->Destroying()) return true;
  return false;
}

// Destructors run what they must tell others through this: an error is shown
// and goes no further, whatever the dispatch point does with nested errors.
template <class F>
void NoThrow(F&& action) noexcept {
  try {
    // Whatever escapes the action goes to HandleCurrentException, so the noexcept never ends the
    // program.
    Dispatch(action);
  } catch (...) {
    HandleCurrentException();
  }
}

// For example, text "abc" for an integer raises "'abc' is not a valid integer value".
[[noreturn]] void NotANumber(const QString& text, const char* what) {
  throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(what)));
}

}  // namespace

QString FormatDisplayDate(const QDateTime& value) {
  QString s = value.date().toString(QStringLiteral("dd.MM.yyyy"));
  // A time of exactly midnight is left out, so a value set through SetAsDate shows only its date.
  if (value.time() != QTime(0, 0)) s += value.time().toString(QStringLiteral(" hh:mm:ss"));
  return s;
}

// ---------------------------------------------------------------- TField

QVariant TField::Value() const { return FDataSet->FieldValue(FIndex); }

// Reads the given row rather than the current one; RowValue checks both indexes.
QVariant TField::ValueAt(int row) const { return FDataSet->RowValue(row, FIndex); }

QString TField::AsStringAt(int row) const { return ValueText(FType, ValueAt(row)); }

void TField::SetValue(const QVariant& value) { FDataSet->SetFieldValue(FIndex, value); }

QString TField::AsString() const { return ValueText(FType, Value()); }

// Whitespace-only text stores null for numbers and dates. Otherwise the trimmed text must parse,
// or EConvertError is raised before anything is stored. Dates are stored in their stored text
// form, and every other type takes the text as given.
void TField::SetAsString(const QString& text) {
  switch (FType) {
    case ftInteger:
    case ftBoolean: {
      // Booleans take integer text: "1" stores 1, while "True" fails to parse.
      if (text.trimmed().isEmpty()) return SetValue(QVariant());
      bool ok = false;
      const qint64 v = text.trimmed().toLongLong(&ok);
      if (!ok) NotANumber(text, "integer");
      return SetValue(QVariant(v));
    }
    case ftFloat: {
      if (text.trimmed().isEmpty()) return SetValue(QVariant());
      bool ok = false;
      const double v = text.trimmed().toDouble(&ok);
      if (!ok) NotANumber(text, "floating point");
      return SetValue(QVariant(v));
    }
    case ftDateTime: {
      if (text.trimmed().isEmpty()) return SetValue(QVariant());
      const auto dt = ParseStoredDateTime(text);
      if (!dt) NotANumber(text, "date and time");
      return SetValue(QVariant(FormatStoredDateTime(*dt)));
    }
    default: return SetValue(QVariant(text));
  }
}

// Null gives 0 and doubles round half away from zero (2.5 gives 3, -2.5 gives -3). Any other type
// is converted to text, trimmed and parsed, raising EConvertError on failure.
qint64 TField::AsInteger() const {
  const QVariant v = Value();
  if (!v.isValid() || v.isNull()) return 0;
  switch (v.metaType().id()) {
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return static_cast<qint64>(std::llround(v.toDouble()));
    default: {
      bool ok = false;
      const qint64 r = v.toString().trimmed().toLongLong(&ok);
      if (!ok) NotANumber(v.toString(), "integer");
      return r;
    }
  }
}

// Stores the integer in the form the field type keeps: text for strings and memos, a double for
// floats, an integer otherwise.
void TField::SetAsInteger(qint64 value) {
  if (FType == ftString || FType == ftMemo)
    SetValue(QVariant(QString::number(value)));
  else if (FType == ftFloat)
    SetValue(QVariant(static_cast<double>(value)));
  else
    SetValue(QVariant(value));
}

double TField::AsFloat() const {
  const QVariant v = Value();
  if (!v.isValid() || v.isNull()) return 0;
  // Non-text values are converted by QVariant; only text is parsed and can fail.
  if (v.metaType().id() != QMetaType::QString) return v.toDouble();
  bool ok = false;
  const double r = v.toString().trimmed().toDouble(&ok);
  if (!ok) NotANumber(v.toString(), "floating point");
  return r;
}

void TField::SetAsFloat(double value) { SetValue(QVariant(value)); }

QDateTime TField::AsDateTime() const {
  const QVariant v = Value();
  // Date-times are kept as text, so a null value gives an invalid QDateTime and unparsable text
  // raises EConvertError.
  if (!v.isValid() || v.isNull()) return QDateTime();
  const auto dt = ParseStoredDateTime(v.toString());
  if (!dt) NotANumber(v.toString(), "date and time");
  return *dt;
}

void TField::SetAsDateTime(const QDateTime& value) {
  // An invalid date-time stores null.
  SetValue(value.isValid() ? QVariant(FormatStoredDateTime(value)) : QVariant());
}

void TField::SetAsDate(const QDate& value) { SetAsDateTime(QDateTime(value, QTime(0, 0))); }

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // The list is copied because SetDataSet(nullptr) removes the source from FSources mid-loop. Each
  // call goes through NoThrow, so one failure neither stops the rest nor leaves the destructor.
  const auto sources = FSources;
  for (TDataSource* s : sources) NoThrow([s] { s->SetDataSet(nullptr); });
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // Carries out an open that SetActive only remembered while the definition was loading.
  if (FOpenAfterLoad) {
    FOpenAfterLoad = false;
    // A window opens even when its data cannot be read; the error is shown.
    Dispatch([this] { SetActive(true); });
  }
}

// While loading, only the wish is remembered. Opening takes the rows a Requery read ahead, if any,
// or else reads them through InternalOpen. Closing marks the state inactive before InternalClose
// and clears every row and field.
void TDataSet::SetActive(bool active) {
  if (Loading()) {
    FOpenAfterLoad = active;
    return;
  }
  if (active == Active()) return;
  if (active) {
    std::vector<TColumn> columns;
    std::vector<TRow> rows;
    int current = 0;
    if (FPrefetched) {
      columns = std::move(FPrefetched->columns);
      rows = std::move(FPrefetched->rows);
      current = FPrefetched->current;
      FPrefetched.reset();
    } else {
      InternalOpen(columns, rows);
    }
    FFields.clear();
    for (size_t i = 0; i < columns.size(); ++i)
      FFields.push_back(std::make_unique<TField>(this, columns[i].name, columns[i].type, static_cast<int>(i)));
    FDeferredMemo.clear();
    // Only a deferred memo column is read when asked for; other deferred columns come with a row's
    // short read.
    for (const TColumn& c : columns) FDeferredMemo.push_back(c.deferred && c.type == ftMemo);
    FDeferredMemos = std::find(FDeferredMemo.begin(), FDeferredMemo.end(), true) != FDeferredMemo.end();
    // The one kept complete row belongs to the old rows, so it is dropped.
    FCompleted.reset();
    FRows = std::move(rows);
    FState = dsBrowse;
    // A kept position is clamped: current 7 with 5 rows gives 4, and no rows gives -1.
    FCurrent = FRows.empty() ? -1 : std::clamp(current, 0, static_cast<int>(FRows.size()) - 1);
    FBof = FCurrent <= 0;
    FEof = FRows.empty();
  } else {
    FState = dsInactive;
    InternalClose();
    FRows.clear();
    FFields.clear();
    FDeferredMemo.clear();
    FDeferredMemos = false;
    FCompleted.reset();
    FCurrent = -1;
    FBof = FEof = true;
  }
  // Sources hear of the change only once every flag is set.
  DataEvent(TDataEvent::ActiveChanged);
}

// A closed dataset simply opens. A pending change is given up, not posted. The new rows are read
// before closing, so a failed read leaves the dataset as it was. Kept finds the current row's key
// among the new rows; key 0 never matches, and an unmatched key keeps the index.
void TDataSet::Requery(TRequeryPlace place) {
  if (!Active()) {
    Open();
    return;
  }
  if (FState != dsBrowse) Cancel();
  auto prefetched = std::make_unique<TPrefetch>();
  InternalOpen(prefetched->columns, prefetched->rows);
  if (place == TRequeryPlace::Kept && FCurrent >= 0) {
    const qint64 key = FRows[static_cast<size_t>(FCurrent)].key;
    const auto& rows = prefetched->rows;
    const auto same =
        key == 0 ? rows.end() : std::find_if(rows.begin(), rows.end(), [key](const TRow& r) { return r.key == key; });
    prefetched->current = same != rows.end() ? static_cast<int>(same - rows.begin()) : FCurrent;
  }
  FPrefetched = std::move(prefetched);
  // A reopen that fails leaves no prefetched rows behind for a later open.
  auto forget = qScopeGuard([this] { FPrefetched.reset(); });
  Close();
  Open();
  forget.dismiss();
}

void TDataSet::CheckActive() const {
  if (!Active())
    throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

void TDataSet::SetCurrent(int index, bool scrolled) {
  const bool moved = index != FCurrent;
  FCurrent = index;
  // The scroll event goes out only when the row really changes and the caller asks for it.
  if (moved && scrolled) DataEvent(TDataEvent::DataSetScrolled);
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  SetCurrent(FRows.empty() ? -1 : 0, true);
  FBof = true;
  FEof = FRows.empty();
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  SetCurrent(static_cast<int>(FRows.size()) - 1, true);
  FEof = true;
  FBof = FRows.empty();
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// A pending change is posted first, and a failed post stops the move. With 3 rows, current 2 and
// MoveBy(1), wanted is 3, so Eof is set and the cursor stays on 2; no scroll event is sent because
// it did not move.
void TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  if (FRows.empty()) return;
  const int last = static_cast<int>(FRows.size()) - 1;
  const int wanted = FCurrent + distance;
  // Stepping past either end leaves the cursor on the end row and says so.
  FBof = wanted < 0;
  FEof = wanted > last;
  SetCurrent(std::clamp(wanted, 0, last), true);
}

void TDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  // Takes a 1-based number; one out of range is ignored without an error.
  if (recNo < 1 || recNo > RecordCount()) return;
  FBof = FEof = false;
  SetCurrent(recNo - 1, true);
}

// Compares the display text exactly and case-sensitively, so a date must be given as dd.MM.yyyy.
// Reading each row can fetch partial rows from the notebook. Stops at the first match; with none,
// it returns false and the cursor stays put.
bool TDataSet::Locate(const QString& fieldName, const QString& value) {
  CheckActive();
  CheckBrowseMode();
  const TField* f = FieldByName(fieldName);
  for (int i = 0; i < RecordCount(); ++i) {
    if (ValueText(f->DataType(), RowValue(i, f->Index())) == value) {
      FBof = FEof = false;
      SetCurrent(i, true);
      return true;
    }
  }
  return false;
}

void TDataSet::Append() {
  CheckActive();
  CheckBrowseMode();
  // The new row has key 0 and all values null; posting puts it after the last row.
  FEditRow = TRow{0, std::vector<QVariant>(FFields.size())};
  FChanged.assign(FFields.size(), false);
  FInsertAt = static_cast<int>(FRows.size());
  FState = dsInsert;
  // The controls of the current row show the new one; the rows themselves
  // change only when it is posted.
  DataEvent(TDataEvent::StateChanged);
  DataEvent(TDataEvent::RecordChanged);
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  if (FCurrent < 0)
    throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
  // The edit row is complete, with deferred memos read, so Post sees every value.
  FEditRow = CompleteRow(FCurrent);
  FChanged.assign(FFields.size(), false);
  FState = dsEdit;
  DataEvent(TDataEvent::StateChanged);
}

void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  const bool inserting = FState == dsInsert;
  // InternalPost works on a copy and may change it; what it leaves goes into the rows. If it
  // raises, the state and rows stay as they were, so the change can be retried or cancelled.
  TRow row = FEditRow;
  InternalPost(row, inserting, FChanged);
  if (inserting) {
    FRows.insert(FRows.begin() + FInsertAt, std::move(row));
    FCurrent = FInsertAt;
  } else {
    FRows[static_cast<size_t>(FCurrent)] = std::move(row);
  }
  FState = dsBrowse;
  FBof = FEof = false;
  DataEvent(TDataEvent::StateChanged);
  DataEvent(inserting ? TDataEvent::RowInserted : TDataEvent::RowChanged, nullptr, FCurrent);
}

// Nothing in the rows needs undoing, because edits touched only the edit row.
void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  const bool inserting = FState == dsInsert;
  FState = dsBrowse;
  DataEvent(TDataEvent::StateChanged);
  // A given-up edit shows the stored row again; a given-up new row was never
  // among the rows, but the controls of the current row showed it.
  if (inserting || FCurrent < 0)
    DataEvent(TDataEvent::RecordChanged);
  else
    DataEvent(TDataEvent::RowChanged, nullptr, FCurrent);
}

void TDataSet::Delete() {
  CheckActive();
  // A new row never posted is simply given up.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FCurrent < 0)
    throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
  if (FState == dsEdit) Cancel();
  InternalDelete(FRows[static_cast<size_t>(FCurrent)]);
  const int deleted = FCurrent;
  FRows.erase(FRows.begin() + FCurrent);
  // The cursor stays on the same index, which is now the next row, or moves to the new last row.
  // Deleting index 2 of 3 leaves current 1, and deleting the only row leaves -1.
  if (FCurrent >= static_cast<int>(FRows.size())) FCurrent = static_cast<int>(FRows.size()) - 1;
  FBof = FCurrent <= 0;
  FEof = FRows.empty();
  DataEvent(TDataEvent::RowDeleted, nullptr, deleted);
}

void TDataSet::CheckBrowseMode() {
  // Any move or search posts a pending change first.
  if (FState == dsEdit || FState == dsInsert) Post();
}

TField* TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) RaiseListIndexError(index);
  return FFields[static_cast<size_t>(index)].get();
}

TField* TDataSet::FindField(const QString& name) const {
  for (const auto& f : FFields)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), name));
  return f;
}

QVariant TDataSet::RowValue(int row, int field) const {
  if (row < 0 || row >= RecordCount()) RaiseListIndexError(row);
  if (field < 0 || field >= FieldCount()) RaiseListIndexError(field);
  const auto i = static_cast<size_t>(field);
  // Only an edited row is among the rows; an inserted one is not, so an insert never shows here.
  if (row == FCurrent && FState == dsEdit) return FEditRow.values[i];
  const TRow& r = ShortValues(row);
  // A deferred memo of a partial row is read through CompleteRow; other values come from the short
  // read.
  return r.partial && FDeferredMemo[i] ? CompleteRow(row).values[i] : r.values[i];
}

const TDataSet::TRow& TDataSet::ShortValues(int row) const {
  TRow& r = FRows[static_cast<size_t>(row)];
  // A partial row with no values has not been read yet. After the read, it stays partial only
  // while some memo column is deferred.
  if (r.partial && r.values.empty() && !FFields.empty()) {
    // Read aside, so that a read that fails (the notebook locked) leaves the row to be read again, not empty.
    TRow read = r;
    InternalFetch(read, false);
    read.partial = FDeferredMemos;
    r = std::move(read);
  }
  return r;
}

const TDataSet::TRow& TDataSet::CompleteRow(int row) const {
  const TRow& r = ShortValues(row);
  if (!r.partial) return r;
  // Only one complete row is kept, matched by key; the reference holds until a different row is
  // completed.
  if (FCompleted && FCompleted->key == r.key) return *FCompleted;
  TRow completed = r;
  InternalFetch(completed, true);
  completed.partial = false;
  FCompleted = std::move(completed);
  return *FCompleted;
}

QVariant TDataSet::FieldValue(int index) const {
  const auto i = static_cast<size_t>(index);
  // While editing or inserting, the current values are the edit row's, even with no current row.
  if (FState == dsEdit || FState == dsInsert) return FEditRow.values[i];
  if (FCurrent < 0) return QVariant();
  return RowValue(FCurrent, index);
}

void TDataSet::SetFieldValue(int index, const QVariant& value) {
  if (FState != dsEdit && FState != dsInsert)
    throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
  const auto i = static_cast<size_t>(index);
  FEditRow.values[i] = value;
  // The flag tells InternalPost which columns were set.
  FChanged[i] = true;
  DataEvent(TDataEvent::RecordChanged, FFields[i].get());
}

void TDataSet::AddDataSource(TDataSource* source) {
  if (std::find(FSources.begin(), FSources.end(), source) == FSources.end()) FSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  FSources.erase(std::remove(FSources.begin(), FSources.end(), source), FSources.end());
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int row) {
  // Copied so that a source added or removed by a handler does not disturb the loop.
  const auto sources = FSources;
  for (TDataSource* s : sources) s->Notify(event, field, row);
  // A handler that failed ends the action that moved or changed the dataset
  // here, not after the rest of the handler that asked for it.
  RaiseHandlerError();
}

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // The links hear once that the data are gone; the source's own handlers,
  // going away with it, hear nothing.
  FGoingAway = true;
  if (FDataSet) {
    FDataSet->RemoveDataSource(this);
    FDataSet->RemoveFreeNotification(this);
    FDataSet = nullptr;
  }
  NoThrow([this] { TellLinks(TDataEvent::ActiveChanged, nullptr, -1); });
  // The links are unhooked here so that their own destructors do not call back into this source.
  for (TDataLink* l : FLinks) l->FSource = nullptr;
  FLinks.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  // Only a change between open data and none is news to the controls; a
  // dataset that closed before it was let go has told them already.
  const bool wasActive = FDataSet && FDataSet->Active();
  if (FDataSet) {
    FDataSet->RemoveDataSource(this);
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = dataSet;
  if (dataSet) {
    dataSet->AddDataSource(this);
    dataSet->FreeNotification(this);
  }
  // A source with no dataset, or a closed one, on both sides sends nothing.
  if (wasActive || (dataSet && dataSet->Active())) Notify(TDataEvent::ActiveChanged, nullptr);
}

void TDataSource::SetEnabled(bool v) {
  FEnabled = v;
  // Enabled() is part of each link's Active(), so the links are told through Dispatch; the
  // source's handlers are not.
  Dispatch([this] { TellLinks(TDataEvent::ActiveChanged, nullptr, -1); });
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDataSet) {
    // The dataset is being freed, so it is only forgotten, not unhooked.
    FDataSet = nullptr;
    Notify(TDataEvent::ActiveChanged, nullptr);
  }
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) FLinks.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TDataSource::Notify(TDataEvent event, TField* field, int row) {
  // A disabled source still passes on ActiveChanged, so its links can see they are no longer
  // active.
  if (!FEnabled && event != TDataEvent::ActiveChanged) return;
  Dispatch([&] {
    TellLinks(event, field, row);
    // The links hear every event. The handlers are skipped while the source or an owner is being
    // destroyed. StateChanged goes to OnStateChange, and every other event to OnDataChange.
    if (FGoingAway || GoingAway(this)) return;
    if (event == TDataEvent::StateChanged) {
      if (FOnStateChange) FOnStateChange(this);
    } else if (FOnDataChange) {
      FOnDataChange(this);
    }
  });
}

void TDataSource::TellLinks(TDataEvent event, TField* field, int row) {
  // Copied because a link's handling may add or remove links.
  const auto links = FLinks;
  for (TDataLink* l : links) {
    // A link unhooked by what an earlier one did, or whose control is going
    // away with its window, hears nothing more.
    if (l->FSource != this || GoingAway(l->Control())) continue;
    switch (event) {
      case TDataEvent::ActiveChanged: l->ActiveChanged(); break;
      case TDataEvent::DataSetChanged: l->DataSetChanged(); break;
      case TDataEvent::DataSetScrolled: l->DataSetScrolled(); break;
      case TDataEvent::RecordChanged: l->RecordChanged(field); break;
      case TDataEvent::StateChanged: l->EditingChanged(); break;
      case TDataEvent::RowChanged: l->RowChanged(row); break;
      case TDataEvent::RowInserted: l->RowInserted(row); break;
      case TDataEvent::RowDeleted: l->RowDeleted(row); break;
    }
  }
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink() {
  // Only unhooks: the control holding the link is already partly gone.
  if (FSource) FSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FSource) return;
  if (FSource) FSource->RemoveLink(this);
  FSource = source;
  if (source) source->AddLink(this);
  // Called after every real change of source, so the control can update to the new data.
  ActiveChanged();
}

bool TDataLink::Active() const {
  return FSource && FSource->Enabled() && FSource->DataSet() && FSource->DataSet()->Active();
}

// With no pending change, starts an edit or an append. Otherwise it joins the caller's edit or
// insert, saving that edit row and its flags to put back. An append cannot join, and the exception
// count is recorded for the destructor.
TRowChange::TRowChange(TDataSet& dataSet, Kind kind) : FDataSet(dataSet), FUncaught(std::uncaught_exceptions()) {
  const TDataSetState state = dataSet.State();
  if (state != dsEdit && state != dsInsert) {
    if (kind == Kind::Append)
      FDataSet.Append();
    else
      FDataSet.Edit();
    return;
  }
  if (kind == Kind::Append)
    throw EDatabaseError(
        QStringLiteral("%1: Cannot append a row while the current row is being changed").arg(dataSet.Name()));
  FJoined = dataSet.FEditRow;
  FJoinedChanged = dataSet.FChanged;
  FJoinedState = state;
}

TRowChange::~TRowChange() {
  // An unposted change of its own is cancelled. A joined one is restored only while the dataset is
  // still in the state it was joined in.
  if (FPosted) return;
  try {
    if (!FJoined) {
      FDataSet.Cancel();
    } else if (FDataSet.State() == FJoinedState) {
      // Only what this guard changed goes: the caller's own pending values stay, to be posted or given up by it.
      FDataSet.FEditRow = std::move(*FJoined);
      FDataSet.FChanged = std::move(FJoinedChanged);
      FDataSet.DataEvent(TDataEvent::RecordChanged);
    }
  } catch (...) {
    // Going with an error, that error travels on and this one follows from it; going without one, the failure
    // (a bound control's handler, as a rule) is shown as a handler's error is. Neither leaves the destructor.
    if (std::uncaught_exceptions() <= FUncaught) HandleCurrentException();
  }
}

TField* TRowChange::Field(const QString& name) const { return FDataSet.FieldByName(name); }

void TRowChange::Post() {
  // A joined change is the caller's to post.
  if (!FJoined) FDataSet.Post();
  // Marks the guard done even when joined, so the destructor leaves the caller's values alone.
  FPosted = true;
}
