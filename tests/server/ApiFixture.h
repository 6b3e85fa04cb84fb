// A server started in-process on an ephemeral port over the test store
// (StoreFixture.h), and a small blocking HTTP client that sends exactly the
// bytes it is given, so that tests can also send what no library would.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "server/App.h"
#include "tests/server/StoreFixture.h"

namespace sls::test {

// One answer as RawConnection::Read took it off the wire. A default Reply, with status 0, no
// headers and an empty body, also stands for a connection that closed or timed out before the
// answer was complete.
struct Reply {
  int status = 0;  // 0: no answer (the connection was closed)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  nlohmann::json Json() const {
    // The last argument turns exceptions off: a body that is not JSON, an empty one included,
    // gives a discarded value whose is_object() is false, so callers can test it before taking a
    // member.
    auto j = nlohmann::json::parse(body, nullptr, false);
    return j;
  }
  // Ask in lower case, as Read stores the names that way. An absent header and an empty one both
  // give "".
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// One connection to 127.0.0.1:port.
class RawConnection {
 public:
  // Failure is kept in ok() instead of thrown. The timeout bounds each single recv, not the whole
  // answer; 1500 ms becomes 1 s and 500000 µs.
  explicit RawConnection(int port, int timeoutMs = 15000) {
    mFd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mOk = ::connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (mFd >= 0) ::close(mFd);
  }
  bool ok() const { return mOk; }
  // send may take part of the bytes, so it is repeated from where it stopped. MSG_NOSIGNAL turns a
  // write to a closed connection into a false result; without it SIGPIPE could end the whole test
  // process.
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }
  // Reads one answer (Content-Length bodies; the server sends no others).
  Reply Read() {
    Reply r;
    size_t headerEnd;
    // Bytes read past this answer stay in mBuffer for the next Read, which is what lets one
    // connection carry several requests.
    while ((headerEnd = mBuffer.find("\r\n\r\n")) == std::string::npos)
      if (!Fill()) return r;
    const std::string head = mBuffer.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200" is 12 characters long, with the code at offset 9; a shorter line cannot hold
    // one and leaves status at 0.
    if (statusLine.size() < 12) return r;
    r.status = std::stoi(statusLine.substr(9, 3));
    // lineEnd stands on the line break before the next header. The last header has no break after
    // it within head, so next becomes npos, the rest is taken and the loop ends.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
      const size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive in HTTP, so they are folded for lookup. The cast is
        // needed because tolower is undefined for negative char values.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      }
      lineEnd = next;
    }
    const size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
    mBuffer.erase(0, headerEnd + 4);
    // A body cut short gives a fresh Reply, so its status of 0 cannot be mistaken for the code
    // already parsed.
    while (mBuffer.size() < length)
      if (!Fill()) return Reply{};
    r.body = mBuffer.substr(0, length);
    mBuffer.erase(0, length);
    return r;
  }
  // Whether the server closed the connection (reads until EOF or the timeout).
  bool Closed() {
    while (Fill()) {
    }
    // True for an orderly end of the stream; a timeout or a receive error also ends the loop but
    // leaves mEof false.
    return mEof;
  }

 private:
  // One recv appended to mBuffer. End of stream, timeout and error all return false, and mEof
  // tells the first from the other two.
  bool Fill() {
    char chunk[65536];
    const ssize_t n = ::recv(mFd, chunk, sizeof chunk, 0);
    if (n == 0) mEof = true;
    if (n <= 0) return false;
    mBuffer.append(chunk, size_t(n));
    return true;
  }
  int mFd = -1;
  bool mOk = false, mEof = false;
  std::string mBuffer;
};

// extraHeaders goes in verbatim, so each header in it must end with its own line break. Because of
// "Connection: close", tests of a kept-open connection write their requests by hand.
inline std::string RequestText(const std::string& method, const std::string& target, const std::string& body = "",
                               const std::string& token = "", const std::string& extraHeaders = "") {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
  // POST and PUT state their length even when the body is empty, as Content-Length: 0.
  if (!body.empty() || method == "POST" || method == "PUT")
    text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return text + extraHeaders + "\r\n" + body;
}

// Stays at player 0 with empty tokens when SignIn fails.
struct Signed {
  int64_t player = 0;
  std::string token, refresh;
};

// A device id of 32 hex digits made from a number.
inline std::string Device(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%032x", n);
  return text;
}

// The server's own clock function, so that token expiry and client times compare directly with its
// own.
inline int64_t NowMs() { return Api::NowMs(); }

// SetUp empties the backend while no store is open, fills in the defaults, lets Customize override
// them and then starts the server. The server is given a pointer to `settings`, so TearDown
// destroys it while `settings` and the backend are still there.
class ApiTest : public ::testing::Test {
 protected:
  // Shared with the tests, which sign tokens of their own with it.
  static constexpr const char* kKey = "test signing key, not a real one";

  void SetUp() override {
    backend = MakeTestBackend();
    ASSERT_TRUE(backend) << "no test backend for SWIPELEGION_TEST_STORE";
    backend->Reset();
    settings.signingKey = kKey;
    settings.accessLog = false;
    settings.allowedOrigins = {"https://play.example"};
    settings.limits = {1e6, 1e6, 1e6, 1e6, 1e8};
    Customize();
    Start();
  }
  void TearDown() override {
    server.reset();
  }
  // Changes `settings` or `options` before the server starts.
  virtual void Customize() {}

  // Port 0 lets the system pick a free port, so `port` is valid after this has run. `options` is
  // moved into the server; a test that starts a second one must fill it in again.
  void Start() {
    std::string error;
    auto store = OpenStore(backend->Url(), backend->RedisUrl(), error);
    ASSERT_TRUE(store) << error;
    server = std::make_unique<ServerApp>();
    options.port = 0;
    options.threads = 2;
    options.settings = &settings;
    options.store = std::move(store);
    ASSERT_TRUE(server->Start(std::move(options), error)) << error;
    port = server->Port();
  }

  Reply Send(const std::string& bytes) {
    RawConnection c(port);
    EXPECT_TRUE(c.ok());
    // The result is ignored on purpose: the server may refuse a request and close before taking
    // all of it, and its answer can still be read.
    c.Send(bytes);
    return c.Read();
  }
  Reply Post(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
    return Send(RequestText("POST", path, body.dump(), token));
  }
  Reply Put(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
    return Send(RequestText("PUT", path, body.dump(), token));
  }
  Reply Get(const std::string& target, const std::string& token = "", const std::string& headers = "") {
    return Send(RequestText("GET", target, "", token, headers));
  }

  // A failed sign-in is reported here and gives an empty Signed; the check on "token" keeps get
  // from throwing on an error body.
  Signed SignIn(const std::string& device) {
    const Reply r = Post("/v1/session", {{"device", device}});
    EXPECT_EQ(r.status, 200) << r.body;
    const auto j = r.Json();
    Signed s;
    if (j.is_object() && j.contains("token")) {
      s.player = j["player"].get<int64_t>();
      s.token = j["token"].get<std::string>();
      s.refresh = j["refresh"].get<std::string>();
    }
    return s;
  }

  // Reports totals for a player, each with its own key, at client times a minute apart ending now.
  Reply Report(const Signed& who, const std::vector<int64_t>& totals, const std::string& keyPrefix) {
    nlohmann::json reports = nlohmann::json::array();
    // Read once, so the times keep their order and the last is exactly now: three totals get now -
    // 2000, now - 1000 and now.
    const int64_t now = NowMs();
    for (size_t i = 0; i < totals.size(); ++i)
      reports.push_back({{"key", keyPrefix + "-report-key-000" + std::to_string(i)},
                         {"total", totals[i]},
                         {"time", now - int64_t(totals.size() - 1 - i) * 1000}});
    return Post("/v1/scores", {{"player", who.player}, {"reports", reports}}, who.token);
  }

  std::unique_ptr<TestBackend> backend;
  Settings settings;
  ServerOptions options;
  std::unique_ptr<ServerApp> server;
  int port = 0;
};

}  // namespace sls::test
