#pragma once

#include "processor/JuceInsides.h"

// Reaching a private member of one of JUCE's wrapper classes without editing JUCE: an explicit
// instantiation may name a private member (access is not checked there), and the friend function
// it defines hands the member pointer out.
//
//   namespace private_member
//   {
//   struct WrapperProcessor { friend constexpr auto member (WrapperProcessor); };
//   template struct PrivateMember<&JuceVSTWrapper::processor, WrapperProcessor>;
//   }
//   wrapper.*member (private_member::WrapperProcessor {})
//
// The tag and the instantiation go into this namespace (an explicit instantiation must be made in
// the template's own), one tag per member.
namespace private_member
{
template <auto pointer, typename Tag>
struct PrivateMember
{
    friend constexpr auto member (Tag) { return pointer; }
};
}
