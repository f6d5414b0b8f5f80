#pragma once

// A value-parameterised test over both plug-ins:
//   TEST_P (Suite, Name) { ... GetParam() ... }
//   INSTANTIATE_TEST_SUITE_P (BothPlugins, Suite, test_support::bothPlugins(), test_support::pluginName);
#include "Plugins.h"

#include <gtest/gtest.h>

namespace test_support
{
inline auto bothPlugins() { return ::testing::ValuesIn (plugins()); }

// The plug-ins' keys ("varimo"), for the test names.
inline std::string pluginName (const ::testing::TestParamInfo<PluginUnderTest>& info) { return info.param.key; }
}
