// OpenGL for both targets: desktop OpenGL 3.3 core through GLEW, or OpenGL ES 3.0 (WebGL 2 in
// the browser). The renderer and the window use the calls the two have in common; where they
// differ the code asks IsGlEs() at run time, so one renderer serves both.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif

namespace sv {

// True when the current context is OpenGL ES (WebGL 2 reports itself as OpenGL ES 3.0).
bool IsGlEs();

// The lines every shader starts with for the current context: the GLSL version, and for
// OpenGL ES the precisions its fragment shaders have no default for.
const char* ShaderPreamble();

}  // namespace sv
