// The module's connection to a show: its WebSocket as a controller (the token first), the view
// the show's displays hold (the whole view, then its changes), the exchange of times that sets the
// show's clock, and the commands. It tries again by itself every two seconds while the show cannot
// be reached; a refused token waits for new settings instead, since every refusal counts against
// the address. It touches nothing of Companion: what it has to say goes to the callbacks.
import { CONNECT_TIMEOUT_MS, RECONNECT_DELAY_MS } from "../../../services/server/web/connection.mjs";
import { ViewFeed, parseMessage } from "../../../services/server/web/protocol.mjs";
import { ServerClock } from "../../../services/server/web/server_clock.mjs";
import { isObject } from "../../../services/server/web/values.mjs";
import { commandMessage } from "./commands.js";
import { httpJson } from "./http_json.js";

// One exchange of times a second, as the displays do; past SILENT_AFTER_MS without a word the
// socket counts as lost.
export const METRICS_INTERVAL_MS = 1000;
export const SILENT_AFTER_MS = 5000;

// The link's states, as the module shows them.
export const LinkStatus = {
  connecting: "connecting",
  ok: "ok",
  badToken: "bad_token",
  refused: "refused",
  unreachable: "unreachable",
};

// on.status(status, text), on.view(view, changed), on.clock(), on.timers(timers), on.log(level, text).
// `io` holds WebSocket (the ws package's class), setTimeout, clearTimeout, now() (a monotonic clock
// in ms) and request (httpJson by default).
export class ShowLink {
  constructor(on, io) {
    this.on = on;
    this.io = { request: httpJson, ...io };
    this.config = null;
    this.socket = null;
    this.status = null;
    this.statusText = null;
    this.feed = new ViewFeed();
    this.clock = new ServerClock();
    this.view = null;
    this.timers = null;
    // The number of the last request for the running order, and what it was asked for.
    this.timersAsked = 0;
    this.timersKey = null;
    // What each reply answers, in the order they were sent: "auth" or a command's promise.
    this.pending = [];
    this.retryTimer = null;
    this.metricsTimer = null;
    this.lastHeard = 0;
    this.stopped = true;
  }

  // Connects to {host, port, token}; a link connected elsewhere closes first.
  start(config) {
    this.stop();
    this.config = config;
    this.stopped = false;
    // Another show, or the same one anew: nothing of the last one holds.
    this.clock = new ServerClock();
    this.view = null;
    this.timers = null;
    if (!config.host || !config.port || !config.token) {
      this._setStatus(LinkStatus.refused, "Hôte, port et jeton à renseigner");
      return;
    }
    this._connect();
  }

  // Nothing more is said to the callbacks after a stop.
  stop() {
    this.stopped = true;
    ++this.timersAsked;
    this.io.clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this._closeSocket();
  }

  // The server's time now.
  now() {
    return this.clock.now(this.io.now(), Date.now());
  }

  // Sends a show command ({command, args}); resolves once the show took it, rejects with the
  // show's refusal or when there is no connection.
  command(request) {
    if (this.status !== LinkStatus.ok || this.socket === null) {
      return Promise.reject(new Error("pas de connexion au spectacle"));
    }
    return new Promise((resolve, reject) => {
      this.pending.push({ resolve, reject });
      this.socket.send(commandMessage(request));
    });
  }

  // Changes show settings over HTTP ({overtime: true}, ...).
  async changeSettings(changes) {
    if (this.status !== LinkStatus.ok) {
      throw new Error("pas de connexion au spectacle");
    }
    const answer = await this._api("PATCH", "/api/v1/settings", changes);
    if (answer.status !== 200) {
      throw new Error(refusalText(answer));
    }
  }

  _api(method, path, body) {
    const { host, port, token } = this.config;
    return this.io.request({ host, port, method, path, token, body, timeoutMs: CONNECT_TIMEOUT_MS });
  }

  _connect() {
    this.retryTimer = null;
    if (this.stopped) {
      return;
    }
    this._setStatus(LinkStatus.connecting, null);
    const { host, port } = this.config;
    const hostPart = host.includes(":") && !host.startsWith("[") ? `[${host}]` : host;
    let socket;
    try {
      socket = new this.io.WebSocket(`ws://${hostPart}:${port}/ws?view=lean`, { handshakeTimeout: CONNECT_TIMEOUT_MS });
    } catch (error) {
      this._lost(LinkStatus.unreachable, `Adresse invalide : ${error.message}`);
      return;
    }
    this.socket = socket;
    this.feed = new ViewFeed();
    this.pending = [];
    socket.on("open", () => {
      if (this.socket !== socket) {
        return;
      }
      this.lastHeard = this.io.now();
      this.pending.push("auth");
      socket.send(JSON.stringify({ type: "auth", token: this.config.token }));
    });
    socket.on("message", (data) => {
      if (this.socket === socket) {
        this._onMessage(String(data));
      }
    });
    socket.on("error", (error) => {
      if (this.socket === socket) {
        this.on.log("debug", `WebSocket : ${error.message}`);
      }
    });
    socket.on("close", () => {
      if (this.socket === socket) {
        this._lost(LinkStatus.unreachable, "Injoignable");
      }
    });
  }

  _onMessage(text) {
    const message = parseMessage(text);
    if (message === null) {
      return;
    }
    this.lastHeard = this.io.now();
    if (message.type === "reply") {
      this._onReply(message);
    } else if (message.type === "state" || message.type === "changes") {
      const taken = this.feed.take(message);
      if (taken === null) {
        return;
      }
      if (taken.resync) {
        this.socket.send(JSON.stringify({ type: "resync", data: {} }));
        return;
      }
      if (typeof message.data.utc_now === "number") {
        this.clock.addSendingTime(message.data.utc_now, this.io.now());
      }
      this.view = taken.view;
      this._refreshTimers(taken.changed);
      this.on.view(this.view, taken.changed);
    } else if (message.type === "sync" && isObject(message.data)) {
      if (this.clock.addSample(message.data, this.io.now())) {
        this.on.clock();
      }
    }
  }

  _onReply(message) {
    const waiting = this.pending.shift();
    const refusal = message.ok === true ? null : refusalText({ status: message.status, body: message });
    if (waiting === "auth") {
      if (refusal === null) {
        this._setStatus(LinkStatus.ok, null);
        this._startMetrics();
        this._refreshTimers(null);
      } else if (message.status === 401) {
        // Every refused token counts against this address: no more tries until the settings change.
        this._lost(LinkStatus.badToken, refusal, false);
      } else {
        this._lost(LinkStatus.refused, refusal);
      }
    } else if (waiting !== undefined) {
      if (refusal === null) {
        waiting.resolve();
      } else {
        waiting.reject(new Error(refusal));
      }
    }
  }

  // The running order gives the positions and the count; the view carries neither. It is asked
  // again when the current timer or the list's durations moved, the only ways the positions or the
  // count change; the last answer asked for wins.
  async _refreshTimers(changed) {
    if (this.status !== LinkStatus.ok || this.view === null) {
      return;
    }
    const key = JSON.stringify([this.view.current_id, this.view.total_ms, this.view.after_ms]);
    if (changed !== null && key === this.timersKey) {
      return;
    }
    this.timersKey = key;
    const asked = ++this.timersAsked;
    try {
      const answer = await this._api("GET", "/api/v1/timers");
      if (this.stopped || asked !== this.timersAsked || answer.status !== 200 || !Array.isArray(answer.body?.timers)) {
        return;
      }
      this.timers = answer.body.timers;
      this.on.timers(this.timers);
    } catch (error) {
      this.on.log("debug", `Liste des timers : ${error.message}`);
    }
  }

  _startMetrics() {
    const exchange = () => {
      this.metricsTimer = this.io.setTimeout(exchange, METRICS_INTERVAL_MS);
      if (this.io.now() - this.lastHeard > SILENT_AFTER_MS) {
        this._lost(LinkStatus.unreachable, "Plus de nouvelles du spectacle");
        return;
      }
      this.socket.send(JSON.stringify({ type: "metrics", data: { t0: this.io.now() } }));
    };
    exchange();
  }

  // The socket is gone; `retry`: try again after the delay.
  _lost(status, text, retry = true) {
    this._closeSocket();
    this._setStatus(status, text);
    if (retry && !this.stopped) {
      this.io.clearTimeout(this.retryTimer);
      this.retryTimer = this.io.setTimeout(() => this._connect(), RECONNECT_DELAY_MS);
    }
  }

  _closeSocket() {
    this.io.clearTimeout(this.metricsTimer);
    this.metricsTimer = null;
    for (const waiting of this.pending) {
      if (waiting !== "auth") {
        waiting.reject(new Error("connexion perdue"));
      }
    }
    this.pending = [];
    this.timersKey = null;
    if (this.socket !== null) {
      const socket = this.socket;
      this.socket = null;
      socket.removeAllListeners?.("close");
      socket.on?.("error", () => {});
      socket.terminate ? socket.terminate() : socket.close();
    }
  }

  _setStatus(status, text) {
    if (status === this.status && text === this.statusText) {
      return;
    }
    this.status = status;
    this.statusText = text;
    this.on.status(status, text);
  }
}

// The show's refusal in a line: its status and its words.
function refusalText(answer) {
  const error = isObject(answer.body) && typeof answer.body.error === "string" ? answer.body.error : "";
  return `refusé (${answer.status})${error === "" ? "" : " : " + error}`;
}
