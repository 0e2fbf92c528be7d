// One category's titles and bodies in memory, case-folded and without their
// diacritics (with a note of where a letter with one stood), and the keys of
// its entries in the lists' order: the text a search copy answers from. It
// knows nothing of threads; TSearchCopies (SearchCopy.h) reads it on a thread
// of its own and keeps it up to date.
#pragma once

#include "store/engine/Sqlite.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One category's copy.
class TCategoryText {
public:
  // Reads the category's entries from `db`, a few hundred at a time, so that
  // a writer of the notebook waits no more than one step; the category
  // kEveryCategory is every entry of the notebook, in the order of its
  // search. Null when `stop` was set, or when the text would take more than
  // `maxBytes`.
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
  // in the lists' order, of `category` alone when given (the whole notebook's
  // copy answers for each category too); none for a search of only letters a
  // diacritic may be left out of, or of many "dj"s (each also đ), in too many
  // ways to look for each.
  std::optional<std::vector<qint64>> Find(const std::u32string& folded,
                                          std::optional<qint64> category = std::nullopt) const;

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
    qint64 category;
    std::uint32_t run;  // its run of the text, or kNone
    bool found;         // whether it has a title or a body: the empty search finds it
  };

  TCategoryText(qint64 category, std::size_t maxBytes);
  // Writes the entry of the statement's row (Title and Body from column
  // `first` on), of `category`; its old text, if any, is left unused.
  bool Put(qint64 key, qint64 category, const TSqlStatement& row, int first);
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
