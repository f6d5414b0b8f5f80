#include "StayLoaded.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <dlfcn.h>
#endif

void stayLoaded() noexcept
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // A second reference to this very binary, with RTLD_NODELETE: dlclose never unmaps it then.
    static const bool pinned = []
    {
        Dl_info self;
        return dladdr (reinterpret_cast<void*> (&stayLoaded), &self) != 0 && self.dli_fname != nullptr
               && dlopen (self.dli_fname, RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void) pinned;
   #endif
}
