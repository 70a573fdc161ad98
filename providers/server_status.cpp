/*
 * Stores the running flag and emits runningChanged only when the value really changes.
 */
#include "providers/server_status.h"

namespace chronel::providers {

void ServerStatus::setRunning(bool running) {
    if (_running == running) {
        return;
    }
    _running = running;
    emit runningChanged(running);
}

} // namespace chronel::providers
