#include "RivokSceneGL/HeadlessContext.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <cstdlib>
#include <cstring>

namespace rivok::scene {

struct HeadlessContext::Handles {
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  Display* x = nullptr;
  GLXContext glx = nullptr;
  GLXPbuffer pbuffer = 0;
};

namespace {

std::string openEgl(EGLDisplay& display, EGLContext& context) {
  if (!epoxy_has_egl()) return "no EGL library";
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (clientExtensions == nullptr ||
      std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr) {
    return "EGL has no surfaceless platform";
  }
  display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return "no surfaceless EGL display";
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    display = EGL_NO_DISPLAY;
    return "eglInitialize failed";
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool noConfig =
      displayExtensions != nullptr && std::strstr(displayExtensions, "EGL_KHR_no_config_context") != nullptr;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    if (!noConfig) return "no EGL config for OpenGL";
    config = nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) return "EGL cannot bind OpenGL";
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return "no OpenGL 3.3 core context through EGL";
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    return "the EGL context cannot be made current without a surface";
  }
  return {};
}

std::string openGlx(Display*& x, GLXContext& context, GLXPbuffer& pbuffer) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == 0) return "no $DISPLAY for GLX";
  x = XOpenDisplay(name);
  if (x == nullptr) return "cannot open the X display";
  if (!epoxy_has_glx(x)) return "no GLX on the X display";
  if (!epoxy_has_glx_extension(x, DefaultScreen(x), "GLX_ARB_create_context_profile")) {
    return "GLX cannot make core contexts";
  }
  const int fbAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(x, DefaultScreen(x), fbAttributes, &count);
  if (configs == nullptr || count < 1) return "no GLX frame buffer config";
  const GLXFBConfig config = configs[0];
  XFree(configs);
  const int contextAttributes[] = {
      GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
      GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  context = glXCreateContextAttribsARB(x, config, nullptr, True, contextAttributes);
  if (context == nullptr) return "no OpenGL 3.3 core context through GLX";
  const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
  pbuffer = glXCreatePbuffer(x, config, pbufferAttributes);
  if (!glXMakeContextCurrent(x, pbuffer, pbuffer, context)) return "the GLX context cannot be made current";
  return {};
}

}  // namespace

HeadlessContext::Opened HeadlessContext::open() {
  Opened out;
  std::unique_ptr<HeadlessContext> made(new HeadlessContext());
  made->handles_ = std::make_unique<Handles>();
  Handles& h = *made->handles_;
  const std::string eglFailure = openEgl(h.eglDisplay, h.eglContext);
  if (eglFailure.empty()) {
    made->platform_ = "egl-surfaceless";
    out.context = std::move(made);
    return out;
  }
  if (h.eglContext != EGL_NO_CONTEXT) eglDestroyContext(h.eglDisplay, h.eglContext);
  if (h.eglDisplay != EGL_NO_DISPLAY) eglTerminate(h.eglDisplay);
  h.eglContext = EGL_NO_CONTEXT;
  h.eglDisplay = EGL_NO_DISPLAY;
  const std::string glxFailure = openGlx(h.x, h.glx, h.pbuffer);
  if (glxFailure.empty()) {
    made->platform_ = "glx";
    out.context = std::move(made);
    return out;
  }
  out.failure = eglFailure + "; " + glxFailure;
  return out;  // `made` closes what GLX opened
}

HeadlessContext::~HeadlessContext() {
  if (!handles_) return;
  Handles& h = *handles_;
  if (h.eglContext != EGL_NO_CONTEXT) {
    eglMakeCurrent(h.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(h.eglDisplay, h.eglContext);
  }
  if (h.eglDisplay != EGL_NO_DISPLAY) eglTerminate(h.eglDisplay);
  if (h.x != nullptr) {
    if (h.glx != nullptr) {
      glXMakeContextCurrent(h.x, None, None, nullptr);
      glXDestroyContext(h.x, h.glx);
    }
    if (h.pbuffer != 0) glXDestroyPbuffer(h.x, h.pbuffer);
    XCloseDisplay(h.x);
  }
}

bool HeadlessContext::makeCurrent() {
  Handles& h = *handles_;
  if (h.eglContext != EGL_NO_CONTEXT) {
    return eglMakeCurrent(h.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, h.eglContext) == EGL_TRUE;
  }
  return h.glx != nullptr && glXMakeContextCurrent(h.x, h.pbuffer, h.pbuffer, h.glx);
}

void HeadlessContext::release() {
  Handles& h = *handles_;
  if (h.eglContext != EGL_NO_CONTEXT) {
    eglMakeCurrent(h.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  } else if (h.glx != nullptr) {
    glXMakeContextCurrent(h.x, None, None, nullptr);
  }
}

}  // namespace rivok::scene
