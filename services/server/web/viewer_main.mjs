// The display page: wires the server's clock, the view feed, the rules and the render together,
// runs the frame loop and the timers, and speaks for the page on its connection.
import { brokerAddress, createBrokerConnection } from "./broker_connection.mjs";
import { createConnection } from "./connection.mjs";
import { CHANNEL_NAME, CLAIM_SETTLE_MS, DisplayIdentity, addressName } from "./display_identity.mjs";
import { NO_ROLE, readRole, shownView } from "./display_role.mjs";
import { countdownView, findTimer, msUntilNextFlip, remainingMs, transportOf } from "./countdown.mjs";
import { ViewFeed, flashRises, parseMessage } from "./protocol.mjs";
import { createRender } from "./render.mjs";
import { nextUp, nextUpDetails, nextUpLine } from "./next_up.mjs";
import { schedulePanel } from "./schedule.mjs";
import { ServerClock } from "./server_clock.mjs";
import { timecodeMoves, timecodeNow } from "./timecode.mjs";
import { isObject } from "./values.mjs";

const METRICS_INTERVAL_MS = 1000;
// Without a word from the server for this long while a timer runs, the display says so.
const OFFLINE_AFTER_MS = 3000;
const SCHEDULE_REFRESH_MS = 250;
const VIEW_MAX_CHARS = 256;
// The last role this tab was given, shown at once when it reloads.
const ROLE_KEY = "viewer_role";

export function runViewer(window) {
  const { document, location, navigator } = window;
  // Through a broker's WebSocket listener instead of this program, when the address names one.
  const broker = brokerAddress(location.search);
  const render = createRender(document);
  const clock = new ServerClock();
  const feed = new ViewFeed();
  let view = null;
  let timer = null;
  let animationFrame = 0;
  // Whether the last frame ran the timecode on from its anchor.
  let timecodeRan = false;
  let flipTimer = null;
  let clockTimer = null;
  let metricsTimer = null;
  // Whether this connection has sent its first exchange of times yet.
  let measuredSinceConnect = false;
  // When the server was last heard from, by the page's monotonic clock.
  let lastContact = performance.now();
  let wakeLock = null;
  let scheduleTimer = null;
  // The operator's choice for this screen (display_role.mjs).
  let role = NO_ROLE;
  // A message the operator sent to this screen alone, shown over the show's until hidden.
  let ownMessage = null;

  // The server's time now, as well as the page knows it: the countdown and the timecode run on it.
  const serverNow = () => clock.now(performance.now(), Date.now());

  const timeOfDay = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit", second: "2-digit",
    hourCycle: "h23" });
  // What the page shows now: its address's view, or the one its role gives.
  let shown = shownView(location.search, NO_ROLE);

  function showsTimecode() {
    return view !== null && isObject(view.customization) && view.customization.show_timecode === true;
  }

  function drawCountdown() {
    render.countdown(countdownView(view, timer, serverNow()));
  }

  function drawTimecode() {
    if (showsTimecode()) {
      render.timecode(timecodeNow(view.timecode, serverNow()));
    }
  }

  // While a timer runs, a display that has not heard from the server for a while says so, with
  // the time since; the next word from the server clears it.
  function drawOffline() {
    const running = view !== null && transportOf(view).running === true;
    // Through a broker the room says nothing while nothing changes: the link alone tells.
    const silentMs = broker !== null ? connection.silentMs() : performance.now() - lastContact;
    render.offline(running && silentMs > OFFLINE_AFTER_MS, "Hors ligne depuis " + Math.floor(silentMs / 1000) + " s");
  }

  // The wall clock: the browser's own time and time zone. The stage manager's panel counts on the
  // show's, the server's (drawSchedule).
  function refreshClock() {
    if (render.clockShown()) {
      render.clock(timeOfDay.format(new Date()));
    }
  }

  function tickClock() {
    refreshClock();
    // Just past the next whole second, so the clock never lags the real one.
    clockTimer = setTimeout(tickClock, 1000 - (Date.now() % 1000) + 5);
  }

  const deviceUtcOffsetOf = (instant) => -new Date(instant).getTimezoneOffset() * 60000;

  // The stage manager's panel, on the server's clock and in its time zone.
  function drawSchedule() {
    const now = serverNow();
    const remaining = view !== null && timer !== null ? remainingMs(view, now) : 0;
    render.schedule(schedulePanel(view, timer !== null, remaining, now, deviceUtcOffsetOf), nextUpLine(nextUp(view)));
  }

  function drawNext() {
    const up = nextUp(view);
    render.nextUp(up, up === null ? "" : nextUpDetails(up));
  }

  // The digits change the moment the time left passes a whole second, not at the first frame
  // after it: a late frame would show the change late.
  function scheduleFlip() {
    clearTimeout(flipTimer);
    flipTimer = null;
    if (view === null) {
      return;
    }
    const delay = msUntilNextFlip(view, timer, serverNow());
    if (delay === null) {
      return;
    }
    flipTimer = setTimeout(() => {
      flipTimer = null;
      drawCountdown();
      scheduleFlip();
    }, delay);
  }

  function frame() {
    animationFrame = requestAnimationFrame(frame);
    if (view === null) {
      return;
    }
    if (transportOf(view).running === true) {
      drawCountdown();
    }
    // While the source runs, and once more when it passes the horizon: its anchor's own value.
    if (showsTimecode() && (timecodeMoves(view.timecode, serverNow()) || timecodeRan)) {
      drawTimecode();
    }
    timecodeRan = showsTimecode() && timecodeMoves(view.timecode, serverNow());
    drawOffline();
  }

  function startFrames() {
    if (animationFrame === 0) {
      animationFrame = requestAnimationFrame(frame);
    }
  }

  function stopFrames() {
    if (animationFrame !== 0) {
      cancelAnimationFrame(animationFrame);
      animationFrame = 0;
    }
  }

  // The members of a view that move the countdown: the digits are drawn again and the next flip
  // is armed again only when one of them changed.
  const COUNTDOWN_MEMBERS = ["utc_now", "transport", "running", "remaining_ms", "started_at", "current",
    "current_id", "overtime", "auto_advance"];

  // A view is drawn in one go: one change can move the timer and the look together. A change draws
  // what its members show (`changed`: their names; null draws everything); the countdown first.
  function show(next, changed) {
    const flash = flashRises(view, next);
    const moved = (...members) => changed === null || members.some((member) => changed.includes(member));
    view = next;
    if (moved("current", "current_id", "timers")) {
      timer = findTimer(next);
      render.timer(timer);
    }
    if (shown.show === "next" && moved("next", "next_planned_start", "current")) {
      drawNext();
    }
    const countdownMoved = moved(...COUNTDOWN_MEMBERS);
    if (countdownMoved) {
      drawCountdown();
    }
    if (moved("message")) {
      drawMessage(flash);
    }
    if (moved("blackout", "full_blackout")) {
      drawBlackout();
    }
    if (moved("customization")) {
      render.customization(next.customization);
      refreshClock();
    }
    if (moved("customization", "timecode")) {
      drawTimecode();
    }
    drawOffline();
    startFrames();
    if (countdownMoved) {
      scheduleFlip();
    }
  }

  // This screen's own message, or else the show's.
  function drawMessage(flash) {
    render.message(ownMessage !== null ? { message: ownMessage } : view ?? {}, flash);
  }

  // The show's blackout, or this screen's own.
  function drawBlackout() {
    render.blackout((view !== null && view.blackout === true) || role.blackout,
      view !== null && view.full_blackout === true);
  }

  // The view the role or the address asks for, and the stage manager's panel running while shown.
  function applyRole() {
    shown = shownView(location.search, role);
    render.view(shown);
    drawBlackout();
    if (shown.show === "next") {
      drawNext();
    }
    if (shown.show === "schedule" && scheduleTimer === null) {
      drawSchedule();
      scheduleTimer = setInterval(drawSchedule, SCHEDULE_REFRESH_MS);
    } else if (shown.show !== "schedule" && scheduleTimer !== null) {
      clearInterval(scheduleTimer);
      scheduleTimer = null;
    }
  }

  // What the page shows, how well it keeps the server's time (its best round trip and the server's
  // time less the device's own clock), and its clock for the server to answer with its own.
  function sendMetrics() {
    const data = {
      client_id: identity.id,
      estimated_remaining_ms: view === null ? 0 : remainingMs(view, serverNow()),
      local_time: Date.now(),
    };
    const best = clock.best(performance.now());
    if (best !== null) {
      data.rtt_ms = Math.round(best.roundTrip * 10) / 10;
      data.clock_offset_ms = Math.round(serverNow() - Date.now());
    }
    data.t0 = performance.now();
    connection.send("metrics", data);
  }

  function stopMetrics() {
    clearInterval(metricsTimer);
    metricsTimer = null;
  }

  function onMessage(event) {
    const message = parseMessage(event.data);
    if (message === null) {
      console.warn("Chronel: message illisible");
      return;
    }
    lastContact = performance.now();
    if (message.type === "state" || message.type === "changes") {
      const taken = feed.take(message);
      if (taken !== null && taken.resync) {
        connection.send("resync", {});
      } else if (taken !== null) {
        // The server's time comes with the countdown only; other changes leave the clock alone.
        // A broker's retained state may be old: through one, the page counts on its own clock.
        if (broker === null && typeof message.data.utc_now === "number") {
          clock.addSendingTime(message.data.utc_now, performance.now());
        }
        show(taken.view, taken.changed);
        // The clock is measured again on every connection, the first time with the first view.
        if (message.type === "state" && !measuredSinceConnect) {
          measuredSinceConnect = true;
          sendMetrics();
        }
      }
    } else if (message.type === "sync" && isObject(message.data)) {
      if (clock.addSample(message.data, performance.now())) {
        scheduleFlip();
      }
    } else if (message.type === "identify" && isObject(message.data)) {
      render.identify(message.data.name);
    } else if (message.type === "display_message" && isObject(message.data)) {
      const text = typeof message.data.text === "string" ? message.data.text : "";
      ownMessage = text === "" ? null : { text, color: message.data.color, visible: true };
      drawMessage(ownMessage !== null);
    } else if (message.type === "role") {
      role = readRole(message.data);
      keep(storage("sessionStorage"), ROLE_KEY, JSON.stringify(role));
      applyRole();
    }
    // Any message, the answers to the metrics ("sync") among them, is a contact.
    drawOffline();
  }

  // Who the page is, and the name its address gives it while this tab's id was not given it yet.
  function sayHello() {
    const data = {
      client_id: identity.id,
      user_agent: navigator.userAgent || "",
      view: location.search.slice(0, VIEW_MAX_CHARS),
    };
    const name = identity.helloName(addressName(location.search));
    if (name !== null) {
      data.name = name;
    }
    if (connection.send("hello", data) && name !== null) {
      identity.nameSent(name);
    }
  }

  const connect = broker !== null ? (on) => createBrokerConnection(broker, on) : (on) => createConnection(location, on);
  const connection = connect({
    open() {
      sayHello();
      stopMetrics();
      measuredSinceConnect = false;
      metricsTimer = setInterval(sendMetrics, METRICS_INTERVAL_MS);
    },
    message: onMessage,
    close: stopMetrics,
    status: (text, connected) => render.status(text, connected),
  });

  // Storage the browser may refuse (a private window, a policy): then null.
  function storage(name) {
    try {
      return window[name] ?? null;
    } catch (error) {
      return null;
    }
  }

  function keep(store, key, value) {
    try {
      store?.setItem(key, value);
    } catch (error) {
      // Kept for this page only.
    }
  }

  function keptRole() {
    try {
      return readRole(JSON.parse(storage("sessionStorage")?.getItem(ROLE_KEY) ?? "null"));
    } catch (error) {
      return NO_ROLE;
    }
  }

  async function requestWakeLock() {
    if (!("wakeLock" in navigator)) {
      console.info("Chronel: verrouillage de veille indisponible, l'écran peut se mettre en veille");
      return;
    }
    try {
      wakeLock = await navigator.wakeLock.request("screen");
    } catch (error) {
      console.info("Chronel: verrouillage de veille refusé:", error);
    }
  }

  const identity = new DisplayIdentity({
    session: storage("sessionStorage"),
    browser: storage("localStorage"),
    channel: typeof BroadcastChannel === "function" ? new BroadcastChannel(CHANNEL_NAME) : null,
  });
  // A duplicated tab's copy of its id: the page goes by its new one at once. An id it claimed is
  // its own once no page said otherwise: the address's name goes then.
  identity.onChange(sayHello);
  setTimeout(() => {
    if (identity.helloName(addressName(location.search)) !== null) {
      sayHello();
    }
  }, CLAIM_SETTLE_MS);
  role = keptRole();
  applyRole();
  render.options(location.search);
  connection.connect();
  startFrames();
  tickClock();
  requestWakeLock();
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible" && (wakeLock === null || wakeLock.released)) {
      requestWakeLock();
    }
  });
  window.addEventListener("pagehide", () => {
    stopFrames();
    clearTimeout(flipTimer);
    flipTimer = null;
    stopMetrics();
    connection.leave();
    clearTimeout(clockTimer);
    clockTimer = null;
  });
  // Back from the browser's back/forward cache (phones and tablets do it): the page kept its view
  // but lost its socket and timers, so it reconnects and runs again.
  window.addEventListener("pageshow", (event) => {
    if (!event.persisted) {
      return;
    }
    render.status("Reconnexion...", false);
    connection.connect();
    startFrames();
    scheduleFlip();
    tickClock();
  });
}
