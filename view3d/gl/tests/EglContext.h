#pragma once
// A compatibility-profile OpenGL context without a window (Mesa's surfaceless EGL platform) drawing
// into a framebuffer object of the test's size. One context serves a test program; a test skips
// when the machine gives none (no EGL, no surfaceless platform, no compatibility profile). It lives
// to the end of the process: terminating the display unloads Mesa's driver, whose few blocks the
// leak checker then reports without a name.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace gltest {

class EglContext {
public:
    // The program's context, made current; none when the machine gives none (Why() tells).
    static EglContext* Get()
    {
        static EglContext context;
        if (!context.m_context)
            return nullptr;
        eglMakeCurrent(context.m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, context.m_context);
        return &context;
    }
    static const std::string& Why()
    {
        Get();
        return Reason();
    }

    // A fresh colour (RGBA8) and depth (24 bits) framebuffer of the size, bound for drawing and
    // reading, with the viewport over it; false when it cannot be made.
    bool Target(int width, int height)
    {
        Release();
        m_genFramebuffers(1, &m_framebuffer);
        m_bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        m_genRenderbuffers(2, m_renderbuffers);
        m_bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        m_renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        m_framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        m_bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        m_renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        m_framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
        glViewport(0, 0, width, height);
        return m_checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Its target freed and no context current, so that a window's context can be made current.
    void Leave()
    {
        Release();
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

private:
    EglContext() { Open(); }
    void Open()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return Fail("no eglGetPlatformDisplayEXT");
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr))
            return Fail("no surfaceless EGL display");
        if (!eglBindAPI(EGL_OPENGL_API))
            return Fail("no desktop OpenGL through EGL");
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        eglChooseConfig(m_display, configAttributes, &config, 1, &configs);
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            0,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                            EGL_NONE};
        m_context =
            eglCreateContext(m_display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT) {
            m_context = nullptr;
            return Fail("no compatibility-profile context");
        }
        if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            DropContext();
            return Fail("the context cannot be made current without a surface");
        }
        Load(m_genFramebuffers, "glGenFramebuffers");
        Load(m_deleteFramebuffers, "glDeleteFramebuffers");
        Load(m_bindFramebuffer, "glBindFramebuffer");
        Load(m_genRenderbuffers, "glGenRenderbuffers");
        Load(m_deleteRenderbuffers, "glDeleteRenderbuffers");
        Load(m_bindRenderbuffer, "glBindRenderbuffer");
        Load(m_renderbufferStorage, "glRenderbufferStorage");
        Load(m_framebufferRenderbuffer, "glFramebufferRenderbuffer");
        Load(m_checkFramebufferStatus, "glCheckFramebufferStatus");
        if (!m_genFramebuffers || !m_deleteFramebuffers || !m_bindFramebuffer || !m_genRenderbuffers ||
            !m_deleteRenderbuffers || !m_bindRenderbuffer || !m_renderbufferStorage || !m_framebufferRenderbuffer ||
            !m_checkFramebufferStatus) {
            DropContext();
            return Fail("no framebuffer objects");
        }
    }
    template <class F> static void Load(F& function, const char* name)
    {
        function = reinterpret_cast<F>(eglGetProcAddress(name));
    }
    void Fail(const char* why) { Reason() = why; }
    void DropContext()
    {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        m_context = nullptr;
    }
    static std::string& Reason()
    {
        static std::string reason;
        return reason;
    }
    void Release()
    {
        if (m_framebuffer) {
            m_bindFramebuffer(GL_FRAMEBUFFER, 0);
            m_deleteFramebuffers(1, &m_framebuffer);
            m_deleteRenderbuffers(2, m_renderbuffers);
            m_framebuffer = 0;
        }
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = nullptr;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffers[2] = {0, 0};
    PFNGLGENFRAMEBUFFERSPROC m_genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC m_deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC m_bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC m_genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC m_deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC m_bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC m_renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC m_framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC m_checkFramebufferStatus = nullptr;
};

} // namespace gltest

// The context current with a width x height target, or the test skipped (in a test source).
#define GLTEST_REQUIRE_CONTEXT(width, height) \
    gltest::EglContext* glContext = gltest::EglContext::Get(); \
    if (!glContext) \
        GTEST_SKIP() << "no OpenGL context: " << gltest::EglContext::Why(); \
    ASSERT_TRUE(glContext->Target(width, height))
