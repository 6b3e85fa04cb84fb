/*
 * Accepts TCP connections and runs each as a chain of callbacks: wait, read the header, read the
 * body, answer, wait again. Every connection has its own strand, so its state needs no lock; a
 * whole request goes to the worker pool, and the answer is posted back to the strand to be
 * written. Pending callbacks own the connection, while a table of weak pointers under a mutex lets
 * Stop find the open ones and wait for them to go. Listen must succeed before Start.
 */
#include "server/http/HttpServer.h"

#include <utility>  // before Asio: its C++20 coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <optional>

namespace sls {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpServer::Impl {
  class Connection;
  // First, so that connections the I/O context still holds can leave the table as it goes.
  mutable std::mutex mutex;
  std::condition_variable drained;
  // Keyed by raw pointer so that a destructor can remove its own entry, when its weak pointer has
  // already expired. The table keeps no connection alive.
  std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;

  HttpLimits limits;
  Handler handler;
  Refusal refusal;
  net::io_context io;
  // Keeps io.run() from returning on the I/O threads when nothing is pending.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::unique_ptr<net::thread_pool> workers;
  // The acceptor and the timer come after `io`, so they are destroyed before the context they use.
  tcp::acceptor acceptor{io};
  net::steady_timer acceptRetry{io};
  std::vector<std::thread> threads;
  // Set once by Stop and not reset; connections read it from the I/O threads, hence atomic.
  std::atomic<bool> draining{false};
  std::atomic<int64_t> inFlight{0};
  bool stopped = false;
  std::mutex stopMutex;

  void Accept();
};

using namespace std::chrono_literals;

namespace {
// 64 KiB give 1000 ms and 3 MiB give 48000 ms. Multiplying before dividing keeps the part seconds:
// 32 KiB give 500 ms, not 0.
std::chrono::milliseconds SlowLineTime(uint64_t bytes) { return std::chrono::milliseconds(bytes * 1000 / 65536); }
}  // namespace

class HttpServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl& server, tcp::socket&& socket) : mServer(server), mStream(std::move(socket)) {
    beast::error_code ec;
    const auto endpoint = mStream.socket().remote_endpoint(ec);
    // A client may be gone already; its address then stays empty.
    if (!ec) {
      auto address = endpoint.address();
      if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
      mPeer = address.to_string();
    }
    mStream.socket().set_option(tcp::no_delay(true), ec);
  }
  // Runs when the last callback that holds the connection is dropped. It locks the table's mutex,
  // so the last reference must not be released while that mutex is held.
  ~Connection() {
    std::lock_guard lock(mServer.mutex);
    mServer.connections.erase(this);
    if (mServer.connections.empty()) mServer.drained.notify_all();
  }

  void Start() {
    {
      // Done here and not in the constructor, because weak_from_this gives a usable pointer only
      // once a shared_ptr owns the object.
      std::lock_guard lock(mServer.mutex);
      mServer.connections.emplace(this, weak_from_this());
    }
    net::dispatch(mStream.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // On the connection's strand: closes it unless a request is being answered.
  void CloseIfIdle() {
    // mBusy is set only when a whole request has arrived or a refusal is being sent, so a request
    // still being read is cut off here.
    if (!mBusy) Close();
  }
  auto Executor() { return mStream.get_executor(); }

 private:
  void WaitForRequest() {
    // Also ends a connection that entered the table after Stop had gone through it.
    if (mServer.draining) return Close();
    // The client may have sent its next request along with the last one. Those bytes are already
    // here, and waiting for more could stall until the idle time runs out.
    if (mBuffer.size() > 0) return ReadHeader();
    // Idle between requests: the whole-request clock starts at the first byte.
    mStream.expires_after(mServer.limits.idleTime);
    mStream.async_read_some(mBuffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return self->Close();
      self->mBuffer.commit(n);
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    // A Beast parser reads one message, so each request needs a new one.
    mParser.emplace();
    mParser->header_limit(static_cast<uint32_t>(mServer.limits.headerBytes));
    // The path is not known yet, so the larger limit holds until OnHeader sets the right one. With
    // the smaller one, Beast would refuse a large upload by its Content-Length before the path
    // could be looked at.
    mParser->body_limit(std::max(mServer.limits.bodyBytes, mServer.limits.largeBodyBytes));
    mStream.expires_after(mServer.limits.requestTime);
    http::async_read_header(mStream, mBuffer, *mParser, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->OnHeader(ec);
    });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == http::error::header_limit)
      return Refuse(431, "the request line and headers come to more than " +
                             std::to_string(mServer.limits.headerBytes / 1024) + " KiB");
    if (ec == http::error::body_limit) return Refuse(413, "the body is too large");
    // The client has gone or the timer has closed the socket, so no answer could be delivered.
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset)
      return Close();
    if (ec) return Refuse(400, "not a valid HTTP/1.1 request");
    const auto& header = mParser->get();
    const std::string target(header.target());
    const std::string path = target.substr(0, target.find('?'));
    const bool large = mServer.limits.largeBody && mServer.limits.largeBody(std::string(header.method_string()), path);
    const size_t limit = large ? mServer.limits.largeBodyBytes : mServer.limits.bodyBytes;
    // Refuses by the announced length, before any 100 Continue invites the body. A chunked body
    // announces none and meets the limit in OnBody instead.
    if (const auto length = mParser->content_length(); length && *length > limit)
      return Refuse(413, "the body may be at most " + std::to_string(limit / 1024) + " KiB");
    mParser->body_limit(limit);
    // A large body gets a second more for every 64 KiB: a backup from a phone on a slow line.
    if (const auto length = mParser->content_length(); length && *length > mServer.limits.bodyBytes)
      mStream.expires_after(mServer.limits.requestTime + SlowLineTime(*length));
    // A client that asks first (libcurl does for larger bodies) is told to go on at once.
    if (beast::iequals(header[http::field::expect], "100-continue")) {
      // async_write only refers to the message, so the callback holds `go` until the write is
      // done.
      auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(mStream, *go, [self = shared_from_this(), go](beast::error_code ec, size_t) {
        if (ec) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // Sets no deadline of its own: the one from ReadHeader or OnHeader keeps running, so sending
    // the body slowly gains no time.
    http::async_read(mStream, mBuffer, *mParser, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->OnBody(ec);
    });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return Refuse(413, "the body is too large");
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset)
      return Close();
    if (ec) return Refuse(400, "not a valid HTTP/1.1 request");
    auto message = mParser->release();
    mKeepAlive = message.keep_alive();
    auto in = std::make_shared<HttpRequestIn>();
    in->method = std::string(message.method_string());
    const std::string target(message.target());
    const size_t q = target.find('?');
    in->path = target.substr(0, q);
    if (q != std::string::npos) in->query = target.substr(q + 1);
    for (const auto& field : message) {
      std::string name(field.name_string());
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      in->headers.emplace(std::move(name), std::string(field.value()));
    }
    in->body = std::move(message.body());
    in->peer = mPeer;
    in->started = std::chrono::steady_clock::now();
    // From here until the answer is written, CloseIfIdle leaves the connection alone.
    mBusy = true;
    mCounted = true;
    ++mServer.inFlight;
    mStream.expires_never();  // the answer's time is the server's, not the client's
    // The worker does not touch the stream. It posts the answer to the strand, where all reads,
    // writes and closing happen.
    net::post(*mServer.workers, [self = shared_from_this(), in] {
      HttpResponseOut out;
      try {
        out = self->mServer.handler(*in);
      } catch (const std::exception&) {
        out = self->mServer.refusal(500, "the server failed to answer");
        out.close = true;
      }
      net::post(self->mStream.get_executor(),
                [self, out = std::move(out)]() mutable { self->Write(std::move(out)); });
    });
  }

  // The rest of the request may be unread, so the start of a next one could not be found and the
  // connection must not be kept. A refusal is not counted in `inFlight`, but mBusy still shields
  // it from CloseIfIdle.
  void Refuse(int status, const std::string& text) {
    mKeepAlive = false;
    mBusy = true;
    mRefused = true;
    Write(mServer.refusal(status, text));
  }

  // After a refusal the client may still be sending; closing with its bytes
  // unread would reset the connection and could lose the answer on its way.
  // So stop sending, read what still comes for a moment, then close.
  void Linger() {
    beast::error_code ec;
    mStream.socket().shutdown(tcp::socket::shutdown_send, ec);
    mStream.expires_after(std::chrono::seconds(2));
    Discard(0);
  }
  // The two seconds set in Linger cover all these reads together, so a trickle of bytes cannot
  // stretch them. More than 4 MiB ends it sooner.
  void Discard(size_t total) {
    if (total > (size_t{4} << 20)) return Close();
    mStream.async_read_some(net::buffer(mDrain), [self = shared_from_this(), total](beast::error_code ec, size_t n) {
      if (ec) return self->Close();
      self->Discard(total + n);
    });
  }

  void Write(HttpResponseOut out) {
    // The response is a member because async_write refers to it until its callback runs.
    mResponse = {};
    mResponse.version(11);
    mResponse.result(static_cast<unsigned>(out.status));
    if (!out.contentType.empty()) mResponse.set(http::field::content_type, out.contentType);
    // insert keeps repeated names as separate headers, where set would replace the earlier one.
    for (auto& [name, value] : out.headers) mResponse.insert(name, value);
    mResponse.body() = std::move(out.body);
    mResponse.keep_alive(mKeepAlive && !out.close && !mServer.draining);
    mResponse.prepare_payload();
    // A client that does not read is cut off too.
    const size_t size = mResponse.body().size();
    // With the default limits a 1 MiB answer gets 10 s plus 16 s, while one of 200 KiB gets just
    // the 10 s.
    mStream.expires_after(mServer.limits.requestTime + (size > mServer.limits.bodyBytes ? SlowLineTime(size) : 0ms));
    http::async_write(mStream, mResponse, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->mBusy = false;
      if (self->mCounted) --self->mServer.inFlight;
      self->mCounted = false;
      if (!ec && self->mRefused) return self->Linger();
      if (ec || !self->mResponse.keep_alive()) return self->Close();
      self->WaitForRequest();
    });
  }

  // Closing makes a pending operation end with an error, and its callback may call this again; the
  // second call's errors are ignored too. The object itself lives until the last callback lets go.
  void Close() {
    beast::error_code ec;
    mStream.socket().shutdown(tcp::socket::shutdown_both, ec);
    mStream.socket().close(ec);
  }

  Impl& mServer;
  beast::tcp_stream mStream;
  // Not cleared between requests, since it may hold the start of the next one.
  beast::flat_buffer mBuffer{64 * 1024};
  std::optional<http::request_parser<http::string_body>> mParser;
  http::response<http::string_body> mResponse;
  std::string mPeer;
  bool mKeepAlive = false;
  bool mBusy = false;
  bool mCounted = false;  // this request is in `inFlight`
  bool mRefused = false;  // answered before its request was read whole
  std::array<char, 4096> mDrain;
};

void HttpServer::Impl::Accept() {
  // Each socket gets a new strand, so its callbacks never overlap even with several I/O threads.
  // One accept is pending at a time, and the callback starts the next.
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      // While draining, the socket is simply dropped, which closes it.
      if (!draining) std::make_shared<Connection>(*this, std::move(socket))->Start();
      return Accept();
    }
    // Out of file descriptors (or memory): accepting again at once would only
    // spin; wait for connections to close.
    acceptRetry.expires_after(std::chrono::milliseconds(50));
    acceptRetry.async_wait([this](beast::error_code waited) {
      if (!waited && acceptor.is_open()) Accept();
    });
  });
}

HttpServer::HttpServer(HttpLimits limits, Handler handler, Refusal refusal) : mImpl(std::make_unique<Impl>()) {
  mImpl->limits = std::move(limits);
  mImpl->handler = std::move(handler);
  mImpl->refusal = std::move(refusal);
}

// Does nothing after an earlier Stop; otherwise it grants a shorter grace than Stop's default.
HttpServer::~HttpServer() { Stop(std::chrono::milliseconds(2000)); }

bool HttpServer::Listen(const std::string& host, int port, std::string& error) {
  beast::error_code ec;
  // Takes a numeric address only; a host name is not looked up.
  const auto address = net::ip::make_address(host, ec);
  if (ec) return error = "not an IP address: " + host, false;
  // Must come before the cast below, which would turn 65536 into 0.
  if (port < 0 || port > 65535) return error = "not a port: " + std::to_string(port), false;
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  mImpl->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the one before succeeded, so `ec` holds the first failure.
  if (!ec) mImpl->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) mImpl->acceptor.bind(endpoint, ec);
  if (!ec) mImpl->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message(), false;
  // For port 0 the system picks a free one, so the real number is read back.
  mPort = mImpl->acceptor.local_endpoint().port();
  return true;
}

// The order counts: the pool must exist before a request can be posted to it, and the work guard
// must be in place before a thread calls run(). Counts below 1 are raised to 1.
void HttpServer::Start(int ioThreads, int workers) {
  mImpl->workers = std::make_unique<net::thread_pool>(std::max(1, workers));
  mImpl->work.emplace(mImpl->io.get_executor());
  mImpl->Accept();
  for (int i = 0; i < std::max(1, ioThreads); ++i) mImpl->threads.emplace_back([this] { mImpl->io.run(); });
}

int64_t HttpServer::InFlight() const { return mImpl->inFlight; }

size_t HttpServer::Connections() const {
  std::lock_guard lock(mImpl->mutex);
  return mImpl->connections.size();
}

void HttpServer::Stop(std::chrono::milliseconds grace) {
  // A second caller waits until the first is done and then returns at the flag. Do not call this
  // from an I/O or worker thread, since it joins both.
  std::lock_guard stopLock(mImpl->stopMutex);
  if (mImpl->stopped) return;
  mImpl->stopped = true;
  Impl& s = *mImpl;
  s.draining = true;
  // Without I/O threads nothing would run the posted closures, so the drain is skipped.
  if (!s.threads.empty()) {
    net::post(s.io, [&s] {
      beast::error_code ec;
      s.acceptor.close(ec);
      s.acceptRetry.cancel();
    });
    std::vector<std::shared_ptr<Impl::Connection>> open;
    {
      std::lock_guard lock(s.mutex);
      // lock() gives null for a connection whose destructor is already waiting for this mutex.
      for (auto& [raw, weak] : s.connections)
        if (auto c = weak.lock()) open.push_back(std::move(c));
    }
    for (auto& c : open) net::post(c->Executor(), [c] { c->CloseIfIdle(); });
    // Released outside the lock, because dropping a last reference runs ~Connection, which takes
    // the same mutex. References kept here would also hold up the wait below.
    open.clear();
    {
      std::unique_lock lock(s.mutex);
      // The wait gives up the mutex so that destructors can empty the table. It ends when the last
      // one is gone or `grace` is over, whichever comes first.
      s.drained.wait_for(lock, grace, [&s] { return s.connections.empty(); });
    }
  }
  s.work.reset();
  // After this no further callback starts, so answers still unwritten are not sent.
  s.io.stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  // Waits for handlers already given to the pool, even beyond `grace`. What they post to the
  // stopped context is not run.
  if (s.workers) s.workers->join();
}

}  // namespace sls
