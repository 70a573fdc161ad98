// The overview page: every room publishing under a prefix on a broker's WebSocket listener
// (?broker=wss://host:port/&prefix=chronel/v1), redrawn four times a second so the countdowns run
// between messages.
import { createMqttSubscriber } from "./mqtt_subscriber.mjs";
import { RoomBoard } from "./overview_rooms.mjs";
import { createOverviewRender } from "./overview_render.mjs";

export const DEFAULT_PREFIX = "chronel/v1";
const REDRAW_MS = 250;

// The broker and the prefix of the page's address; broker null when none is given.
export function overviewAddress(search) {
  const query = new URLSearchParams(search);
  const broker = query.get("broker");
  return { broker: broker !== null && /^wss?:\/\//.test(broker) ? broker : null,
    prefix: query.get("prefix") || DEFAULT_PREFIX };
}

export function runOverview(window) {
  const render = createOverviewRender(window.document);
  const { broker, prefix } = overviewAddress(window.location.search);
  if (broker === null) {
    render.status("Adresse du broker manquante : ?broker=wss://hôte:port", false);
    return;
  }
  const board = new RoomBoard(prefix);
  const redraw = () => render.rows(board.rows(Date.now()));
  const subscriber = createMqttSubscriber(broker, {
    message(topic, text) {
      if (board.take(topic, text, Date.now())) {
        redraw();
      }
    },
    status: (text, connected) => render.status(text, connected),
  });
  subscriber.subscribe(prefix + "/rooms/+/state");
  subscriber.subscribe(prefix + "/rooms/+/presence");
  window.setInterval(redraw, REDRAW_MS);
  window.addEventListener("pagehide", () => subscriber.close());
}
