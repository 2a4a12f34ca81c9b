// variables.cpp - see variables.h.
#include "variables.h"

#include <cmath>
#include <cstring>

#include "helpers.h"

namespace host {

void VariableStore::set_f64(std::uint32_t token, double v) {
    if (auto pin = pins_.find(token); pin != pins_.end()) v = pin->second;
    Value& value = values_[token];
    value = Value{Form::kFloat64, {}};
    std::memcpy(value.bytes, &v, sizeof v);
}

void VariableStore::set_i32(std::uint32_t token, std::int32_t v) {
    if (auto pin = pins_.find(token); pin != pins_.end()) v = frame::truncate_i32(pin->second);
    Value& value = values_[token];
    value = Value{Form::kInt32, {}};
    std::memcpy(value.bytes, &v, sizeof v);
}

void VariableStore::set_u16(std::uint32_t token, std::uint16_t v) {
    if (auto pin = pins_.find(token); pin != pins_.end()) {
        double p = std::trunc(pin->second);
        v = !(p > 0) ? 0 : p >= 65535 ? 65535 : static_cast<std::uint16_t>(p);
    }
    Value& value = values_[token];
    value = Value{Form::kUint16, {}};
    std::memcpy(value.bytes, &v, sizeof v);
}

void VariableStore::pin(std::uint32_t token, double v) {
    pins_[token] = v;
    switch (get(token).form) {
    case Form::kInt32:
        set_i32(token, 0);
        break;
    case Form::kUint16:
        set_u16(token, 0);
        break;
    case Form::kFloat64:
        set_f64(token, 0);
        break;
    }
}

Value VariableStore::get(std::uint32_t token) const {
    auto it = values_.find(token);
    return it == values_.end() ? Value{} : it->second;
}

double VariableStore::number(std::uint32_t token) const {
    Value v = get(token);
    switch (v.form) {
    case Form::kInt32: {
        std::int32_t i;
        std::memcpy(&i, v.bytes, sizeof i);
        return i;
    }
    case Form::kUint16: {
        std::uint16_t u;
        std::memcpy(&u, v.bytes, sizeof u);
        return u;
    }
    case Form::kFloat64:
        break;
    }
    double d;
    std::memcpy(&d, v.bytes, sizeof d);
    return d;
}

void VariableStore::refresh(frame::SourceVariable& variable) const {
    if (variable.token == 0) return;
    std::memcpy(variable.previous, variable.value, sizeof variable.value);
    Value v = get(variable.token);
    std::memcpy(variable.value, v.bytes, sizeof v.bytes);
}

}  // namespace host
