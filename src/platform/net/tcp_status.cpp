#include "platform/net/network.h"

namespace sv {

const char* ToString(TcpStatus status) {
    switch (status) {
        case TcpStatus::Ok:
            return "ok";
        case TcpStatus::ResolveFailed:
            return "host not found";
        case TcpStatus::ConnectFailed:
            return "connection failed";
        case TcpStatus::ReadFailed:
            return "read failed";
        case TcpStatus::TooLarge:
            return "reply too large";
        case TcpStatus::TimedOut:
            return "timed out";
    }
    return "unknown";
}

}  // namespace sv
