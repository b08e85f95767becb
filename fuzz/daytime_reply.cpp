// The reply of a Daytime server: bytes from a machine outside the game. Besides surviving any
// reply, the parser must only accept what it reads: an accepted reply's time is exactly the
// "yy-MM-dd HH:mm:ss" at index 7, and a refused one says why.
#include "services/daytime_reply.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const shopvale::DaytimeParse p = shopvale::ParseDaytimeReply(reply);
    if (!p.time) {
        if (!p.error || !*p.error) fuzz::Fault("a refused reply gives no reason");
        return 0;
    }
    if (reply.size() < shopvale::kDaytimeMinReplyBytes)
        fuzz::Fault("a reply shorter than the minimum was accepted", reply);
    for (char c : reply) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 0x20 && u < 0x7F) || c == '\n' || c == '\r' || c == '\t'))
            fuzz::Fault("a reply with a control or non-ASCII byte was accepted", reply);
    }
    // "yy-MM-dd HH:mm:ss" -> "20yy-MM-ddTHH:mm:ssZ"
    const std::string_view d =
        reply.substr(shopvale::kDaytimeDateOffset, shopvale::kDaytimeDateLength);
    std::string expected = "20";
    expected.append(d.substr(0, 8));
    expected += 'T';
    expected.append(d.substr(9, 8));
    expected += 'Z';
    const std::string got = shopvale::DateTimes::ToIso(*p.time);
    if (got != expected)
        fuzz::Fault("the accepted time is not the one in the reply", got + " != " + expected);
    return 0;
}
