/*
 * Puts a counting layer over SQLite's default file system so a test can make the Nth write or sync
 * fail or end the process. Every file call is passed to the plain file system, except writes and
 * syncs, which first go through Faulted. The engine's own file steps go through Faulted too, via
 * the step hook. Faulted, the shim functions and TFaultyDisk all share one TState. The constructor
 * arms it and makes the shim the default file system; the destructor disarms it and puts the plain
 * one back.
 */
#include "FaultyDisk.h"

#include "store/engine/Notebook.h"

#include <sqlite3.h>

#include <cerrno>

#include <cstdlib>

#include <unistd.h>

namespace {

// Shared by every connection and by the step hook. `at` of 0 means disarmed, `count` grows only in
// Faulted, and `real` is captured once, when Shim first runs.
struct TState {
  sqlite3_vfs* real = nullptr;
  TFault fault = TFault::FailOnce;
  int at = 0;
  int count = 0;
  bool hit = false;
  // When set, ShimWrite and ShimSync skip Faulted entirely, so only the hook's file steps are
  // counted.
  bool fileStepsOnly = false;
};

// A function-local static, so Shim's initializer and the constructor reach the same instance
// whatever order they run in.
TState& State() {
  static TState state;
  return state;
}

// A file of the faulty disk: the plain disk's file follows it in the same block.
struct TShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<TShimFile*>(file)->real; }

// Counts a write or sync; whether it fails (a crash ends the process here).
bool Faulted() {
  // With at = 3 and FailOnce, calls 1 and 2 pass, call 3 sets hit and fails, and call 4 passes
  // because n != at. With FailOnward, call 4 fails too. With a crash fault, call 3 exits before
  // returning.
  TState& s = State();
  if (s.at == 0) return false;
  const int n = ++s.count;
  if (n < s.at) return false;
  if (n == s.at) s.hit = true;
  if (IsCrash(s.fault)) ::_exit(kCrashExitCode);
  return n == s.at || s.fault == TFault::FailOnward;
}

int ShimClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int ShimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
// For a torn crash, `count + 1 == at` means the Faulted call below is the Nth. Half the buffer is
// written first; for example, 2048 of 4096 bytes at the same offset. Faulted then exits.
int ShimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  TState& s = State();
  // A torn write: the first half reaches the file, then the process ends.
  if (s.fault == TFault::TornCrash && s.at != 0 && !s.fileStepsOnly && s.count + 1 == s.at)
    Real(f)->pMethods->xWrite(Real(f), buffer, amount / 2, offset);
  if (!State().fileStepsOnly && Faulted()) return SQLITE_IOERR_WRITE;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int ShimSync(sqlite3_file* f, int flags) {
  if (!State().fileStepsOnly && Faulted()) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int ShimLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int ShimUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int ShimCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int ShimFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int ShimSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// Shared memory and memory mapping, where the plain file has them.
int ShimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  // Below version 2 the plain file has no shared-memory methods, so each call reports an error or
  // does nothing instead of calling a missing pointer.
  if (Real(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMMAP;
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  if (Real(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMLOCK;
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShimShmBarrier(sqlite3_file* f) {
  if (Real(f)->pMethods->iVersion >= 2) Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShimShmUnmap(sqlite3_file* f, int deleteFlag) {
  if (Real(f)->pMethods->iVersion < 2) return SQLITE_OK;
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
// Below version 3 there is no memory mapping. Returning OK with a null page lets SQLite read the
// page with xRead instead.
int ShimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  if (Real(f)->pMethods->iVersion < 3) {
    *out = nullptr;
    return SQLITE_OK;
  }
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int ShimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  if (Real(f)->pMethods->iVersion < 3) return SQLITE_OK;
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// Version 3, the one table every opened shim file uses. The functions check the plain file's own
// version before calling any method newer than 1.
const sqlite3_io_methods kShimMethods = {
    3,
    ShimClose,
    ShimRead,
    ShimWrite,
    ShimTruncate,
    ShimSync,
    ShimFileSize,
    ShimLock,
    ShimUnlock,
    ShimCheckReservedLock,
    ShimFileControl,
    ShimSectorSize,
    ShimDeviceCharacteristics,
    ShimShmMap,
    ShimShmLock,
    ShimShmBarrier,
    ShimShmUnmap,
    ShimFetch,
    ShimUnfetch,
};

// The file system's own calls go to the plain one, which is given itself (the default file system of unix keeps its
// own data beside it).
int ShimOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  // Shim sets szOsFile to sizeof(TShimFile) plus the plain file's size. So SQLite's block has room
  // for the plain file right after the shim header, and `shim + 1` points at it.
  auto* shim = reinterpret_cast<TShimFile*>(file);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  const int rc = State().real->xOpen(State().real, name, shim->real, flags, outFlags);
  // If the plain open left pMethods null, the shim's stays null too, so SQLite does not call
  // ShimClose on a file that never opened.
  shim->base.pMethods = shim->real->pMethods ? &kShimMethods : nullptr;
  return rc;
}
int ShimDelete(sqlite3_vfs*, const char* name, int syncDir) {
  return State().real->xDelete(State().real, name, syncDir);
}
int ShimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return State().real->xAccess(State().real, name, flags, out);
}
int ShimFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return State().real->xFullPathname(State().real, name, size, out);
}
void* ShimDlOpen(sqlite3_vfs*, const char* name) { return State().real->xDlOpen(State().real, name); }
void ShimDlError(sqlite3_vfs*, int size, char* out) { State().real->xDlError(State().real, size, out); }
void (*ShimDlSym(sqlite3_vfs*, void* handle, const char* symbol))() {
  return State().real->xDlSym(State().real, handle, symbol);
}
void ShimDlClose(sqlite3_vfs*, void* handle) { State().real->xDlClose(State().real, handle); }
int ShimRandomness(sqlite3_vfs*, int size, char* out) { return State().real->xRandomness(State().real, size, out); }
int ShimSleep(sqlite3_vfs*, int micros) { return State().real->xSleep(State().real, micros); }
int ShimCurrentTime(sqlite3_vfs*, double* out) { return State().real->xCurrentTime(State().real, out); }
int ShimGetLastError(sqlite3_vfs*, int size, char* out) {
  // Reports 0 when the plain file system has no xGetLastError.
  return State().real->xGetLastError ? State().real->xGetLastError(State().real, size, out) : 0;
}
int ShimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return State().real->xCurrentTimeInt64(State().real, out);
}

// Built on the first call and reused for every arming. Version 2 covers the fields set here,
// xCurrentTimeInt64 included.
sqlite3_vfs& Shim() {
  static sqlite3_vfs vfs = [] {
    // Captured before the shim is ever registered, so this is the default file system as it stood
    // before the first arming.
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    State().real = real;
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = int(sizeof(TShimFile)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = "notarium-faulty-disk";
    v.xOpen = ShimOpen;
    v.xDelete = ShimDelete;
    v.xAccess = ShimAccess;
    v.xFullPathname = ShimFullPathname;
    v.xDlOpen = ShimDlOpen;
    v.xDlError = ShimDlError;
    v.xDlSym = ShimDlSym;
    v.xDlClose = ShimDlClose;
    v.xRandomness = ShimRandomness;
    v.xSleep = ShimSleep;
    v.xCurrentTime = ShimCurrentTime;
    v.xGetLastError = ShimGetLastError;
    v.xCurrentTimeInt64 = ShimCurrentTimeInt64;
    return v;
  }();
  return vfs;
}

}  // namespace

// Each arming clears count and hit. Passing 1 to sqlite3_vfs_register makes the shim the default,
// so only connections opened from now on use it.
TFaultyDisk::TFaultyDisk(TFault fault, int at, bool fileStepsOnly) {
  sqlite3_vfs& shim = Shim();
  TState& s = State();
  s.fault = fault;
  s.at = at;
  s.count = 0;
  s.hit = false;
  s.fileStepsOnly = fileStepsOnly;
  sqlite3_vfs_register(&shim, 1);
  // File steps are counted even with fileStepsOnly, and a failed step is reported as EIO.
  SetFileStepHook([](TFileStep) { return Faulted() ? EIO : 0; });
}

TFaultyDisk::~TFaultyDisk() {
  // A connection still open keeps the faulty disk, without faults.
  State().at = 0;
  // The plain file system is made the default before the shim is unregistered, so a default file
  // system is registered at every point.
  SetFileStepHook({});
  sqlite3_vfs_register(State().real, 1);
  sqlite3_vfs_unregister(&Shim());
}

// Static reads of the shared state; after disarming they still hold the last run's values until
// the next constructor resets them.
bool TFaultyDisk::Hit() { return State().hit; }

int TFaultyDisk::Count() { return State().count; }

// Readable descriptions for test messages; a value outside the enum gets an empty string.
const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::FailOnce: return "a failed write or sync";
    case TFault::FailOnward: return "a disk that fails from a write or sync on";
    case TFault::Crash: return "a crash at a write or sync";
    case TFault::TornCrash: return "a crash in the middle of a write";
  }
  return "";
}
