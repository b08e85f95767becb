// The system's GL driver keeps a few small allocations for the life of the process and is
// unloaded when the window closes; once unloaded, the leak checker of the sanitizer build can no
// longer tell that those blocks are the driver's and reports them against an unknown module.
// Keeping the driver loaded lets the suppression list in lsan.supp name it.
#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepGlDriverLoaded {
    KeepGlDriverLoaded() {
        for (const char* library : {"libGLX_mesa.so.0", "libglapi.so.0", "libGL.so.1", "libGLX.so.0",
                                    "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                    "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
            dlopen(library, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    }
};

const KeepGlDriverLoaded keepGlDriverLoaded;

}  // namespace
