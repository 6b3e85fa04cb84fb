// Files of the game: the persistent data folder, bounded whole-file reads,
// atomic writes, moving an unreadable file aside, and what became of saves.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sl {

class DataFolder {
 public:
  // Uses `path` for every file of the game; created when missing.
  static void SetPath(const std::string& path);
  // The folder in use: the one set, else $XDG_DATA_HOME/swipelegion, else
  // ~/.local/share/swipelegion.
  static const std::string& Path();
  static std::string File(const std::string& name) { return Path() + "/" + name; }
};

class FileSystem {
 public:
  // Size bounds of the files the game reads, by kind.
  static constexpr size_t kKiB = 1024, kMiB = 1024 * kKiB;
  static constexpr size_t kMaxSettingsBytes = 64 * kKiB;    // settings.json
  static constexpr size_t kMaxSaveBytes = 1 * kMiB;          // preferences.json, the leaderboard
  static constexpr size_t kMaxGhostBytes = 4 * kMiB;         // fakeplayer.dat
  static constexpr size_t kMaxScriptBytes = 16 * kMiB;       // --script files
  static constexpr size_t kMaxAssetBytes = 64 * kMiB;        // scene data, fonts

  static bool Exists(const std::string& path);
  // Reads a whole regular file of at most `maxBytes`. Anything else (a
  // folder, a FIFO, a device, a link to one, a larger file) is refused
  // without waiting on it; `why` then says so in words that follow the
  // file's name ("is not a regular file", "is larger than 1 MiB", ...).
  static bool ReadFile(const std::string& path, std::string& out, size_t maxBytes, std::string* why = nullptr);
  // Writes to a temporary file in the same folder, flushes it to disk and
  // renames it over `path`: a crash leaves the old file or the new one. A
  // link is followed and the file it names is replaced; what is not a
  // regular file (a device, a FIFO, a folder) is never replaced.
  static bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* why = nullptr);
  // The temporary file this process writes `path` through: NAME.PID.tmp
  // beside the file a link names, so two processes never share one. A
  // regular file left there by a crash is replaced; a link or a folder
  // there is never written through, and the failure names it.
  static std::string TemporaryPath(const std::string& path);
  // Removes the temporary files (regular files named *.tmp) that a crashed
  // run left in `folder`, for a folder this process holds; returns how many.
  static int RemoveStaleTemporaries(const std::string& folder);
  // Why `path` is no file of the folder's own to write in place, in words
  // that follow its name ("is a link", "is a folder", ...); empty for a
  // regular file with no other name, or none at all.
  static std::string Obstacle(const std::string& path);
  // Renames an unreadable file to NAME.corrupt (NAME.corrupt.2, ... when
  // that exists) and returns the new name, or empty on failure.
  static std::string MoveAside(const std::string& path);
  static bool CreateDirectories(const std::string& path);
  // "1 MiB", "64 KiB", "300 bytes".
  static std::string FormatSize(size_t bytes);

  // Called with the path after every atomic write that reached its file, so
  // a front end whose files live in memory (the browser's) can copy them to
  // lasting storage. None by default; an empty function removes it.
  using WriteListener = std::function<void(const std::string& path)>;
  static void SetWriteListener(WriteListener listener);

  // Test hook: makes the next atomic writes stop after the temporary file
  // is written and before the rename, as a crash there would.
  static void SetFailBeforeRenameForTesting(bool fail);
};

// One game at a time on a data folder: an advisory lock on FOLDER/.lock,
// which ends with the process, so a crash never leaves the folder held.
// (The browser keeps its tabs apart itself: there it always succeeds.)
class FolderLock {
 public:
  static constexpr const char* kFileName = ".lock";
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // False, with a one-line reason, when another game holds the folder or
  // the lock file is not one (a link, a folder). True when held, and also
  // when no lock can be made where nothing can be written either (a
  // read-only folder); `note` then says so.
  bool Acquire(const std::string& folder, std::string& note);
  void Release();
  bool held() const { return mFd >= 0; }

 private:
  int mFd = -1;
};

// What became of the game's saves in this run. Every writer of a saved
// file reports each attempt; the first failure of each file reaches the
// listener once (the game shows it to the player), and the run remembers
// that a save failed so it can end with a failure code.
class SaveStatus {
 public:
  using Listener = std::function<void(const std::string& path, const std::string& why)>;
  static void Report(const std::string& path, bool saved, const std::string& why = {});
  static void SetListener(Listener listener);
  static bool AnyFailed();
  static void ResetForTesting();
};

}  // namespace sl
