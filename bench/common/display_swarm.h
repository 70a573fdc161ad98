#pragma once

#include <QtGlobal>

namespace chronel::bench {

// `count` displays of the server on `port` in this process, on one epoll (see LoopbackClient). It
// says on standard output "ready <ns>" once all have their first state, then, for each state whose
// text carries "bench#<change>#<send time ns>" with change 1 to lastChange, "ack <change> <ns>" when
// the last display got it (times on CLOCK_MONOTONIC). "count" on standard input says how many
// messages arrived in all; "quit", or the input's end, stops it.
int runDisplaySwarm(int count, quint16 port, int lastChange);

} // namespace chronel::bench
