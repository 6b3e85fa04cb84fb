// Files of the game: the persistent data folder, whole-file reads, atomic
// writes and moving an unreadable file aside.
#pragma once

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
  static bool Exists(const std::string& path);
  static bool ReadFile(const std::string& path, std::string& out);
  // Writes to a temporary file in the same folder, flushes it to disk and
  // renames it over `path`: a crash leaves the old file or the new one.
  static bool WriteFileAtomic(const std::string& path, const std::string& data);
  // Renames an unreadable file to NAME.corrupt (NAME.corrupt.2, ... when
  // that exists) and returns the new name, or empty on failure.
  static std::string MoveAside(const std::string& path);
  static bool CreateDirectories(const std::string& path);

  // Called with the path after every atomic write that reached its file, so
  // a front end whose files live in memory (the browser's) can copy them to
  // lasting storage. None by default; an empty function removes it.
  using WriteListener = std::function<void(const std::string& path)>;
  static void SetWriteListener(WriteListener listener);

  // Test hook: makes the next atomic writes stop after the temporary file
  // is written and before the rename, as a crash there would.
  static void SetFailBeforeRenameForTesting(bool fail);
};

}  // namespace sl
