#pragma once
// The frame loop. One frame, in this order:
//
//   1. a requested scene loads (SceneManager)
//   2. systems' BeginFrame (input reads the devices or the script)
//   3. time advances by the frame (at most 1/3 s of game time; scaled)
//   4. Start of components that became active since the last frame
//   5. 0..n physics steps of 0.02 s of game time, none at time scale 0, at most 16 a frame:
//        each step: systems' StepBegin (the network queue), FixedUpdate of every component,
//        systems' Simulate (the physics, then its trigger and collision callbacks)
//   6. Start of components that became active during the steps
//   7. Update of every component
//   8. routines whose wait is over resume
//   9. LateUpdate of every component
//  10. systems' Render (cameras, with OnPreRender / OnPostRender on their objects)
//  11. the GUI pass: systems' GuiBegin, OnGUI of every component, systems' GuiEnd
//  12. objects marked for destruction go, children and components included
//  13. systems' EndFrame; the frame count goes up
//
// Callbacks of one kind run in creation order of the objects, then in the order components were
// added, and only for started, enabled components of active objects not marked for destruction.
#include <functional>
#include <vector>

namespace rh {

class Component;

// A piece of the engine layer that hooks into the frame (input, physics, renderer, GUI, net).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}
  virtual void StepBegin() {}
  virtual void Simulate(float stepSeconds) {}
  virtual void Render() {}
  virtual void GuiBegin() {}
  virtual void GuiEnd() {}
  virtual void EndFrame() {}
  virtual void SceneUnloading() {}
  virtual void ApplicationQuit() {}
  // Systems run in ascending order.
  virtual int order() const { return 0; }
};

class Engine {
 public:
  static void AddSystem(EngineSystem* system);
  static void RemoveSystem(EngineSystem* system);
  static const std::vector<EngineSystem*>& systems();

  // Runs one frame of `unscaledSeconds` (see the order above).
  static void RunFrame(float unscaledSeconds);
  static constexpr int kMaxStepsPerFrame = 16;

  // Queues Start for a component that just became active and enabled.
  static void QueueStart(Component* c);
  static void ForgetComponent(Component* c);
  // The frame's own lists of what each pass may call (components report in and out).
  static void ComponentAttached(Component* c);
  static void RoutineStarted(Component* c);
  static void ComponentGone(Component* c);
  // Objects became templates: their components leave the callback lists.
  static void TemplatesMade();

  // Ends the application after this frame; the loops check it.
  static void Quit();
  static bool QuitRequested();
  // Application-quit callbacks of every component and system, then the log is flushed.
  static void Shutdown();

  // Back to a blank process: no objects, no templates, no builders, time and systems reset.
  static void ResetForTests();

  // Calls `fn` for each started, enabled component of an active object, in the frame's order.
  static void ForEachLiveComponent(const std::function<void(Component*)>& fn);
};

}  // namespace rh
