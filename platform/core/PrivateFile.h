// Files that hold the user's notes or settings are the user's alone.
#pragma once

class QSaveFile;

// Opens `file` to write; when its path holds no file yet, what it writes is
// readable and writable by its owner only, whatever the umask. A file that is
// there keeps its mode.
bool OpenPrivately(QSaveFile& file);

// The mode a new file of the user's gets (0600).
constexpr unsigned kPrivateFileMode = 0600;
