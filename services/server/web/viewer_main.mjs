// The display page: wires the server's clock, the view feed, the rules and the render together,
// runs the frame loop and the timers, and speaks for the page on its connection.
import { createConnection } from "./connection.mjs";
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

export function runViewer(window) {
  const { document, location, navigator } = window;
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

  // The server's time now, as well as the page knows it: the countdown and the timecode run on it.
  const serverNow = () => clock.now(performance.now(), Date.now());

  const timeOfDay = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit", second: "2-digit",
    hourCycle: "h23" });
  const options = new URLSearchParams(location.search);
  const showsSchedule = options.get("show") === "schedule";
  const showsNext = options.get("show") === "next";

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
    const silentMs = performance.now() - lastContact;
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
    if (showsNext && moved("next", "next_planned_start", "current")) {
      drawNext();
    }
    const countdownMoved = moved(...COUNTDOWN_MEMBERS);
    if (countdownMoved) {
      drawCountdown();
    }
    if (moved("message")) {
      render.message(next, flash);
    }
    if (moved("blackout")) {
      render.blackout(next.blackout === true);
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

  // What the page shows, how well it keeps the server's time (its best round trip and the server's
  // time less the device's own clock), and its clock for the server to answer with its own.
  function sendMetrics() {
    const data = {
      client_id: clientId,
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
        if (typeof message.data.utc_now === "number") {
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
    }
    // Any message, the answers to the metrics ("sync") among them, is a contact.
    drawOffline();
  }

  const connection = createConnection(location, {
    open() {
      connection.send("hello", {
        client_id: clientId,
        user_agent: navigator.userAgent || "",
        view: location.search.slice(0, VIEW_MAX_CHARS),
      });
      stopMetrics();
      measuredSinceConnect = false;
      metricsTimer = setInterval(sendMetrics, METRICS_INTERVAL_MS);
    },
    message: onMessage,
    close: stopMetrics,
    status: (text, connected) => render.status(text, connected),
  });

  // The id this browser keeps for itself, so the operator's name for it survives a reconnection.
  function loadClientId() {
    try {
      let id = window.localStorage.getItem("viewer_client_id");
      if (!id) {
        id = "v-" + Math.random().toString(36).substring(2) + Date.now();
        window.localStorage.setItem("viewer_client_id", id);
      }
      return id;
    } catch (error) {
      return "v-" + Date.now();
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

  render.options(location.search);
  if (showsSchedule) {
    drawSchedule();
    setInterval(drawSchedule, SCHEDULE_REFRESH_MS);
  }
  if (showsNext) {
    drawNext();
  }
  const clientId = loadClientId();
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
