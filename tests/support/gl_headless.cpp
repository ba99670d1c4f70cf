/*
 * Opens an OpenGL 4.5 core context through EGL with no window or surface, so drawing has to go to
 * framebuffers or images that the caller makes. `create` goes through display, API binding,
 * context and make-current in that order, and a step that fails ends it with a message. `shared`
 * keeps one such context in a function static. `link`, `renderer` and `has_extension` ask the
 * current context, so they need it current on the calling thread.
 */
#include "support/gl_headless.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace kelv_test {

std::expected<std::unique_ptr<GlHeadless>, std::string> GlHeadless::create() {
  // Without a GPU, Mesa falls back to software; asking for it keeps runs
  // identical on machines that do have one.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  EGLDisplay dpy =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) return std::unexpected("no EGL surfaceless display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) return std::unexpected("eglInitialize failed");
  // eglCreateContext makes a context for the API bound at that moment, and EGL starts out with
  // OpenGL ES, so desktop OpenGL is bound first.
  if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected("eglBindAPI(EGL_OPENGL_API) failed");
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                          4,
                          EGL_CONTEXT_MINOR_VERSION,
                          5,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK,
                          EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                          EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
  if (ctx == EGL_NO_CONTEXT) {
    eglTerminate(dpy);
    return std::unexpected("no OpenGL 4.5 core context");
  }
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    eglDestroyContext(dpy, ctx);
    eglTerminate(dpy);
    return std::unexpected("eglMakeCurrent failed");
  }
  std::unique_ptr<GlHeadless> gl(new GlHeadless());
  gl->display_ = dpy;
  gl->context_ = ctx;
  return gl;
}

namespace {
struct Shared {
  GlHeadless* gl = nullptr;
  std::string error;
};
Shared& shared_state() {
  // Runs once, on the first call of `shared` or `shared_error`, so a failure is kept and not tried
  // again; the context becomes current on the thread of that first call.
  static Shared s = [] {
    Shared r;
    auto c = GlHeadless::create();
    if (c)
      r.gl = c->release();
    else
      r.error = c.error();
    return r;
  }();
  return s;
}
}  // namespace

GlHeadless* GlHeadless::shared() {
  return shared_state().gl;
}
const std::string& GlHeadless::shared_error() {
  return shared_state().error;
}

GlHeadless::~GlHeadless() {
  // A context that is still current is only marked for destruction, so it is unbound first.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

std::string GlHeadless::renderer() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "";
}

bool GlHeadless::has_extension(const std::string& name) const {
  return epoxy_has_gl_extension(name.c_str());
}

std::expected<uint32_t, std::string> GlHeadless::link(const std::vector<Source>& sources) const {
  GLuint prog = glCreateProgram();
  std::vector<GLuint> shaders;
  std::string error;
  for (auto& s : sources) {
    GLuint sh = glCreateShader(s.type);
    const char* text = s.text.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    // A failing shader does not stop the loop, so the message gathers the logs of all sources that
    // fail; linking is then skipped.
    if (!ok) {
      GLint len = 0;
      glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
      std::string log(len > 0 ? len : 0, '\0');
      if (len > 0) glGetShaderInfoLog(sh, len, nullptr, log.data());
      error += "compile: " + log;
    }
    glAttachShader(prog, sh);
    shaders.push_back(sh);
  }
  if (error.empty()) {
    glLinkProgram(prog);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      GLint len = 0;
      glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
      std::string log(len > 0 ? len : 0, '\0');
      if (len > 0) glGetProgramInfoLog(prog, len, nullptr, log.data());
      error = "link: " + log;
    }
  }
  // Deleting an attached shader only flags it: the program keeps working, and the shaders go when
  // the program is deleted.
  for (GLuint sh : shaders) glDeleteShader(sh);
  if (!error.empty()) {
    glDeleteProgram(prog);
    return std::unexpected(error);
  }
  return prog;
}

}  // namespace kelv_test
