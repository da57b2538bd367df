// The broadcast addresses a LAN search sends to, and the device's address list.
#include <gtest/gtest.h>

#include "game/net/play/discovery.h"

namespace rh::game::Multiplayer {
namespace {

// Checks which broadcast addresses a LAN search derives from a local address and its mask, and
// which local addresses it starts from. A list set in the static lanAddresses takes the place of
// the device's own.
TEST(Discovery, BroadcastAddressesOfEachLocalAddress) {
  struct Case {
    LocalAddress address;
    std::vector<std::string> broadcasts;
  } cases[] = {
      {{"192.168.1.23", "255.255.255.0"}, {"192.168.1.255"}},
      {{"192.168.1.23", std::nullopt}, {"192.168.1.255"}},
      {{"10.0.5.6", "255.255.0.0"}, {"10.0.5.255", "10.0.255.255"}},
      {{"172.16.40.9", "255.255.255.128"}, {"172.16.40.255", "172.16.40.127"}},
      {{"10.1.2.3", "255.255.255.255"}, {"10.1.2.255"}},
      {{"127.0.0.1", "255.0.0.0"}, {"127.0.0.255"}},
      {{"not an address", "255.255.255.0"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Discovery::BroadcastAddresses(c.address), c.broadcasts) << c.address.address;
}

TEST(Discovery, AGivenListReplacesTheDevicesAndTheLoopbackFollows) {
  Discovery::lanAddresses = std::vector<std::string>{"192.168.1.23", "10.0.0.7"};
  std::vector<std::string> got;
  for (const LocalAddress& a : Discovery::DeviceAddresses()) got.push_back(a.address);
  EXPECT_EQ(got, (std::vector<std::string>{"192.168.1.23", "10.0.0.7", "127.0.0.1"}));
  // An empty list still counts as given, so only the loopback remains; reset() brings back the
  // device's own addresses.
  Discovery::lanAddresses = std::vector<std::string>{};
  ASSERT_EQ(Discovery::DeviceAddresses().size(), 1u);
  EXPECT_EQ(Discovery::DeviceAddresses()[0].address, "127.0.0.1");
  Discovery::lanAddresses.reset();
  // The device's own list ends with the loopback too.
  EXPECT_EQ(Discovery::DeviceAddresses().back().address, "127.0.0.1");
}

}  // namespace
}  // namespace rh::game::Multiplayer
