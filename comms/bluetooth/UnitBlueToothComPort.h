#pragma once
// Data over a stack's virtual COM port (the stacks that hand a connection
// over as a serial port rather than a socket).
#include <cstdint>

class TComPort;

namespace BlueToothComPort {

// One byte within timeoutMs, looking every pollMs; raises the stack's read
// time-out otherwise.
std::uint8_t ReadByte(TComPort &port, int timeoutMs, int pollMs);
// In blocks the port takes at once (at most 65 535 bytes each).
void Write(TComPort &port, const void *buffer, int count);

} // namespace BlueToothComPort
