// The display's connection through a broker's WebSocket listener instead of the program
// (/viewer?broker=wss://host:port&room=salle-a[&prefix=chronel/v1]): the room's retained state once
// (and again after a missed change), then its numbered changes, handed on as the program's own
// socket hands its messages. Nothing goes back to the room: the broker carries the room to the
// page, never the page to the room. It touches no DOM.
import { createMqttSubscriber } from "./mqtt_subscriber.mjs";

export const DEFAULT_PREFIX = "chronel/v1";
const ROOM = /^[a-z0-9](?:[a-z0-9-]{0,62}[a-z0-9])?$/;

// The broker, the room and the prefix of the page's address; null without a usable broker and room.
export function brokerAddress(search) {
  const query = new URLSearchParams(search);
  const broker = query.get("broker");
  const room = query.get("room");
  if (broker === null || !/^wss?:\/\//.test(broker) || room === null || !ROOM.test(room)) {
    return null;
  }
  const base = (query.get("prefix") || DEFAULT_PREFIX) + "/rooms/" + room + "/";
  return { broker, room, state: base + "state", changes: base + "changes" };
}

// The same callbacks as createConnection's: on.open(), on.message(event), on.close(), on.status().
export function createBrokerConnection(address, on, WebSocketType) {
  let subscriber = null;
  let linked = false;
  let lostAt = performance.now();
  // Whether the page waits for the whole state: changes before it are of no use.
  let wantsState = true;

  function message(topic, text) {
    if (topic === address.state) {
      if (!wantsState) {
        return;
      }
      wantsState = false;
      // Retained again with every change: once held, the changes are enough.
      subscriber.unsubscribe(address.state);
    } else if (topic !== address.changes || wantsState) {
      return;
    }
    on.message({ data: text });
  }

  function askState() {
    wantsState = true;
    subscriber.subscribe(address.state);
  }

  return {
    connect() {
      if (subscriber !== null) {
        return;
      }
      subscriber = createMqttSubscriber(address.broker, {
        message,
        status(text, connected) {
          if (connected && !linked) {
            linked = true;
            on.status(text, true);
            on.open();
            // A new session has no subscription: the state again, with the changes after it.
            askState();
          } else if (!connected) {
            if (linked) {
              linked = false;
              lostAt = performance.now();
              on.close();
            }
            on.status(text, false);
          }
        },
      }, WebSocketType);
      subscriber.subscribe(address.changes);
    },
    leave() {
      subscriber?.close();
      subscriber = null;
      linked = false;
    },
    // The page asks for the whole view again after a gap; nothing else goes to the room.
    send(type) {
      if (type === "resync" && subscriber !== null && linked) {
        askState();
        return true;
      }
      return false;
    },
    // How long the page has been without its broker: 0 while linked.
    silentMs() {
      return linked ? 0 : performance.now() - lostAt;
    },
  };
}
