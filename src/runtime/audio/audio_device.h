#pragma once
// Audio-internal: whether OpenAL has a device and context.
namespace rh::audio {
bool DeviceOpen();
void SetDeviceOpen(bool open);
}  // namespace rh::audio
