// The debug log: plain lines without levels. Lines go to a sink (standard
// error unless the application sets another) and the last ones are kept so
// tests can read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace sl {

class Debug {
 public:
  static void Log(const std::string& line);
  // Where lines go; an empty sink drops them (the history is still kept).
  static void SetSink(std::function<void(const std::string&)> sink);
  static const std::deque<std::string>& history();
  static void ClearHistory();
};

// The log file of a run, bounded so it can never fill a disk: it starts
// empty; at `capBytes` it is renamed to NAME.1 (replacing the older one) and
// begun again; and it is not written while its disk has less than
// `reserveBytes` free, which is left to the saved game. Only a regular
// file of the folder's own (or a new one) is written: never through a
// link, nor into a FIFO or a device.
class LogFile {
 public:
  static constexpr size_t kCapBytes = 1024 * 1024;
  static constexpr uint64_t kReserveBytes = 1024 * 1024;
  explicit LogFile(std::string path, size_t capBytes = kCapBytes, uint64_t reserveBytes = kReserveBytes);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  void Write(const std::string& line);
  // Why the file is not written, following its path ("... is a link; ..."); empty when it is.
  const std::string& refused() const { return mRefused; }

 private:
  void Open();
  bool DiskHasRoom() const;
  std::string mPath;
  size_t mCap;
  uint64_t mReserve;
  int mFd = -1;
  size_t mSize = 0;       // bytes in the current file
  size_t mUnchecked = 0;  // bytes since the free space was last looked at
  bool mRoom = true;
  std::string mRefused;
};

}  // namespace sl
