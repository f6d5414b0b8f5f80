#pragma once

// Points every class of a factory that JUCE makes with `from` at `to` instead, and says how many
// classes `to` makes afterwards (a host asks for the factory more than once: the second time finds
// them changed). The VST3 client's entry point uses it on JUCE's factory to make the guarded
// component; 0 means this JUCE no longer makes its component that way, and the state guard would
// guard nothing.
template <typename Classes, typename CreateMember, typename Create>
int replaceCreation (Classes& classes, CreateMember createMember, Create from, Create to)
{
    int madeByTo = 0;
    for (auto& entry : classes)
    {
        auto& create = (*entry).*createMember;
        if (create == from)
            create = to;
        madeByTo += create == to ? 1 : 0;
    }
    return madeByTo;
}
