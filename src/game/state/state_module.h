#pragma once
// Start-up and test helpers of the game state.
namespace rh::game {

// Registers save_progress and Money with the component registry so scene files can hold them.
void RegisterStateComponents();
// Back to a fresh process: progress state, selected car, live money, key-value store (tests).
void ResetStateForTests();

}  // namespace rh::game
