// A real Daytime server for the tests: an asio acceptor on 127.0.0.1 with an ephemeral port,
// run on the test's own thread by Poll() (call it between engine frames). Each accepted
// connection is answered by the server's behaviour:
//
//   Reply    send the whole reply at once and close
//   Chunks   send one chunk per Poll(), then close after the last
//   Hold     send the reply (may be empty) and keep the connection open until Release()
//
// Refused() gives a port on which nothing listens (bound, then closed again).
#pragma once

#include <asio.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shopvale::test {

class DaytimeServer {
public:
    enum class Behaviour { Reply, Chunks, Hold };

    DaytimeServer(Behaviour behaviour, std::vector<std::string> chunks)
        : behaviour_(behaviour),
          chunks_(std::move(chunks)),
          acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        Accept();
    }
    static DaytimeServer Replying(std::string reply) {
        return {Behaviour::Reply, {std::move(reply)}};
    }

    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    int accepted() const { return accepted_; }
    int closed() const { return closed_; }

    void Poll() {
        io_.poll();
        if (io_.stopped()) io_.restart();
        if (behaviour_ != Behaviour::Chunks) return;
        for (Connection& c : connections_) {
            if (!c.socket->is_open()) continue;
            if (c.next < chunks_.size()) Send(c, chunks_[c.next++]);
            if (c.next == chunks_.size()) Close(c);
        }
    }

    // Hold: closes the connections that were kept open.
    void Release() {
        for (Connection& c : connections_) Close(c);
    }

    static uint16_t Refused() {
        asio::io_context io;
        asio::ip::tcp::acceptor a(io,
                                  asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        const uint16_t port = a.local_endpoint().port();
        a.close();
        return port;
    }

private:
    struct Connection {
        std::shared_ptr<asio::ip::tcp::socket> socket;
        size_t next = 0;
    };

    void Accept() {
        auto socket = std::make_shared<asio::ip::tcp::socket>(io_);
        acceptor_.async_accept(*socket, [this, socket](const asio::error_code& ec) {
            if (ec) return;
            ++accepted_;
            Connection c{socket};
            if (behaviour_ != Behaviour::Chunks) {
                for (const std::string& chunk : chunks_) Send(c, chunk);
                if (behaviour_ == Behaviour::Reply) Close(c);
            }
            connections_.push_back(c);
            Accept();
        });
    }

    static void Send(Connection& c, const std::string& bytes) {
        asio::error_code ec;  // a client that already hung up is not the server's problem
        asio::write(*c.socket, asio::buffer(bytes), ec);
    }

    void Close(Connection& c) {
        if (!c.socket->is_open()) return;
        asio::error_code ec;
        c.socket->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        c.socket->close(ec);
        ++closed_;
    }

    Behaviour behaviour_;
    std::vector<std::string> chunks_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::vector<Connection> connections_;
    int accepted_ = 0;
    int closed_ = 0;
};

}  // namespace shopvale::test
