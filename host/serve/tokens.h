// tokens.h - what each variable the gauges read means, in what unit and
// form, and the range its slider on the live page covers. docs/host.md's
// table of variables says the same in words; change both together.
#pragma once

#include <cstdint>
#include <span>

#include "variables.h"

namespace serve {

struct TokenInfo {
    std::uint32_t token;
    host::Form form;
    const char* meaning;
    const char* unit;
    const char* gauges;  // the gauges that read it, space separated
    double low, high;  // the slider's range
};

std::span<const TokenInfo> token_table();
const TokenInfo* find_token(std::uint32_t token);

}  // namespace serve
