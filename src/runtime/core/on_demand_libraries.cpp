// SDL2 (window, input devices) and OpenAL (sound) are loaded when first called, not when the
// program starts: a headless run never opens a window or a sound device, and the two libraries
// bring some fifty others with them (X11, Wayland, PulseAudio, codecs...), milliseconds of
// loading for every run of a scenario or a test. Each function the game calls is defined here
// and forwards to the library's own, looked up once. Without the library a call answers as the
// library does when it cannot work: an error code, no window, no device, no events.
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// One shared library and the outcome of its single load attempt. Find fills handle or error inside
// call_once and nothing writes them afterwards. The handle is never closed, which keeps the
// function pointers taken from it valid until the program ends.
struct Library {
  const char* file;
  std::once_flag opened;
  void* handle = nullptr;
  // Stays empty when the load succeeds; SDL_GetError uses that to tell a missing library from a
  // missing function.
  std::string error;
};

Library gSdl{"libSDL2-2.0.so.0", {}, nullptr, {}};
Library gOpenAl{"libopenal.so.1", {}, nullptr, {}};

// Returns the address of `name`, loading the library on the first call; null when the load or the
// lookup fails. dlsym on this handle searches the library and its dependencies, not the program,
// so it yields the library's own SDL_Init rather than the forwarder of the same name defined
// below.
void* Find(Library& lib, const char* name) {
  // A failed load also counts as done, so later calls skip dlopen and the library is not tried
  // again in this run. Threads that arrive during the load wait for it to finish.
  std::call_once(lib.opened, [&lib] {
    // RTLD_NOW resolves the library's symbols here, so an unresolvable one fails this call instead
    // of a later one in mid-game. RTLD_LOCAL keeps its names from being used to resolve libraries
    // loaded afterwards.
    lib.handle = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
      // dlerror clears its state as it reports, so it is called once and the text is copied before
      // another dl call can replace it.
      const char* why = dlerror();
      lib.error = std::string("cannot load ") + lib.file + (why ? std::string(": ") + why : std::string());
    }
  });
  return lib.handle ? dlsym(lib.handle, name) : nullptr;
}

}  // namespace

// ret name(params): forwards `args` to the library's `name`, or answers `missing` without it.
#define RH_ON_DEMAND(lib, missing, ret, name, params, args)                      \
  extern "C" ret name params {                                                  \
    using Fn = ret(*) params;                                                   \
    static const Fn fn = reinterpret_cast<Fn>(Find(lib, #name));               \
    if (!fn) return missing;                                                    \
    return fn args;                                                             \
  }
// `params` and `args` come in their own parentheses so that their commas do not split the macro's
// arguments. The SDL_PollEvent line, for example, becomes a function that returns fn(event), or 0
// when fn is null.
#define RH_SDL(missing, ret, name, params, args) RH_ON_DEMAND(gSdl, missing, ret, name, params, args)
#define RH_AL(missing, ret, name, params, args) RH_ON_DEMAND(gOpenAl, missing, ret, name, params, args)

// Written out instead of using RH_SDL because its fallback is the recorded load error, which a
// caller can read after, say, SDL_Init has answered -1. The returned pointer stays valid, since
// gSdl.error does not change after the load attempt.
extern "C" const char* SDL_GetError(void) {
  using Fn = const char* (*)(void);
  static const Fn fn = reinterpret_cast<Fn>(Find(gSdl, "SDL_GetError"));
  if (!fn) return gSdl.error.empty() ? "SDL_GetError missing" : gSdl.error.c_str();
  return fn();
}

// The first argument is the answer without the library; void functions leave it empty, which makes
// the fallback a bare return. Such a call then writes nothing through its pointers:
// SDL_GetWindowSize leaves w and h, and alGenBuffers its buffers, as the caller set them.
RH_SDL(-1, int, SDL_Init, (Uint32 flags), (flags))
RH_SDL(-1, int, SDL_InitSubSystem, (Uint32 flags), (flags))
RH_SDL(, void, SDL_Quit, (void), ())
RH_SDL(nullptr, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
       (title, x, y, w, h, flags))
RH_SDL(, void, SDL_DestroyWindow, (SDL_Window * window), (window))
RH_SDL(, void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
RH_SDL(nullptr, SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id))
RH_SDL(nullptr, SDL_Window*, SDL_GetMouseFocus, (void), ())
RH_SDL(0, int, SDL_PollEvent, (SDL_Event * event), (event))
RH_SDL(-1, int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
RH_SDL(nullptr, SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
RH_SDL(, void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
RH_SDL(nullptr, SDL_GLContext, SDL_GL_GetCurrentContext, (void), ())
RH_SDL(-1, int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
RH_SDL(-1, int, SDL_GL_SetSwapInterval, (int interval), (interval))
RH_SDL(, void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
RH_SDL(, void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
RH_SDL(0, int, SDL_NumJoysticks, (void), ())
RH_SDL(SDL_FALSE, SDL_bool, SDL_IsGameController, (int index), (index))
RH_SDL(nullptr, SDL_GameController*, SDL_GameControllerOpen, (int index), (index))
RH_SDL(, void, SDL_GameControllerClose, (SDL_GameController * pad), (pad))
RH_SDL(0, Sint16, SDL_GameControllerGetAxis, (SDL_GameController * pad, SDL_GameControllerAxis axis),
       (pad, axis))
RH_SDL(nullptr, SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * pad), (pad))
RH_SDL(-1, SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))
RH_SDL(0, int, SDL_NumSensors, (void), ())
RH_SDL(SDL_SENSOR_INVALID, SDL_SensorType, SDL_SensorGetDeviceType, (int index), (index))
RH_SDL(nullptr, SDL_Sensor*, SDL_SensorOpen, (int index), (index))
RH_SDL(-1, SDL_SensorID, SDL_SensorGetInstanceID, (SDL_Sensor * sensor), (sensor))

RH_AL(nullptr, ALCdevice*, alcOpenDevice, (const ALCchar* name), (name))
RH_AL(ALC_FALSE, ALCboolean, alcCloseDevice, (ALCdevice * device), (device))
RH_AL(nullptr, ALCcontext*, alcCreateContext, (ALCdevice * device, const ALCint* attrs), (device, attrs))
RH_AL(, void, alcDestroyContext, (ALCcontext * context), (context))
RH_AL(ALC_FALSE, ALCboolean, alcMakeContextCurrent, (ALCcontext * context), (context))
RH_AL(, void, alDistanceModel, (ALenum model), (model))
RH_AL(, void, alListenerf, (ALenum param, ALfloat value), (param, value))
RH_AL(, void, alListenerfv, (ALenum param, const ALfloat* values), (param, values))
RH_AL(, void, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers))
RH_AL(, void, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers))
RH_AL(, void, alBufferData, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq),
      (buffer, format, data, size, freq))
RH_AL(, void, alGenSources, (ALsizei n, ALuint* sources), (n, sources))
RH_AL(, void, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources))
RH_AL(, void, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
RH_AL(, void, alSource3f, (ALuint source, ALenum param, ALfloat a, ALfloat b, ALfloat c),
      (source, param, a, b, c))
RH_AL(, void, alSourcefv, (ALuint source, ALenum param, const ALfloat* values), (source, param, values))
RH_AL(, void, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
RH_AL(, void, alGetSourcei, (ALuint source, ALenum param, ALint* value), (source, param, value))
RH_AL(, void, alSourcePlay, (ALuint source), (source))
RH_AL(, void, alSourcePause, (ALuint source), (source))
RH_AL(, void, alSourceStop, (ALuint source), (source))
