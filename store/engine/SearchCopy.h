// The text of the categories the lists show, kept in memory (CategoryText.h),
// so that a search of a large category answers at memory speed instead of
// reading and decrypting every body of it.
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

#include "store/engine/CategoryText.h"
#include "store/engine/NotebookKey.h"
#include "store/engine/Sqlite.h"

#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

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

  // The category kEveryCategory (ListStatements.h) is the whole notebook: its
  // copy answers a search of every category, under the same limit, and,
  // while it is kept, the searches of each category too, whose own copies are
  // not kept meanwhile: the notebook's text stands in memory once.
  //
  // The category's entries whose title or body holds `text`, as the
  // statement SearchStatement makes of it finds them (ReadCategoryStatement
  // gives the text back), in the lists' order; none when the copy cannot
  // answer (not read yet, stale, too large, failed, a transaction of the
  // connection open), and the statement must.
  std::optional<std::vector<qint64>> Search(qint64 category, const QString& text);

  // What the category's copy is since the last search of it: being read (or
  // not held at all), read and answering, or too large to be kept, so that
  // the statement answers every search of it.
  enum class TState { Reading, Read, TooLarge };
  TState State(qint64 category) const;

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
  // Whether the whole notebook's copy is kept, to answer once it is read.
  bool WholeAnswers() const;
  // Lets the category's copy go, to be read once the whole notebook's is gone;
  // StartWaiting begins reading those.
  void Wait(qint64 category);
  void StartWaiting();
  void JoinFinished();

  TSqlDatabase& FDb;
  TNotebookKey FKey;
  std::size_t FMaxBytes;
  std::map<qint64, std::unique_ptr<TCopy>> FCopies;
  // Copies let go whose reader has not ended yet.
  std::vector<std::unique_ptr<TCopy>> FLeaving;
};
