// A small JSON reader for the plug-in's descriptor text: enough of the grammar for objects,
// arrays, strings, numbers and the three words. Not a general-purpose library.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace render {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // A member of an object, or a null value when it is missing or this is no object.
    const JsonValue& operator[](const std::string& key) const;
};

// Throws std::runtime_error on malformed text.
JsonValue parseJson(const std::string& text);

}  // namespace render
