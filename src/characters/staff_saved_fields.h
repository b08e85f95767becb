// The bot managers that keep their population with the player's progress (workers, guards,
// thieves) mark the shared BotManager fields they save after the shared table is built, so the
// shared table stays the same for every manager and the shoppers' manager saves nothing.
#pragma once

#include <initializer_list>
#include <string_view>
#include <typeinfo>

#include "platform/reflect.h"

namespace shopvale {

// Marks the already declared fields named in `names` as saved (in their declaration order).
template <class T>
void MarkSavedFields(sv::FieldTable<T>& t, std::initializer_list<std::string_view> names) {
    for (sv::FieldInfo& field : *t.out)
        for (std::string_view name : names)
            if (field.name == name) sv::MarkFieldSaved(std::string(typeid(T).name()), field);
}

}  // namespace shopvale
