#include "game/net/tcp_stream.h"

#include <asio/error.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <future>

#include "game/net/tcp_framing.h"

namespace rh::game::Multiplayer {

SharedBytes ShareBytes(const Packet& packet) {
  return std::make_shared<const std::vector<uint8_t>>(packet.Bytes());
}

TcpStream::TcpStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

void TcpStream::Start(Callbacks callbacks) {
  asio::post(socket_.get_executor(), [self = shared_from_this(), cb = std::move(callbacks)]() mutable {
    self->callbacks_ = std::move(cb);
    if (!self->closed_) self->ReadNext();
  });
}

void TcpStream::ReadNext() {
  socket_.async_read_some(
      asio::buffer(receiveBuffer_),
      [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
        if (self->closed_ || self->ended_) return;
        if (ec == asio::error::eof || (!ec && n == 0)) {
          self->End(EndReason::ClosedByPeer, {});
          return;
        }
        if (ec) {
          self->End(EndReason::ReadError, ec.message());
          return;
        }
        if (!self->OnReceived(std::span<const uint8_t>(self->receiveBuffer_.data(), n))) return;
        self->ReadNext();
      });
}

bool TcpStream::OnReceived(std::span<const uint8_t> bytes) {
  int32_t refused = 0;
  const FrameOutcome outcome = HandleData(
      receivedData_, bytes,
      [&](std::vector<uint8_t>&& message) {
        if (callbacks_.onMessage) callbacks_.onMessage(std::move(message));
      },
      &refused);
  if (outcome == FrameOutcome::TooLong) {
    End(EndReason::FrameTooLong, FrameTooLongText(refused));
    return false;
  }
  return true;
}

void TcpStream::InjectReceived(std::span<const uint8_t> bytes) {
  std::promise<void> done;
  asio::post(socket_.get_executor(), [&] {
    if (!closed_ && !ended_) {
      OnReceived(bytes);
    }
    done.set_value();
  });
  done.get_future().wait();
}

void TcpStream::End(EndReason reason, const std::string& text) {
  // The owner decides what ending means (and usually closes); this side reads no more.
  ended_ = true;
  auto onEnd = callbacks_.onEnd;
  if (onEnd) onEnd(reason, text);
}

void TcpStream::Send(SharedBytes bytes) {
  if (!bytes || bytes->empty() || stopped_.load()) return;
  // Counted before the post: frames waiting for the strand count as queued too, so a peer that
  // does not read cannot pile up work behind a busy strand either.
  const size_t frames = queuedFrames_.fetch_add(1) + 1;
  const size_t total = queuedBytes_.fetch_add(bytes->size()) + bytes->size();
  if (frames > kMaxQueuedFrames || total > kMaxQueuedBytes) {
    if (!stopped_.exchange(true))
      asio::post(socket_.get_executor(), [self = shared_from_this(), frames, total] {
        if (!self->closed_) self->Overflow(frames, total);
      });
    return;
  }
  asio::post(socket_.get_executor(), [self = shared_from_this(), bytes = std::move(bytes)]() mutable {
    if (self->closed_ || self->overflowed_) return;
    self->writeQueue_.push_back(std::move(bytes));
    if (!self->writing_) self->WriteNext();
  });
}

void TcpStream::Overflow(size_t frames, size_t bytes) {
  const std::string text = "the peer does not read: " + std::to_string(frames) + " frames (" +
                           std::to_string(bytes) + " bytes) waiting";
  overflowed_ = true;
  // Give the memory back now (the frame being written stays until the socket closes).
  std::deque<SharedBytes>().swap(writeQueue_);
  if (callbacks_.onSendQueueFull) callbacks_.onSendQueueFull(text);
  else if (callbacks_.onSendError) callbacks_.onSendError(text);
}

void TcpStream::WriteNext() {
  if (writeQueue_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  // The handler keeps the bytes alive while the write may still use them.
  SharedBytes front = writeQueue_.front();
  asio::async_write(socket_, asio::buffer(*front),
                    [self = shared_from_this(), front](const std::error_code& ec, std::size_t) {
                      if (self->closed_ || self->overflowed_) return;
                      if (ec) {
                        for (const SharedBytes& dropped : self->writeQueue_)
                          self->queuedBytes_ -= dropped->size();
                        self->queuedFrames_ -= self->writeQueue_.size();
                        self->writeQueue_.clear();
                        self->writing_ = false;
                        if (self->callbacks_.onSendError) self->callbacks_.onSendError(ec.message());
                        return;
                      }
                      self->queuedBytes_ -= front->size();
                      --self->queuedFrames_;
                      self->writeQueue_.pop_front();
                      self->WriteNext();
                    });
}

void TcpStream::CloseNow() {
  stopped_ = true;
  closed_ = true;
  std::error_code ignored;
  socket_.close(ignored);
  writeQueue_.clear();
}

void TcpStream::Close(bool abortive) {
  stopped_ = true;
  // At once when called on the strand (from this stream's own callbacks): a busy server must not
  // keep a connection it has given up on open behind a long queue of other work.
  asio::dispatch(socket_.get_executor(), [self = shared_from_this(), abortive] {
    if (self->closed_) return;
    self->closed_ = true;
    std::error_code ignored;
    if (abortive) self->socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    else self->socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    self->socket_.close(ignored);
    self->writeQueue_.clear();
  });
}

}  // namespace rh::game::Multiplayer
