// A disk for the engine that fails, or stops the process at, its Nth write or
// sync: a file system of the engine's own ("notarium-faulty-disk") over the
// default one, which it passes everything to, shared memory (for write-ahead
// logging) included. Writes and syncs are counted across every file of every
// connection opened while it is armed, and so are the steps by which the
// engine changes files itself (TFileStep: making, writing, syncing and naming
// a new file), which fail with EIO.
#pragma once

// What happens at the Nth write or sync.
enum class TFault {
  // That one fails with a disk error; the ones after it work again.
  FailOnce,
  // That one and every one after it fail, the engine's undoing of the change too.
  FailOnward,
  // The process ends there, as if killed, the write not made: only in a child process of the test's own.
  Crash,
  // The same, half of that write made: a write torn by the end of the process.
  TornCrash,
};

// The process's ending at a crash.
constexpr int kCrashExitCode = 77;

// While armed, the faulty disk is the engine's default file system: every connection opened then goes through it.
// Disarmed, connections opened after go to the plain disk again.
class TFaultyDisk {
public:
  // With `fileStepsOnly`, only the engine's own steps on files are counted (and failed).
  TFaultyDisk(TFault fault, int at, bool fileStepsOnly = false);
  ~TFaultyDisk();
  TFaultyDisk(const TFaultyDisk&) = delete;
  TFaultyDisk& operator=(const TFaultyDisk&) = delete;
  // Whether the Nth write or sync came.
  static bool Hit();
  // The writes and syncs counted so far.
  static int Count();
};

// Whether a crash is made by ending the process (TFault::Crash, TFault::TornCrash).
constexpr bool IsCrash(TFault fault) { return fault == TFault::Crash || fault == TFault::TornCrash; }
const char* FaultName(TFault fault);
