// The dedicated server as its own program, for tests that run it as a separate process.
#include <string>
#include <vector>

#include "game/net/dedicated_server.h"

int main(int argc, char** argv) {
  return rh::game::RunServerMain(std::vector<std::string>(argv + 1, argv + argc));
}
