// The frame of every request operation: nothing without a current
// connection, linkEnter/linkLeave around the work, and a link failure turned
// into its code.
#pragma once

#include "compcore/link/link_operations.h"

#include <cstdint>

// Runs `work` over the current connection and returns 0 or the failure's
// code; without a connection it sends nothing and returns `unconnected`.
template <typename Work>
int runLinkOperation(Work&& work, std::int32_t unconnected = kLinkOk)
{
    if (!gCurrentConnection) {
        return unconnected;
    }
    linkEnter();
    int code = kLinkOk;
    try {
        work(*gCurrentConnection);
    } catch (const xConnectionErr& error) {
        code = error.code();
    }
    linkLeave();
    return code;
}

// Fails with 4123 when the answer that ended the last wait on (type, subtype)
// carried fewer than `needed` bytes: what the buffer holds beyond them is
// not the board's.
inline void requireReplyLength(const TConnection& connection, int type, int subtype, std::size_t needed)
{
    if (connection.replyLength(type, subtype) < needed) {
        throw xConnectionErr(kLinkBadFrame);
    }
}
