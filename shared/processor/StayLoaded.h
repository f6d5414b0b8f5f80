#pragma once

// Process-wide state made by this binary (Xlib's error handlers pointing into it, JUCE's GUI
// singletons such as its typeface cache) must outlive a host's unloading of it: once any is made,
// the binary stays mapped for the life of the process, however often the host unloads and loads
// it again. Any thread; the first call pins, later ones cost nothing.
void stayLoaded() noexcept;
