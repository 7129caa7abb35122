// The component after the output stream in the processing chain: told when the stream opens
// and closes, and handed every buffer the device has played before the buffer is refilled.
#pragma once

#include <cstdint>

namespace korvane {

class StreamSink {
public:
    virtual ~StreamSink() = default;
    // User-interface thread, inside OutputStream::Open. May throw std::runtime_error, which
    // fails the Open.
    virtual void streamOpened() = 0;
    // User-interface thread, inside OutputStream::Close, after the last bufferPlayed.
    virtual void streamClosed() = 0;
    // The stream's service thread: 16-bit little-endian samples. Never waits, locks,
    // allocates or does I/O.
    virtual void bufferPlayed(const uint8_t* bytes, uint32_t n) = 0;
};

}  // namespace korvane
