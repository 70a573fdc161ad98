// What the operator's and the backstage pages share of the display page's connection: the lean
// feed on the server's clock, introduced as a page of its own (its id kept for the tab), with the
// exchanges of times that keep the clock, and the last contact for the offline notice. It touches
// no DOM.
import { createConnection } from "./connection.mjs";
import { remainingMs } from "./countdown.mjs";
import { ViewFeed, parseMessage } from "./protocol.mjs";
import { ServerClock } from "./server_clock.mjs";
import { isObject } from "./values.mjs";

const METRICS_INTERVAL_MS = 1000;

// A page's id, kept for its tab under `key`: "<prefix>-<random>".
function tabId(window, key, prefix) {
  const made = () => prefix + "-" + Math.random().toString(36).slice(2, 12);
  try {
    let id = window.sessionStorage.getItem(key);
    if (!id) {
      id = made();
      window.sessionStorage.setItem(key, id);
    }
    return id;
  } catch (error) {
    return made();
  }
}

// on.view(view) at every view of the feed, on.clock() when the clock's estimate moved, on.contact()
// after every message. The page is named "page=<name>" in the operator's list of displays.
export function createPageFeed(window, name, on) {
  const { location, navigator } = window;
  const clock = new ServerClock();
  const feed = new ViewFeed();
  const id = tabId(window, name + "_client_id", name);
  let view = null;
  let metricsTimer = null;
  let lastContact = performance.now();
  const serverNow = () => clock.now(performance.now(), Date.now());

  function onMessage(event) {
    const message = parseMessage(event.data);
    if (message === null) {
      return;
    }
    lastContact = performance.now();
    if (message.type === "state" || message.type === "changes") {
      const taken = feed.take(message);
      if (taken !== null && taken.resync) {
        connection.send("resync", {});
      } else if (taken !== null) {
        if (typeof message.data.utc_now === "number") {
          clock.addSendingTime(message.data.utc_now, performance.now());
        }
        view = taken.view;
        on.view(view);
      }
    } else if (message.type === "sync" && isObject(message.data)) {
      if (clock.addSample(message.data, performance.now())) {
        on.clock();
      }
    }
    on.contact();
  }

  const connection = createConnection(location, {
    open() {
      connection.send("hello", { client_id: id, user_agent: navigator.userAgent || "", view: "page=" + name });
      clearInterval(metricsTimer);
      metricsTimer = setInterval(() => connection.send("metrics", {
        client_id: id, estimated_remaining_ms: view === null ? 0 : remainingMs(view, serverNow()),
        local_time: Date.now(), t0: performance.now(),
      }), METRICS_INTERVAL_MS);
    },
    message: onMessage,
    close() {
      clearInterval(metricsTimer);
      metricsTimer = null;
    },
    status() {},
  });
  window.addEventListener("pagehide", () => connection.leave());

  return {
    connect: () => connection.connect(),
    serverNow,
    // How long the server has been silent, in ms.
    silentMs: () => performance.now() - lastContact,
  };
}
