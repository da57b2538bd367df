#pragma once
// One TCP connection of network play, on the client or the server: reads cut into messages, and
// one write queue so frames sent from several threads never interleave.
//
// Everything that touches the socket runs on the connection's strand. The callbacks run on a
// worker thread, one at a time and in stream order; after Close() none runs any more.
#include <array>
#include <atomic>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/net/packet.h"

namespace rh::game::Multiplayer {

// The bytes of one frame, shared by every connection it goes to.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;
SharedBytes ShareBytes(const Packet& packet);

class TcpStream : public std::enable_shared_from_this<TcpStream> {
 public:
  // TCP receive chunk and socket buffer size.
  static constexpr int dataBufferSize = 4096;
  // A peer that stops reading must not make its queue grow without end: past either bound the
  // queue is dropped and onSendQueueFull says so. A player who reads keeps far below them (game
  // messages are a few per second); a full queue holds at most about 8 MB (the frames are shared
  // between connections, so their bytes count once for each queue).
  static constexpr size_t kMaxQueuedBytes = 1 << 20;
  static constexpr size_t kMaxQueuedFrames = 65536;

  enum class EndReason {
    ClosedByPeer,  // the stream ended (a read of 0 bytes)
    ReadError,     // a read failed; `text` is the error's text
    FrameTooLong,  // the peer announced a frame over kMaxFrameLength; `text` says so
  };
  struct Callbacks {
    std::function<void(std::vector<uint8_t>&& message)> onMessage;
    std::function<void(EndReason reason, const std::string& text)> onEnd;
    // A write failed (not because this side closed the stream).
    std::function<void(const std::string& text)> onSendError;
    // The peer has not taken its frames for so long that the queue passed a bound; the queue is
    // emptied, nothing more is sent, and the owner should close. Once; `text` gives the figures.
    std::function<void(const std::string& text)> onSendQueueFull;
  };

  // `socket` must use a strand of its own as its executor.
  explicit TcpStream(asio::ip::tcp::socket socket);

  // Begins reading. Any thread, once.
  void Start(Callbacks callbacks);
  // Queues one whole frame. Any thread.
  void Send(SharedBytes bytes);
  // Closes the socket; pending writes are dropped. Any thread (on the stream's strand it closes
  // at once, otherwise soon after); later calls do nothing.
  // `abortive`: a peer given up on for not reading gets a reset at once, so that what the
  // kernel still holds for it is dropped too instead of trickling out through its full window.
  void Close(bool abortive = false);
  // Closes at once; only while no worker runs (after the workers were stopped).
  void CloseNow();
  // Fuzzing and tests: handles `bytes` as if a read had brought them, on the strand, and waits.
  // Not from a worker thread.
  void InjectReceived(std::span<const uint8_t> bytes);

  asio::ip::tcp::socket& socket() { return socket_; }

 private:
  void ReadNext();
  // Cuts received bytes into messages; false when the stream has ended.
  bool OnReceived(std::span<const uint8_t> bytes);
  void WriteNext();
  // A bound of the write queue was passed: drop it and tell the owner.
  void Overflow(size_t frames, size_t bytes);
  void End(EndReason reason, const std::string& text);

  asio::ip::tcp::socket socket_;
  Callbacks callbacks_;
  Packet receivedData_;
  std::array<uint8_t, dataBufferSize> receiveBuffer_{};
  std::deque<SharedBytes> writeQueue_;
  // Frames given to Send and not yet written (or dropped), and their bytes. Any thread.
  std::atomic<size_t> queuedFrames_{0};
  std::atomic<size_t> queuedBytes_{0};
  std::atomic<bool> stopped_{false};  // closed, failed or over a bound: Send does nothing
  bool overflowed_ = false;  // strand only: a bound was passed; nothing more is sent
  bool writing_ = false;
  bool closed_ = false;  // strand only
  bool ended_ = false;   // strand only: reading has stopped
};

}  // namespace rh::game::Multiplayer
