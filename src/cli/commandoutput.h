#pragma once

#include <functional>
#include <string_view>

// What a window-less command writes goes to a sink, a piece at a time.
using TOutputSink = std::function<void(std::string_view bytes)>;
