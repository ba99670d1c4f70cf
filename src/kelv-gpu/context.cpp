// GL 4.5 core contexts: EGL surfaceless (Mesa) for headless runs, SDL2 for windows.

#include <SDL.h>
#include <epoxy/egl.h>

#include "kelv-gpu/internal.hpp"

namespace gpu::detail {

namespace {

// A context with no drawing surface: whatever it renders goes to framebuffer objects, and it does
// not override swap, the swap interval or the drawable size.
class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay d, EGLContext c) : display_(d), context_(c) {}
  ~EglContext() override {
    // EGL only marks a context for deletion while it is current, so it is released first to let
    // the destroy take effect.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display stays initialised: EGL displays are shared per process and
    // terminating it would pull the rug from other contexts.
  }
  void make_current() override {
    // Skips the switch when the context is already current on this thread, as switching can force
    // a flush.
    if (eglGetCurrentContext() != context_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

// Owns the GL context but not the window, which is never destroyed here and has to outlive this
// object because switching and swapping use it.
class SdlContext final : public GlContext {
 public:
  SdlContext(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) {}
  ~SdlContext() override { SDL_GL_DeleteContext(context_); }
  void make_current() override {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
  }
  void swap() override { SDL_GL_SwapWindow(window_); }
  // SDL applies the interval to the current context, so this one must be current when the method
  // is called.
  void set_swap_interval(PresentMode m) override {
    switch (m) {
      case PresentMode::Fifo:
        SDL_GL_SetSwapInterval(1);
        break;
      case PresentMode::FifoRelaxed:
        // An interval of -1 asks for adaptive sync, where a late frame is shown at once. Drivers
        // without it return an error, and plain vertical sync is used instead.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        break;
      case PresentMode::Immediate:
      case PresentMode::Mailbox:
        SDL_GL_SetSwapInterval(0);
        break;
    }
  }
  // Measured in pixels, which can exceed the window's size in screen units on high-density
  // displays. The depth is fixed at 1.
  Extent3D drawable_size() override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {uint32_t(w), uint32_t(h), 1};
  }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

}  // namespace

kelv_data::Result<std::shared_ptr<GlContext>> create_headless_context() {
  // Asked without a display, because the platform has to be known before a display can be
  // requested from it.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    return std::unexpected("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
  }
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  // Initialising a display that is already initialised is harmless in EGL, so several headless
  // contexts can be created in one process.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    return std::unexpected(fmt::format("EGL initialise failed ({:#x})", eglGetError()));
  }
  // EGL starts each thread on OpenGL ES; without this call the context below would not be a
  // desktop GL one.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    return std::unexpected(fmt::format("EGL has no OpenGL ({:#x})", eglGetError()));
  }
  // clang-format off
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                            EGL_CONTEXT_MINOR_VERSION, 5,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            // clang-format on
                            EGL_NONE};
  // No config is chosen, since the context is never paired with an EGL surface.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) {
    return std::unexpected(
        fmt::format("no OpenGL 4.5 core context through EGL ({:#x})", eglGetError()));
  }
  auto ctx = std::make_shared<EglContext>(display, context);
  ctx->make_current();
  return ctx;
}

kelv_data::Result<std::shared_ptr<GlContext>> create_window_context(SDL_Window* window) {
  if (window == nullptr) return std::unexpected("no window");
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
    return std::unexpected("the window was not created for OpenGL");
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    return std::unexpected(fmt::format("no OpenGL 4.5 core context: {}", SDL_GetError()));
  }
  int major = 0, minor = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  // From here the wrapper owns the context, so the version failure below deletes it on return.
  auto ctx = std::make_shared<SdlContext>(window, context);
  ctx->make_current();
  // The version can only be read with the context current, hence the call before it. epoxy gives
  // ten times the major plus the minor: 4.3 reads as 43, is refused, and is split back into 4 and
  // 3 for the message.
  if (epoxy_gl_version() < 45) {
    return std::unexpected(fmt::format("OpenGL {}.{} is too old (4.5 needed)",
                                       epoxy_gl_version() / 10, epoxy_gl_version() % 10));
  }
  return ctx;
}

}  // namespace gpu::detail

namespace gpu {

// SDL reads these settings when it creates the window and the context, so setting them afterwards
// does not change an existing window.
void prepare_window_attributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The window only receives finished frames by blit: no depth or stencil.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

uint32_t surface_window_flags() {
  return SDL_WINDOW_OPENGL;
}

}  // namespace gpu
