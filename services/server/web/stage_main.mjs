// The backstage page: the countdown on the display page's clock and feed, the running order and
// the current notes from the show API, and talkback to the desk. Wires the pure modules to the
// render and speaks for the page on its connection.
import { countdownView, findTimer, msUntilNextFlip, remainingMs } from "./countdown.mjs";
import { nextUp, nextUpLine } from "./next_up.mjs";
import { createPageFeed } from "./page_feed.mjs";
import { stageRows } from "./stage_plan.mjs";
import { createStageRender } from "./stage_render.mjs";
import { TALKBACK_MAX_CHARS, cleanNote, noteStatus, refusalText } from "./talkback.mjs";
import { isObject } from "./values.mjs";

const OFFLINE_AFTER_MS = 3000;
const SHOW_REFRESH_MS = 5000;
const TALKBACK_REFRESH_MS = 2000;
const SENT_KEY = "stage_sent_notes";
const PRESETS = ["Speaker prêt", "Besoin de 2 min", "Micro HS", "Prêt pour la suite"];

export function runStage(window) {
  const { document } = window;
  const render = createStageRender(document);
  let view = null;
  let timer = null;
  let show = null;
  let flipTimer = null;
  let sessionOver = false;
  // The ids of the notes this page sent, newest last, and the desk's list of the day.
  let sent = readSent();
  let deskNotes = [];

  function readSent() {
    try {
      const ids = JSON.parse(window.sessionStorage.getItem(SENT_KEY) ?? "[]");
      return Array.isArray(ids) ? ids.filter(Number.isInteger).slice(-20) : [];
    } catch (error) {
      return [];
    }
  }

  function keepSent() {
    try {
      window.sessionStorage.setItem(SENT_KEY, JSON.stringify(sent.slice(-20)));
    } catch (error) {
      // Kept for this page only.
    }
  }

  function drawCountdown() {
    render.countdown(countdownView(view ?? {}, timer, serverNow()));
    clearTimeout(flipTimer);
    const wait = view === null ? null : msUntilNextFlip(view, timer, serverNow());
    flipTimer = wait === null ? null : setTimeout(drawCountdown, Math.max(1, wait));
  }

  function drawOrder() {
    if (show === null) {
      return;
    }
    const now = serverNow();
    const remaining = view === null ? 0 : remainingMs(view, now);
    const offset = view !== null && typeof view.utc_offset_ms === "number" ? view.utc_offset_ms : 0;
    const plannedStart = isObject(show.settings) ? show.settings.planned_start : null;
    render.order(stageRows(show.timers, show.current_id, plannedStart, remaining, now, offset));
    const current = Array.isArray(show.timers) ? show.timers.find((item) => isObject(item) && item.id === show.current_id) : null;
    render.notes(isObject(current) && typeof current.notes === "string" ? current.notes : "");
  }

  function drawOffline() {
    const silent = page.silentMs();
    const offline = silent >= OFFLINE_AFTER_MS;
    render.offline(offline, "Hors ligne depuis " + Math.floor(silent / 1000) + " s");
    render.controlsEnabled(!offline && !sessionOver);
  }

  function onView(next) {
    view = next;
    timer = findTimer(next);
    render.timer(timer);
    const up = nextUp(next);
    render.next(up === null ? "Aucun timer ensuite" : nextUpLine(up));
    drawCountdown();
    refreshShow();
  }

  async function refreshShow() {
    try {
      const answer = await fetch("/api/v1/show", { cache: "no-store" });
      if (answer.status === 401 || answer.status === 403) {
        endSession();
        return;
      }
      if (answer.ok) {
        show = await answer.json();
        drawOrder();
      }
    } catch (error) {
      // Offline: the connection says so.
    }
  }

  async function refreshTalkback() {
    try {
      const answer = await fetch("/api/v1/talkback", { cache: "no-store" });
      if (answer.status === 401 || answer.status === 403) {
        endSession();
        return;
      }
      if (answer.ok) {
        const body = await answer.json();
        deskNotes = Array.isArray(body.notes) ? body.notes.filter(isObject) : [];
        drawSent();
      }
    } catch (error) {
      // Tried again shortly.
    }
  }

  function drawSent() {
    const lines = [];
    for (const noteId of [...sent].reverse()) {
      const note = deskNotes.find((item) => item.id === noteId) ?? null;
      if (note !== null) {
        lines.push({ text: String(note.text ?? ""), status: noteStatus(note), seen: note.acknowledged === true });
      }
    }
    render.sent(lines);
  }

  function endSession() {
    sessionOver = true;
    render.session("Cet appareil n’est pas associé, ou sa session a pris fin : associez-le sur /pair.");
    drawOffline();
  }

  async function sendNote(text) {
    const clean = cleanNote(text);
    if (clean === null || sessionOver) {
      render.talkbackStatus(refusalText(400));
      return;
    }
    render.talkbackStatus("Envoi…");
    try {
      const answer = await fetch("/api/v1/talkback", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ text: clean }),
      });
      if (!answer.ok) {
        if (answer.status === 401) {
          endSession();
        }
        render.talkbackStatus(refusalText(answer.status, Number(answer.headers.get("Retry-After"))));
        return;
      }
      const note = await answer.json();
      sent.push(note.id);
      keepSent();
      deskNotes = [...deskNotes.filter((item) => item.id !== note.id), note];
      render.talkbackStatus("Envoyé à la régie");
      render.clearText();
      typed();
      drawSent();
    } catch (error) {
      render.talkbackStatus("Chronel ne répond pas : la note n'est pas partie.");
    }
  }

  function typed() {
    const text = document.getElementById("talkback-text").value;
    render.typed([...text].length, TALKBACK_MAX_CHARS, cleanNote(text) !== null && !sessionOver);
  }

  const page = createPageFeed(window, "stage", {
    view: onView,
    clock: drawCountdown,
    contact: drawOffline,
  });
  const serverNow = page.serverNow;

  render.presets(PRESETS, (preset) => sendNote(preset));
  document.getElementById("talkback-form").addEventListener("submit", (event) => {
    event.preventDefault();
    sendNote(document.getElementById("talkback-text").value);
  });
  document.getElementById("talkback-text").addEventListener("input", typed);
  typed();
  page.connect();
  refreshShow();
  refreshTalkback();
  setInterval(refreshShow, SHOW_REFRESH_MS);
  setInterval(refreshTalkback, TALKBACK_REFRESH_MS);
  setInterval(() => {
    drawOffline();
    drawOrder();
  }, 1000);
}
