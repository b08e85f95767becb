// SerializableDateTime: a date kept in saved data as its tick count (100 ns units since the year
// 1). The date is rebuilt from the ticks on first use after loading and cached.
#pragma once

#include <cstdint>

#include "core/date_time.h"
#include "platform/reflect.h"

namespace shopvale {

class SerializableDateTime {
public:
    static void Reflect(sv::FieldTable<SerializableDateTime>& t) {
        t.Field("m_ticks", &SerializableDateTime::m_ticks);
    }

    SerializableDateTime() = default;
    explicit SerializableDateTime(DateTime dateTime)
        : m_ticks(DateTimes::ToTicks(dateTime)),
          initialized(true),
          m_dateTime(DateTimes::FromTicks(m_ticks)) {}

    // The date; after loading, rebuilt from the ticks on the first call.
    DateTime GetDateTime() {
        // A load may write the ticks into an object that already cached a date.
        if (!initialized || DateTimes::ToTicks(m_dateTime) != m_ticks) {
            m_dateTime = DateTimes::FromTicks(m_ticks);
            initialized = true;
        }
        return m_dateTime;
    }
    int64_t TickCount() const { return m_ticks; }

    // -1, 0 or 1 by tick count; 1 when `other` is missing.
    int CompareTo(const SerializableDateTime* other) const {
        if (!other) return 1;
        return m_ticks < other->m_ticks ? -1 : (m_ticks > other->m_ticks ? 1 : 0);
    }

private:
    int64_t m_ticks = 0;
    bool initialized = false;
    DateTime m_dateTime = DateTimes::kMinValue;
};

}  // namespace shopvale
