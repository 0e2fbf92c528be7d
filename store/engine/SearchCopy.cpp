#include "store/engine/SearchCopy.h"

#include "store/engine/JetText.h"
#include "store/engine/ListStatements.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

namespace {

// Changes of this connection read again one by one before a search; more are
// read again whole, in the background.
constexpr std::size_t kMostRereads = 500;
constexpr int kReaderBusyMs = 250;
constexpr int kReaderCacheKiB = 512;

}  // namespace

struct TSearchCopies::TCopy {
  int holds = 0;
  std::unique_ptr<TCategoryText> text;  // read and brought up to date: answers searches
  bool tooLarge = false;                // a copy would be larger than allowed: the statement answers
  // A category's copy left unread while the whole notebook's answers for it; read once that is gone.
  bool waiting = false;
  bool stale = false;  // read again before it answers
  // The connection's data version when reading began; any other value means
  // another connection has written since.
  qint64 version = 0;
  // The entries this connection changed since reading began, read again
  // before the next search.
  std::unordered_set<qint64> changed;

  // The reader and what it hands over.
  std::thread reader;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  bool failed = false;
  std::unique_ptr<TCategoryText> read;

  bool Done() {
    const std::lock_guard guard(lock);
    return done;
  }
  void Join() {
    stop = true;
    if (reader.joinable()) reader.join();
  }
};

TSearchCopies::TSearchCopies(TSqlDatabase& db, TNotebookKey key, std::size_t maxBytes)
    : FDb(db), FKey(std::move(key)), FMaxBytes(maxBytes) {
  FDb.SetRowChangeHook([this](const char* table, qint64 key) {
    if (std::strcmp(table, "notes") == 0) {
      for (auto& [category, copy] : FCopies) copy->changed.insert(key);
    } else if (std::strcmp(table, "kategorije") == 0) {
      // A category gone takes its entries with it.
      const auto copy = FCopies.find(key);
      if (copy != FCopies.end()) copy->second->stale = true;
    }
  });
  // What a copy read again inside the transaction may be what was undone, and
  // a copy begun inside it read the file without what it wrote.
  FDb.SetRollbackHook([this] {
    for (auto& [category, copy] : FCopies) copy->stale = true;
  });
}

TSearchCopies::~TSearchCopies() {
  FDb.SetRollbackHook({});
  FDb.SetRowChangeHook({});
  for (auto& [category, copy] : FCopies) copy->Join();
  for (auto& copy : FLeaving) copy->Join();
}

bool TSearchCopies::WholeAnswers() const {
  const auto whole = FCopies.find(kEveryCategory);
  return whole != FCopies.end() && !whole->second->tooLarge;
}

void TSearchCopies::Start(qint64 category) {
  auto fresh = std::make_unique<TCopy>();
  std::unique_ptr<TCopy>& slot = FCopies[category];
  if (slot) {
    fresh->holds = slot->holds;
    Forget(std::move(slot));
  }
  TCopy& copy = *fresh;
  slot = std::move(fresh);
  // One copy of a text at a time: while the whole notebook's copy is kept, a category's is not read, and one read
  // before it goes as the whole notebook's is begun.
  if (category == kEveryCategory) {
    for (auto& [other, known] : FCopies)
      if (other != kEveryCategory && !known->waiting) Wait(other);
  } else if (WholeAnswers()) {
    copy.waiting = copy.done = true;
    return;
  }
  // Its reader sees the file without what this connection's open transaction
  // wrote, committed or undone later: it is read again once that ends.
  copy.stale = FDb.InTransaction();
  try {
    copy.version = FDb.DataVersion();
  } catch (const EDatabaseError&) {
    // The notebook cannot be read now: the statement answers, and the next
    // search begins the copy again.
    copy.done = copy.failed = true;
    return;
  }
  copy.reader = std::thread([&copy, path = FDb.Path(), key = FKey, category, maxBytes = FMaxBytes] {
    std::unique_ptr<TCategoryText> text;
    bool failed = false;
    try {
      TSqlDatabase db(path, key, TSqlDatabase::OpenMode::ReadOnly);
      // A notebook another program keeps locked fails the copy soon; the
      // statement answers meanwhile.
      db.SetBusyTimeout(kReaderBusyMs);
      // Each page is read once: a cache would only hold memory.
      db.Exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kReaderCacheKiB));
      text = TCategoryText::Read(db, category, maxBytes, copy.stop);
    } catch (...) {
      // The statement answers; the copy is tried again at the next search.
      failed = true;
    }
    {
      const std::lock_guard guard(copy.lock);
      copy.read = std::move(text);
      copy.failed = failed;
      copy.done = true;
    }
    copy.finished.notify_all();
  });
}

void TSearchCopies::Wait(qint64 category) {
  auto waiting = std::make_unique<TCopy>();
  std::unique_ptr<TCopy>& slot = FCopies[category];
  waiting->holds = slot->holds;
  waiting->waiting = waiting->done = true;
  Forget(std::move(slot));
  slot = std::move(waiting);
}

void TSearchCopies::StartWaiting() {
  std::vector<qint64> waiting;
  for (const auto& [category, copy] : FCopies)
    if (copy->waiting) waiting.push_back(category);
  for (const qint64 category : waiting) Start(category);
}

void TSearchCopies::Forget(std::unique_ptr<TCopy> copy) {
  copy->stop = true;
  if (copy->reader.joinable() && !copy->Done()) {
    FLeaving.push_back(std::move(copy));
    return;
  }
  copy->Join();
}

void TSearchCopies::JoinFinished() {
  for (auto it = FLeaving.begin(); it != FLeaving.end();) {
    if ((*it)->Done()) {
      (*it)->Join();
      it = FLeaving.erase(it);
    } else {
      ++it;
    }
  }
}

void TSearchCopies::Hold(qint64 category) {
  JoinFinished();
  const auto known = FCopies.find(category);
  if (known != FCopies.end()) {
    ++known->second->holds;
    return;
  }
  Start(category);
  FCopies[category]->holds = 1;
}

void TSearchCopies::Release(qint64 category) {
  const auto known = FCopies.find(category);
  if (known != FCopies.end() && known->second->holds > 0) --known->second->holds;
}

void TSearchCopies::LetGoUnheld() {
  for (auto it = FCopies.begin(); it != FCopies.end();) {
    if (it->second->holds > 0) {
      ++it;
      continue;
    }
    Forget(std::move(it->second));
    it = FCopies.erase(it);
  }
  JoinFinished();
  if (!WholeAnswers()) StartWaiting();
}

TSearchCopies::TCopy* TSearchCopies::UpToDate(qint64 category) {
  JoinFinished();
  // What this connection wrote may still be undone: the statement answers
  // until it is settled, and the changes wait to be read again till then.
  if (FDb.InTransaction()) return nullptr;
  const auto known = FCopies.find(category);
  if (known == FCopies.end()) return nullptr;
  TCopy* copy = known->second.get();
  if (copy->waiting) {
    if (!WholeAnswers()) Start(category);
    return nullptr;
  }
  if (copy->tooLarge) return nullptr;
  // Whatever its reader is still reading is of no use.
  if (copy->stale) {
    Start(category);
    return nullptr;
  }
  if (!copy->text) {
    if (!copy->Done()) return nullptr;
    copy->Join();
    bool failed = false;
    {
      const std::lock_guard guard(copy->lock);
      failed = copy->failed;
      copy->text = std::move(copy->read);
    }
    if (failed) {
      Start(category);
      return nullptr;
    }
    if (!copy->text) {
      copy->tooLarge = true;
      if (category == kEveryCategory) StartWaiting();
      return nullptr;
    }
  }
  // Many changes at once (a category deleted) are read again faster whole.
  if (copy->changed.size() > kMostRereads || FDb.DataVersion() != copy->version) {
    Start(category);
    return nullptr;
  }
  if (!copy->changed.empty()) {
    TSqlStatement reread = FDb.Prepare(TCategoryText::RereadSql());
    bool fits = true;
    for (const qint64 key : copy->changed) fits = fits && copy->text->Reread(reread, key);
    copy->changed.clear();
    if (!fits) {
      copy->text.reset();
      copy->tooLarge = true;
      if (category == kEveryCategory) StartWaiting();
      return nullptr;
    }
    if (!copy->text->Reorder(FDb)) {
      Start(category);
      return nullptr;
    }
  }
  return copy;
}

std::optional<std::vector<qint64>> TSearchCopies::Search(qint64 category, const QString& text) {
  // A category is answered from the whole notebook's copy while there is one.
  if (category != kEveryCategory && WholeAnswers())
    if (TCopy* whole = UpToDate(kEveryCategory)) return whole->text->Find(JetText::FoldedSearchOf(text), category);
  TCopy* copy = UpToDate(category);
  if (!copy) return std::nullopt;
  return copy->text->Find(JetText::FoldedSearchOf(text));
}

TSearchCopies::TState TSearchCopies::State(qint64 category) const {
  const auto known = FCopies.find(category);
  if (known == FCopies.end()) return TState::Reading;
  if (known->second->tooLarge) return TState::TooLarge;
  if (known->second->waiting) return WholeAnswers() ? State(kEveryCategory) : TState::Reading;
  return known->second->text ? TState::Read : TState::Reading;
}

bool TSearchCopies::WaitUntilRead(qint64 category) {
  const auto known = FCopies.find(category);
  if (known == FCopies.end() || known->second->waiting) return false;
  {
    TCopy& copy = *known->second;
    std::unique_lock guard(copy.lock);
    copy.finished.wait(guard, [&copy] { return copy.done; });
  }
  return UpToDate(category) != nullptr;
}

std::size_t TSearchCopies::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& [category, copy] : FCopies)
    if (copy->text) bytes += copy->text->Bytes();
  return bytes;
}
