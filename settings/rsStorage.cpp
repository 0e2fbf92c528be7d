/*
 * Holds a tree of settings as two flat vectors: sections, each naming its parent by id (0 is the
 * root), and keys, each naming its section by id, both kept sorted so they can be binary-searched.
 * A back-end (TrsStorageData) fills the tree when the storage is activated and writes it back when
 * the storage is deactivated with soSaveOnClose; each storage is bound to at most one back-end,
 * and each back-end keeps a list of its storages. Key lookups go through a one-entry cache and
 * through the index range of the current section's keys, so every change to the key array or to
 * the current section must be followed by refreshing that range. Clients reach a storage through a
 * reference that is dropped when the storage is freed.
 */
#include "settings/rsStorage.h"

#include "platform/Definition.h"
#include "platform/Dispatch.h"
#include "settings/rsCodePage.h"
#include "settings/rsIniData.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

// Both slash kinds separate sections, so "a/b\c" names key c in section a\b.
bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

}  // namespace

// --- TrsStorageData --------------------------------------------------------------------

TrsStorageData::TrsStorageData(TComponent* owner) : TComponent(owner) {}

// Each SetStorageData(nullptr) erases the last storage from FStorages through RemoveStorage, which
// is what ends the loop.
TrsStorageData::~TrsStorageData() {
  // Nothing is written from here: saving is the teardown's work.
  while (!FStorages.empty()) FStorages.back()->SetStorageData(nullptr);
}

// Unbinding happens here rather than in the destructor because, during destruction, virtual calls
// would reach the empty base SaveData instead of the derived back-end's SaveData.
void TrsStorageData::BeforeDestruction() {
  UnbindStorages();
  TComponent::BeforeDestruction();
}

TrsStorage* TrsStorageData::Storages(int index) const {
  // Any index outside 0..StorageCount()-1 raises.
  if (index < 0 || index >= StorageCount()) RaiseListIndexError(index);
  return FStorages[static_cast<size_t>(index)];
}

void TrsStorageData::Load(TrsStorage& storage) {
  // FCurrent names the storage being served only for the duration of the call, and the rollback
  // restores it even when LoadData throws.
  const QScopedValueRollback current(FCurrent, &storage);
  LoadData(storage);
}

void TrsStorageData::Save(TrsStorage& storage) {
  const QScopedValueRollback current(FCurrent, &storage);
  SaveData(storage);
}

// The base back-end reads and writes nothing.
void TrsStorageData::LoadData(TrsStorage&) {}
void TrsStorageData::SaveData(TrsStorage&) {}

void TrsStorageData::UnbindStorages() noexcept {
  while (!FStorages.empty()) {
    TrsStorage* storage = FStorages.back();
    // The back-end is going away: what the storage still holds is written
    // now, while this back-end can still write it, and only this once.
    if (storage->Active()) {
      try {
        // SetActive(false) saves only with soSaveOnClose; a failure is reported, and the storage
        // is still unbound on the next line, so the loop always moves on.
        storage->SetActive(false);
      } catch (...) {
        HandleCurrentException();
      }
    }
    storage->SetStorageData(nullptr);
  }
}

void TrsStorageData::AddStorage(TrsStorage* storage) {
  // A storage already in the list is not added twice.
  if (std::find(FStorages.begin(), FStorages.end(), storage) == FStorages.end()) FStorages.push_back(storage);
}

void TrsStorageData::RemoveStorage(TrsStorage* storage) {
  FStorages.erase(std::remove(FStorages.begin(), FStorages.end(), storage), FStorages.end());
}

// --- TrsStorage: life cycle --------------------------------------------------------------------

TrsStorage::TrsStorage(TComponent* owner) : TComponent(owner) {}

TrsStorage::~TrsStorage() {
  // Saved by the teardown, if there was one; a destructor writes nothing.
  if (FStorageData) {
    FStorageData->RemoveStorage(this);
    FStorageData->RemoveFreeNotification(this);
    FStorageData = nullptr;
  }
  if (FEncryptor) FEncryptor->RemoveFreeNotification(this);
}

void TrsStorage::BeforeDestruction() {
  // Saved while the window and the back-end are whole; a failure is shown
  // and the freeing goes on.
  if (FActive) {
    try {
      SetActive(false);
    } catch (...) {
      HandleCurrentException();
    }
  }
  TComponent::BeforeDestruction();
}

void TrsStorage::SetActive(bool active) {
  if (FActivatePending && !active) {
    // Never loaded (the window's definition failed before it was complete):
    // there is nothing of the file's to write back, and writing the empty
    // tree would wipe the file.
    FActive = false;
    FActivatePending = false;
    return;
  }
  if (Loading()) {
    // References such as StorageData are resolved only when the whole
    // definition is applied; Loaded() loads.
    FActive = active;
    FActivatePending = active;
    return;
  }
  // Repeating the current state neither loads nor saves again.
  if (active == FActive) return;
  if (active) {
    FActive = true;
    Load();
  } else {
    // Inactive afterwards even when the save fails, so that a failed save is
    // not tried again on destruction.
    FActive = false;
    if (FOptions.testFlag(soSaveOnClose)) Save();
  }
}

void TrsStorage::Loaded() {
  TComponent::Loaded();
  if (FActivatePending) {
    FActivatePending = false;
    // Whatever the file holds, the window still opens: a load that fails
    // part-way is shown at once, also when a handler is creating the window,
    // and the keys read before the failure stay.
    if (FActive) {
      TEventLoopScope own;
      Dispatch([this] { Load(); });
    }
  }
}

void TrsStorage::SetEncryptor(TrsKeyEncryptor* encryptor) {
  if (encryptor == FEncryptor) return;
  SetReference(FEncryptor, encryptor);
}

// The old back-end's list and free notification are dropped before the new one is bound, so a
// storage sits in at most one back-end's list.
void TrsStorage::SetStorageData(TrsStorageData* data) {
  if (data == FStorageData) return;
  if (FStorageData) {
    FStorageData->RemoveStorage(this);
    FStorageData->RemoveFreeNotification(this);
  }
  FStorageData = data;
  if (FStorageData) {
    FStorageData->AddStorage(this);
    FStorageData->FreeNotification(this);
  }
}

void TrsStorage::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  // A back-end normally unbinds itself before this; its list is gone by now.
  if (component == FStorageData) FStorageData = nullptr;
  if (component == FEncryptor) FEncryptor = nullptr;
}

void TrsStorage::Load() {
  // Clear runs before the back-end reads, so the tree ends up holding only what was read; with no
  // back-end bound, Load just empties it.
  FOnBeforeLoad(this);
  Clear();
  if (FStorageData) FStorageData->Load(*this);
  FOnAfterLoad(this);
}

void TrsStorage::Save() {
  FOnBeforeSave(this);
  {
    // The back-end walks the sections; the current one is back afterwards.
    const auto backToCurrent = qScopeGuard([this, current = FCurrentSection] {
      FCurrentSection = current;
      UpdateCurrentRange();
    });
    if (FStorageData) FStorageData->Save(*this);
  }
  FOnAfterSave(this);
}

void TrsStorage::Clear() {
  // Swapping with an empty vector frees the capacity, which clear() would keep.
  std::vector<TrsKeyItem>().swap(FKeys);
  std::vector<TrsSection>().swap(FSections);
  // Id 0 is the root, so section ids are handed out from 1.
  FNextSectionId = 1;
  FCurrentSection = 0;
  ResetCache();
  UpdateCurrentRange();
}

void TrsStorage::AdoptTree(std::vector<TrsSection> sections, std::vector<TrsKeyItem> keys, int nextSectionId,
                           int currentSection) {
  // The order is (parent, name) for sections and (section, name) for keys, which SectionIndexOf,
  // KeyIndexOf and UpdateCurrentRange all rely on.
  std::sort(sections.begin(), sections.end(), [](const TrsSection& a, const TrsSection& b) {
    return a.ParentId != b.ParentId ? a.ParentId < b.ParentId : CompareNames(a.Name, b.Name) < 0;
  });
  std::sort(keys.begin(), keys.end(), [](const TrsKeyItem& a, const TrsKeyItem& b) {
    return a.SectionId != b.SectionId ? a.SectionId < b.SectionId : CompareNames(a.Name, b.Name) < 0;
  });
  FSections = std::move(sections);
  FKeys = std::move(keys);
  FNextSectionId = nextSectionId;
  FCurrentSection = currentSection;
  ResetCache();
  UpdateCurrentRange();
}

// --- TrsStorage: arrays --------------------------------------------------------------------

template <class T>
void TrsStorage::GrowFor(std::vector<T>& array, size_t needed) {
  const size_t capacity = array.capacity();
  if (array.size() + needed <= capacity) return;
  // Example: capacity 10, size 10 and one more needed gives a delta of 8 and room for 18; capacity
  // 100 gives a delta of 25 and room for 125; a bulk need larger than the delta wins through the
  // max below.
  size_t delta = capacity <= 16 ? 8 : capacity <= 64 ? 16 : capacity / 4;
  delta = std::max(delta, array.size() + needed - capacity);
  array.reserve(capacity + delta);
}

template <class T>
void TrsStorage::ShrinkAfterDelete(std::vector<T>& array) {
  if (array.empty()) {
    std::vector<T>().swap(array);
    return;
  }
  const size_t freeEntries = array.capacity() - array.size();
  // Half of the free room is given back: capacity 20 with size 12 keeps 16; capacity 13 with size
  // 12 gives keep 13, so nothing is moved.
  const size_t keep = array.capacity() - freeEntries / 2;
  if (keep == array.capacity()) return;
  std::vector<T> smaller;
  smaller.reserve(keep);
  std::move(array.begin(), array.end(), std::back_inserter(smaller));
  array.swap(smaller);
}

void TrsStorage::ReserveSections(int count) {
  // Capacity is only ever grown; zero, negative or smaller counts are ignored.
  if (count > 0 && static_cast<size_t>(count) > FSections.capacity()) FSections.reserve(static_cast<size_t>(count));
}

void TrsStorage::ReserveKeys(int count) {
  if (count > 0 && static_cast<size_t>(count) > FKeys.capacity()) FKeys.reserve(static_cast<size_t>(count));
}

const TrsSection& TrsStorage::Sections(int index) const {
  if (index < 0 || index >= SectionCount()) RaiseListIndexError(index);
  return FSections[static_cast<size_t>(index)];
}

const TrsKeyItem& TrsStorage::Keys(int index) const {
  if (index < 0 || index >= KeyCount()) RaiseListIndexError(index);
  return FKeys[static_cast<size_t>(index)];
}

TrsKeyItem& TrsStorage::Keys(int index) {
  if (index < 0 || index >= KeyCount()) RaiseListIndexError(index);
  return FKeys[static_cast<size_t>(index)];
}

// --- TrsStorage: sections --------------------------------------------------------------------

int TrsStorage::SectionIndexOf(int parentId, const QString& name, bool& found) const {
  int low = 0, high = SectionCount();
  while (low < high) {
    // This is a lower-bound search, so low ends at the first entry not below (parentId, name),
    // which is also the insertion point when nothing matches.
    const int mid = (low + high) / 2;
    const TrsSection& s = FSections[static_cast<size_t>(mid)];
    const int order = s.ParentId != parentId ? (s.ParentId < parentId ? -1 : 1) : CompareNames(s.Name, name);
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  found = low < SectionCount() && FSections[static_cast<size_t>(low)].ParentId == parentId &&
          CompareNames(FSections[static_cast<size_t>(low)].Name, name) == 0;
  return low;
}

int TrsStorage::FindSection(int parentId, const QString& name) const {
  bool found = false;
  const int index = SectionIndexOf(parentId, name, found);
  return found ? FSections[static_cast<size_t>(index)].Id : -1;
}

// The search is linear because the array is ordered by parent and name, not by id.
int TrsStorage::SectionById(int id) const {
  for (int i = 0; i < SectionCount(); ++i)
    if (FSections[static_cast<size_t>(i)].Id == id) return i;
  return -1;
}

QString TrsStorage::SectionPath(int sectionId) const {
  QString path;
  // A chain longer than the array would be a loop; the ids never form one.
  for (int guard = 0; sectionId != 0 && guard <= SectionCount(); ++guard) {
    const int index = SectionById(sectionId);
    if (index < 0) break;
    const TrsSection& s = FSections[static_cast<size_t>(index)];
    // Names are joined with backslashes, root first: b under a gives "a\b", and the root gives an
    // empty path.
    path = path.isEmpty() ? s.Name : s.Name + QLatin1Char('\\') + path;
    sectionId = s.ParentId;
  }
  return path;
}

int TrsStorage::EnsureSection(int parentId, const QString& name) {
  bool found = false;
  const int index = SectionIndexOf(parentId, name, found);
  if (found) return FSections[static_cast<size_t>(index)].Id;
  GrowFor(FSections, 1);
  TrsSection section;
  section.Name = name;
  section.Id = FNextSectionId++;
  section.ParentId = parentId;
  // FShifted counts the entries that the insertion moves up by one.
  FShifted += SectionCount() - index;
  FSections.insert(FSections.begin() + index, section);
  return section.Id;
}

// Walks a section path from the section `from`; -1 when a section is missing
// and `create` is off.
int TrsStorage::ResolvePath(const QString& path, int from, bool create) {
  int id = from;
  qsizetype start = 0;
  const qsizetype n = path.size();
  while (start < n) {
    qsizetype end = start;
    while (end < n && !IsSeparator(path[end])) ++end;
    // Empty pieces are skipped, so "\a\\b\" walks a and then b, and an empty path returns `from`
    // unchanged.
    if (end > start) {
      const QString name = path.mid(start, end - start);
      if (create) {
        id = EnsureSection(id, name);
      } else {
        id = FindSection(id, name);
        if (id < 0) return -1;
      }
    }
    start = end + 1;
  }
  return id;
}

QString TrsStorage::RootSection() const { return SectionPath(FCurrentSection); }

void TrsStorage::SetRootSection(const QString& path) {
  // Missing sections are created; an empty path selects the root.
  FCurrentSection = ResolvePath(path, 0, true);
  UpdateCurrentRange();
}

// --- TrsStorage: keys --------------------------------------------------------------------

void TrsStorage::UpdateCurrentRange() {
  const auto begin = FKeys.begin(), end = FKeys.end();
  // FRangeStart and FRangeEnd bound the keys of the current section, for example 3 and 5 when keys
  // 3 and 4 belong to it.
  const auto lower =
      std::lower_bound(begin, end, FCurrentSection, [](const TrsKeyItem& k, int id) { return k.SectionId < id; });
  const auto upper =
      std::upper_bound(lower, end, FCurrentSection, [](int id, const TrsKeyItem& k) { return id < k.SectionId; });
  FRangeStart = static_cast<int>(lower - begin);
  FRangeEnd = static_cast<int>(upper - begin);
}

void TrsStorage::ResetCache() {
  FLastIndex = -1;
  FLastSection = 0;
  FLastName.clear();
  FKey.SetKey(nullptr, this);
}

int TrsStorage::KeyIndexOf(int sectionId, const QString& name, bool& found) const {
  int low = 0, high = KeyCount();
  if (sectionId == FCurrentSection) {
    // Narrowing to the cached range is correct only while that range is up to date, which is why
    // every insert or erase recomputes it.
    low = FRangeStart;
    high = FRangeEnd;
  }
  while (low < high) {
    const int mid = (low + high) / 2;
    const TrsKeyItem& k = FKeys[static_cast<size_t>(mid)];
    const int order = k.SectionId != sectionId ? (k.SectionId < sectionId ? -1 : 1) : CompareNames(k.Name, name);
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  found = low < KeyCount() && FKeys[static_cast<size_t>(low)].SectionId == sectionId &&
          CompareNames(FKeys[static_cast<size_t>(low)].Name, name) == 0;
  return low;
}

TrsKeyItem* TrsStorage::FindSectionKey(int sectionId, const QString& name, bool create) {
  // The cached index is checked against both bounds and the entry's own section and name, because
  // insertions since the last lookup may have shifted the entries.
  if (FLastIndex >= 0 && FLastIndex < KeyCount() && FLastSection == sectionId && SameText(FLastName, name)) {
    TrsKeyItem& cached = FKeys[static_cast<size_t>(FLastIndex)];
    if (cached.SectionId == sectionId && SameText(cached.Name, name)) {
      FKey.SetKey(&cached, this);
      return &cached;
    }
  }
  bool found = false;
  const int index = KeyIndexOf(sectionId, name, found);
  if (!found) {
    if (!create) {
      FKey.SetKey(nullptr, this);
      return nullptr;
    }
    GrowFor(FKeys, 1);
    TrsKeyItem key;
    key.Name = name;
    key.SectionId = sectionId;
    FShifted += KeyCount() - index;
    FKeys.insert(FKeys.begin() + index, key);
    // The insertion may have grown or shifted the current section's range.
    UpdateCurrentRange();
  }
  FLastIndex = index;
  FLastSection = sectionId;
  FLastName = name;
  TrsKeyItem* key = &FKeys[static_cast<size_t>(index)];
  FKey.SetKey(key, this);
  // FOnKeyAdd fires only for a created key, after FKey already points at it.
  if (!found) FOnKeyAdd(this);
  return key;
}

TrsKeyItem* TrsStorage::FindKey(const QString& name, bool create) {
  qsizetype split = name.size();
  while (split > 0 && !IsSeparator(name[split - 1])) --split;
  if (split == 0) return FindSectionKey(FCurrentSection, name, create);
  const QString sectionPart = name.left(split - 1);
  const QString keyName = name.mid(split);
  // A leading separator walks from the root, otherwise the walk starts at the current section.
  const int from = IsSeparator(name[0]) ? 0 : FCurrentSection;
  const int section = ResolvePath(sectionPart, from, create);
  if (section < 0) {
    FKey.SetKey(nullptr, this);
    return nullptr;
  }
  return FindSectionKey(section, keyName, create);
}

bool TrsStorage::KeyExists(const QString& name) { return FindKey(name, false) != nullptr; }

QString TrsStorage::ReadString(const QString& name, const QString& def) {
  // FindKey leaves FKey on the key it found, and the value is read through it.
  return FindKey(name, false) ? FKey.AsString() : def;
}

void TrsStorage::WriteString(const QString& name, const QString& value) {
  if (FindKey(name, true)) FKey.SetString(value);
}

void TrsStorage::DeleteKey(const QString& name) {
  TrsKeyItem* key = FindKey(name, false);
  if (!key) return;
  // Section and name are copied because the handler may reallocate FKeys, which would leave `key`
  // dangling.
  const int section = key->SectionId;
  const QString keyName = key->Name;
  FOnKeyDeletion(this);
  // The handler may have changed the tree; look the key up again.
  bool found = false;
  const int index = KeyIndexOf(section, keyName, found);
  if (found) {
    FKeys.erase(FKeys.begin() + index);
    ShrinkAfterDelete(FKeys);
  }
  // Erasing shifts indices, so the cached index and the range are no longer valid.
  ResetCache();
  UpdateCurrentRange();
}

// --- TrsStorageClient --------------------------------------------------------------------

TrsStorageClient::~TrsStorageClient() {
  if (FStorage) FStorage->RemoveFreeNotification(this);
}

void TrsStorageClient::SetStorage(TrsStorage* storage) {
  if (storage == FStorage) return;
  SetReference(FStorage, storage);
}

void TrsStorageClient::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only removal of the referenced storage clears the reference.
  if (operation == TOperation::opRemove && component == FStorage) FStorage = nullptr;
}

// Makes the storage and its INI back-end known as component classes.
void RegisterStorageClasses() {
  RegisterComponentClass<TrsStorage>();
  RegisterComponentClass<TrsIniData>();
}
