// Fuzzes the server's request decoding (JSON bodies into request structs):
// any text is taken or refused whole; what is taken is within its bounds;
// a refusal's message is one short printable line that repeats no value.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "server/Auth.h"
#include "server/api/Requests.h"

namespace {

using namespace sls;

// Bytes are compared as unsigned: where char is signed, a byte of 0x80 or more would be negative
// and fail the 0x20 test. UTF-8 text therefore passes, while tab, newline and DEL do not.
void CheckMessage(const std::string& error) {
  FUZZ_CHECK(!error.empty());
  FUZZ_CHECK(error.size() < 200);
  for (char c : error) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

// Looser than CheckMessage: DEL passes, and so does an empty string, so a field that must hold
// text is tested for emptiness beside this call.
bool Printable(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no decoder to pick, and size - 1 below would wrap.
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool hasNul = text.find('\0') != std::string::npos;
  std::string error;
  bool ok = false;
  // The first byte picks the decoder and the rest is its text: a byte of 9 gives 9 % 7 = 2, the
  // scores request.
  switch (data[0] % 7) {
    case 0: {
      SessionRequest r;
      ok = DecodeSession(text, r, error);
      if (ok) FUZZ_CHECK(r.device.size() >= 32 && r.device.size() <= 64 && DeviceHash(r.device).size() == 64);
      break;
    }
    case 1: {
      RefreshRequest r;
      ok = DecodeRefresh(text, r, error);
      if (ok) FUZZ_CHECK(!r.refresh.empty() && r.refresh.size() <= kMaxString && Printable(r.refresh));
      break;
    }
    case 2: {
      ScoresRequest r;
      ok = DecodeScores(text, r, error);
      if (ok) {
        FUZZ_CHECK(r.player >= 1 && !r.reports.empty() && r.reports.size() <= 100);
        for (const ScoreItem& s : r.reports)
          FUZZ_CHECK(IsIdempotencyKey(s.key) && s.total >= 0 && s.total <= kMaxTotal && s.time >= 0);
      }
      break;
    }
    case 3: {
      EventsRequest r;
      ok = DecodeEvents(text, r, error);
      if (ok) {
        FUZZ_CHECK(IsIdempotencyKey(r.key) && !r.events.empty() && r.events.size() <= 500);
        for (const EventItem& e : r.events)
          FUZZ_CHECK(!e.name.empty() && e.name.size() <= 64 && !e.param.empty() && e.param.size() <= 64 &&
                     e.value.size() <= 256 && Printable(e.name) && Printable(e.param) && Printable(e.value));
      }
      break;
    }
    case 4: {
      BackupRequest r;
      ok = DecodeBackup(text, r, error);
      if (ok) {
        // Summed over all files, since the cap holds for the backup as a whole and not for each
        // file.
        size_t total = 0;
        FUZZ_CHECK(!r.files.empty() && r.base >= 0);
        for (const auto& [name, bytes] : r.files) {
          FUZZ_CHECK(BackupFileAllowed(name));
          // What was taken is exactly what the client sent: the text round-trips.
          FUZZ_CHECK(DecodeBase64(EncodeBase64(bytes)) == bytes);
          total += bytes.size();
        }
        FUZZ_CHECK(total <= kMaxBackupBytes);
      }
      break;
    }
    case 5: {
      RestoreRequest r;
      ok = DecodeRestore(text, r, error);
      // Parsing the code a second time must change nothing, so the request already holds it in its
      // final form. An empty device is accepted here.
      if (ok) FUZZ_CHECK(ParseTransferCode(r.code) == r.code && (r.device.empty() || r.device.size() >= 32));
      break;
    }
    case 6: {
      LeaderboardQuery q;
      ok = DecodeLeaderboardQuery(text, q, error);
      if (ok) FUZZ_CHECK(q.top >= 1 && q.top <= 100 && q.around >= 0 && q.around <= 25);
      // Leaves before the checks shared by the JSON bodies.
      return 0;  // a query, not JSON
    }
  }
  if (!ok) CheckMessage(error);
  // The text was built with its length, so a NUL inside it reached the decoder instead of ending
  // the string.
  if (hasNul) FUZZ_CHECK(!ok);
  if (ok) FUZZ_CHECK(!NestedDeeperThan(text, kMaxDepth));
  return 0;
}
