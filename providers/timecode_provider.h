#pragma once

#include <QMetaObject>

namespace chronel::providers {

class Container;
class RoomStateNotifier;

// The engine's side of the timecode ingest. Subscribes the engine to the shared ingestor
// (timeCodeIngestorProvider) so that every signal received is stored in the show state, then
// starts Art-Net listening when the application settings ask for it. A failure is logged and
// leaves the engine without timecode. Returns the subscription, which the engine owns and cancels
// on dispose; it is empty when the ingestor could not be reached.
QMetaObject::Connection listenToTimecode(Container &container, RoomStateNotifier &engine);

} // namespace chronel::providers
