// The text of the categories the lists show, kept in memory, so that a
// search of a large category answers at memory speed instead of reading and
// decrypting every body of it.
//
// A copy holds a category's titles and bodies case-folded and without their
// diacritics, with a note of where a letter with one stood, and the keys of
// its entries in the lists' order. It is read on a thread of its own, over a
// connection of its own, so nothing waits for it. It answers exactly what the
// search statement answers: it follows every row this connection changes
// (they are read again before the next search, once they are committed or
// undone: while a transaction of the connection is open the statement
// answers), a transaction rolled back or one open while the copy began makes
// it stale and read again, and so does a change another connection commits
// to the file; until it is ready, or where it cannot be made, the statement
// answers.
#pragma once

#include "store/engine/Sqlite.h"

#include <QString>
#include <QVariant>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// One category's copy.
class TCategoryText {
public:
  // Reads the category's entries from `db`, a few hundred at a time, so that
  // a writer of the notebook waits no more than one step. Null when `stop`
  // was set, or when the text would take more than `maxBytes`.
  static std::unique_ptr<TCategoryText> Read(TSqlDatabase& db, qint64 category, std::size_t maxBytes,
                                             const std::atomic<bool>& stop);
  ~TCategoryText();
  TCategoryText(const TCategoryText&) = delete;
  TCategoryText& operator=(const TCategoryText&) = delete;

  qint64 Category() const { return FCategory; }
  // The memory the copy takes.
  std::size_t Bytes() const;
  // The entries in the lists' order.
  std::size_t Count() const { return FOrder.size(); }

  // The entries whose title or body hold `folded` (a search's folded text),
  // in the lists' order; none for a search of only letters a diacritic may be
  // left out of, or of many "dj"s (each also đ), in too many ways to look for
  // each.
  std::optional<std::vector<qint64>> Find(const std::u32string& folded) const;

  // Reads an entry again by its key, through the statement RereadSql gives:
  // it changed, came or went. False when the copy would grow too large.
  bool Reread(TSqlStatement& reread, qint64 key);
  // Reads the lists' order again from `db`; false when it names an entry the
  // copy does not hold.
  bool Reorder(TSqlDatabase& db);

  // The statement Reread takes.
  static QString RereadSql();

  // The memory the texts of all copies of this process take, in the pages
  // they have written, and the most they took at once since
  // ResetPeakTextMemory. For tests and the benchmark.
  static std::size_t TextMemory();
  static std::size_t PeakTextMemory();
  static void ResetPeakTextMemory();

private:
  class TArena;
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Entry {
    qint64 key;
    std::uint32_t run;  // its run of the text, or kNone
    bool found;         // whether it has a title or a body: the empty search finds it
  };

  TCategoryText(qint64 category, std::size_t maxBytes);
  // Writes the entry of the statement's row (Title, Body, Entered, Favorite
  // from column `first` on); its old text, if any, is left unused.
  bool Put(qint64 key, const TSqlStatement& row, int first);
  bool AppendFolded(QByteArrayView utf8, std::string& out);
  int IndexOf(qint64 key) const;
  void Leave(Entry& e);
  // Clears what is no longer used out of the text, where it stands, with
  // `room` to spare; false when there is not that much room.
  bool Compact(std::size_t room);
  // A part of the text: from the byte `begin`, where run `run` starts, to the
  // byte `end`, where a run starts or the text ends.
  struct TSpan {
    std::size_t run, begin, end;
  };
  // Calls `mark` on the whole text, or on its two halves at once.
  void InSpans(const std::function<void(const TSpan&)>& mark) const;
  // Marks the entries where `needle` stands exactly.
  void MarkExact(const std::string& needle, const TSpan& span, std::vector<char>& found) const;
  // Marks the entries where the needle stands, its letters at `loose` taking
  // the letters with diacritics too, found by the run of exact letters from
  // `anchor` of `anchorSize` bytes.
  void MarkAnchored(const std::string& needle, const std::vector<bool>& loose, std::size_t anchor,
                    std::size_t anchorSize, const TSpan& span, std::vector<char>& found) const;
  // The entry whose run holds the byte at `at`, and where that run ends; `run`
  // is where to start looking, and becomes the run found.
  std::pair<int, std::size_t> RunAt(std::size_t at, std::size_t& run) const;

  qint64 FCategory;
  std::size_t FMaxBytes;
  // Every entry's title and body, folded, each followed by 0xFF, a byte no
  // UTF-8 text holds, so that no match runs from one into the next. The
  // letters with Serbian diacritics stand as single bytes of their own,
  // 0xF8 to 0xFC, which no UTF-8 text holds either. A run of the text holds
  // one entry's title and body: FRuns gives where each starts and whose it is
  // (-1 when it is no longer used).
  std::unique_ptr<TArena> FText;
  std::vector<std::pair<std::uint32_t, int>> FRuns;
  std::size_t FUnused = 0;
  std::vector<Entry> FEntries;
  std::vector<std::pair<qint64, int>> FIndexOfKey;  // by key
  std::vector<int> FOrder;                          // entries in the lists' order
};

// The copies of the categories shown on one connection.
class TSearchCopies {
public:
  // The copies are read on connections of their own to `db`'s file, unlocked
  // with `key`; a copy larger than `maxBytes` is not kept.
  TSearchCopies(TSqlDatabase& db, TNotebookKey key, std::size_t maxBytes = kMaxBytes);
  ~TSearchCopies();
  TSearchCopies(const TSearchCopies&) = delete;
  TSearchCopies& operator=(const TSearchCopies&) = delete;

  // A list shows the category (held as many times as lists show it); the
  // first hold starts reading its copy. A copy no list holds any longer is
  // kept, and answers, until LetGoUnheld: a list that runs another statement
  // closes and opens again, and lets its category go only in between.
  void Hold(qint64 category);
  void Release(qint64 category);
  void LetGoUnheld();

  // The category's entries whose title or body holds `text`, as the
  // statement SearchStatement makes of it finds them (ReadCategoryStatement
  // gives the text back), in the lists' order; none when the copy cannot
  // answer (not read yet, stale, too large, failed, a transaction of the
  // connection open), and the statement must.
  std::optional<std::vector<qint64>> Search(qint64 category, const QString& text);

  // Waits until the category's copy is read or has failed; true when it is
  // ready. For tests and the benchmark.
  bool WaitUntilRead(qint64 category);
  // The memory the copies take.
  std::size_t Bytes() const;

  // A copy larger than this is not kept: such a category is searched by the
  // statement. Two copies of this size with the program stay well within
  // 400 MB.
  static constexpr std::size_t kMaxBytes = std::size_t(96) << 20;

private:
  struct TCopy;
  // Starts reading the category's copy, in place of any it had.
  void Start(qint64 category);
  // The category's copy, taken over from its reader if need be and brought
  // up to date; null when it cannot answer.
  TCopy* UpToDate(qint64 category);
  void Forget(std::unique_ptr<TCopy> copy);
  void JoinFinished();

  TSqlDatabase& FDb;
  TNotebookKey FKey;
  std::size_t FMaxBytes;
  std::map<qint64, std::unique_ptr<TCopy>> FCopies;
  // Copies let go whose reader has not ended yet.
  std::vector<std::unique_ptr<TCopy>> FLeaving;
};
