#include "platform/render/gl.h"

#include <cstring>

namespace sv {

bool IsGlEs() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr && std::strstr(version, "OpenGL ES") != nullptr;
}

const char* ShaderPreamble() {
    if (IsGlEs()) {
        return "#version 300 es\n"
               "precision highp float;\n"
               "precision highp int;\n"
               "precision highp sampler2DShadow;\n";
    }
    return "#version 330 core\n";
}

}  // namespace sv
