// A notebook's own passphrase: setting, changing and removing it, and the
// lock that keeps a change of key and the program apart.
#pragma once

#include "store/engine/Notebook.h"
#include "store/engine/NotebookKey.h"

#include <QString>

#include <memory>

class TNotebookFile;

// Marks a notebook as in use for as long as it lives, through an advisory
// lock on its file: shared by the program while it has the notebook open,
// exclusive during a change of its key. A missing file is not marked.
class TNotebookUse {
public:
  enum class TMode { Shared, Exclusive };
  // Raises EDatabaseError when the notebook is in use the other way: being
  // given a new key (Shared), or open in the program (Exclusive).
  TNotebookUse(const QString& path, TMode mode);
  ~TNotebookUse();
  TNotebookUse(const TNotebookUse&) = delete;
  TNotebookUse& operator=(const TNotebookUse&) = delete;

private:
  std::unique_ptr<TNotebookFile> FFile;
  bool FLocked = false;
};

// Locks the notebook at `path`, which `current` opens, with `next` instead:
// the notebook is written whole under a hidden name beside it, encrypted with
// the new key, checked, and put in the notebook's place in one rename, so
// that a run killed at any moment leaves the notebook opening with the one
// key or the other, and a failed one (a full disk, a wrong key, a notebook
// that may not be written) leaves it as it was. Refused while the program
// has the notebook open, and while its write-ahead log lies beside it (another
// program has it open). A symbolic link at `path` is followed to the file at
// its end, which takes the new key in its own folder; the link stays as it
// is. The file keeps its mode. Returns the notebook's counts. Raises
// EDatabaseError.
TNotebookCounts ChangeNotebookKey(const QString& path, const TNotebookKey& current, const TNotebookKey& next);
