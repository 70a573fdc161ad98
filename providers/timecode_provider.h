#pragma once

#include <QMetaObject>

#include <vector>

namespace chronel::providers {

class Container;
class RoomStateNotifier;

// The engine's side of the timecode ingest. Subscribes the engine to the shared ingestor
// (timeCodeIngestorProvider) so that every signal received is stored in the show state, then
// starts Art-Net listening when the application settings ask for it. A lost signal is taken out of
// the show state. A failure is logged and leaves the engine without timecode. Returns the
// subscriptions, which the engine owns and cancels on dispose; none when the ingestor could not be
// reached.
std::vector<QMetaObject::Connection> listenToTimecode(Container &container, RoomStateNotifier &engine);

} // namespace chronel::providers
