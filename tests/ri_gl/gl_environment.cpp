// Before any test: can an OpenGL 3.3 context be made here at all? Without one every
// test is skipped with the reason, rather than failing on a machine without GL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class OpenGLAvailable : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // the same rasteriser everywhere
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* window =
            SDL_CreateWindow("probe", 0, 0, 8, 8, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window == nullptr) GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
        SDL_GLContext context = SDL_GL_CreateContext(window);
        const std::string failure = context == nullptr ? SDL_GetError() : "";
        if (context != nullptr) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        if (context == nullptr) GTEST_SKIP() << "no OpenGL 3.3 context: " << failure;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OpenGLAvailable);

}  // namespace
