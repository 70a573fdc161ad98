// The operator page: the live countdown on the display page's clock and feed, the transport and
// the message through the same commands as the window, the running order edited through the show
// API (a refused edit says why, a conflict shows the timer as it now stands), the displays and
// the stage's notes. Every change made elsewhere comes through the feed at once.
import { countdownView, findTimer, msUntilNextFlip, remainingMs, showTimeText, transportOf } from "./countdown.mjs";
import { nextUp, nextUpLine } from "./next_up.mjs";
import { createPageFeed } from "./page_feed.mjs";
import { schedulePanel, timeOfDayText } from "./schedule.mjs";
import { TIME_STEPS, formOf, refusalText, stepLabel, timerFields } from "./control_rules.mjs";
import { createControlRender } from "./control_render.mjs";
import { isObject } from "./values.mjs";

const OFFLINE_AFTER_MS = 3000;
const REFRESH_MS = 2000;

export function runControl(window) {
  const { document } = window;
  let view = null;
  let timer = null;
  let show = null;
  let flipTimer = null;
  let showAsked = null;
  let sessionOver = false;
  // The timer the editor changes, with the show revision it was read at; null: a new one.
  let editing = null;
  const page = createPageFeed(window, "control", {
    view: (next) => onView(next),
    clock: () => drawCountdown(),
    contact: () => drawOffline(),
  });
  const serverNow = page.serverNow;

  async function api(method, path, body, headers = {}) {
    const init = { method, cache: "no-store", headers: { ...headers } };
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    const answer = await fetch(path, init);
    let json = null;
    try {
      json = answer.status === 204 ? null : await answer.json();
    } catch (error) {
      json = null;
    }
    if (answer.status === 401) {
      endSession();
    }
    return { status: answer.status, ok: answer.ok, body: json };
  }

  const render = createControlRender(document, {
    step: (ms) => command(ms < 0 ? "subtracttime" : "addtime", { ms: Math.abs(ms) }),
    async play(item) {
      if ((await command("select", { id: item.id })) && transportOf(view ?? {}).running !== true) {
        await command("start");
      }
    },
    edit(item) {
      editing = { id: item.id, revision: show?.revision };
      render.editor(formOf(item), true);
      render.status("editor-status", "", false);
      document.getElementById("editor-title").focus();
    },
    async move(item, position) {
      orderAnswer(await api("POST", `/api/v1/timers/${encodeURIComponent(item.id)}/move`, { position }), "");
    },
    async remove(item) {
      orderAnswer(await api("DELETE", `/api/v1/timers/${encodeURIComponent(item.id)}`),
        `« ${item.title} » supprimé : « Annuler la dernière modification » le remet.`);
    },
    async acknowledge(id) {
      await api("POST", `/api/v1/talkback/${id}/ack`);
      refreshTalkback();
    },
    async identify(id) {
      await api("POST", `/api/v1/displays/${id}/identify`);
    },
    async displayMessage(id, text) {
      const answer = await api("POST", `/api/v1/displays/${id}/message`, { text, color: "green" });
      render.status("command-status", answer.ok ? "Message envoyé à l'écran" : refusalText(answer.status, answer.body), !answer.ok);
    },
  });

  function orderAnswer(answer, success) {
    render.status("order-status", answer.ok ? success : refusalText(answer.status, answer.body), !answer.ok);
    refreshShow();
  }

  async function command(name, args) {
    const answer = await api("POST", `/api/v1/${name}`, args ?? {});
    render.status("command-status", answer.ok ? "" : refusalText(answer.status, answer.body), !answer.ok);
    return answer.ok;
  }

  function endSession() {
    sessionOver = true;
    render.session("Session terminée : associez de nouveau cet appareil sur /pair.");
    drawOffline();
  }

  function drawCountdown() {
    render.countdown(countdownView(view ?? {}, timer, serverNow()));
    clearTimeout(flipTimer);
    const wait = view === null ? null : msUntilNextFlip(view, timer, serverNow());
    flipTimer = wait === null ? null : setTimeout(drawCountdown, Math.max(1, wait));
  }

  function drawLive() {
    const current = show !== null && Array.isArray(show.timers)
      ? show.timers.find((item) => isObject(item) && item.id === show.current_id) : null;
    const up = view === null ? null : nextUp(view);
    render.live({
      title: timer === null ? "Aucun timer" : String(timer.title ?? ""),
      speaker: timer === null ? "" : String(timer.speaker ?? ""),
      notes: isObject(current) && typeof current.notes === "string" ? current.notes : "",
      next: up === null ? "Aucun timer ensuite" : nextUpLine(up),
      running: transportOf(view ?? {}).running === true,
      autoAdvance: view !== null && view.auto_advance === true,
      blackout: view !== null && view.blackout === true,
    });
    if (show !== null && Array.isArray(show.timers)) {
      render.order(show.timers.filter(isObject).map((item) => ({
        id: String(item.id ?? ""), title: String(item.title ?? ""), speaker: String(item.speaker ?? ""),
        duration: showTimeText(Number(item.duration_ms) || 0), raw: item,
      })).map((row) => ({ ...row.raw, ...row })), show.current_id);
    }
  }

  function drawSchedule() {
    const now = serverNow();
    render.schedule(schedulePanel(view, timer !== null, view === null ? 0 : remainingMs(view, now), now,
      (instant) => -new Date(instant).getTimezoneOffset() * 60000));
  }

  function drawOffline() {
    const silent = page.silentMs();
    const offline = silent >= OFFLINE_AFTER_MS;
    render.offline(offline, "Hors ligne depuis " + Math.floor(silent / 1000) + " s");
    render.enabled(!offline && !sessionOver);
  }

  // The show as the API gives it: asked again at every change of the feed, one request at a time.
  function refreshShow() {
    if (showAsked !== null) {
      showAsked.again = true;
      return;
    }
    showAsked = { again: false };
    api("GET", "/api/v1/show").then((answer) => {
      if (answer.ok && isObject(answer.body)) {
        show = answer.body;
        drawLive();
      }
    }, () => {}).finally(() => {
      const again = showAsked.again;
      showAsked = null;
      if (again) {
        refreshShow();
      }
    });
  }

  async function refreshTalkback() {
    try {
      const answer = await api("GET", "/api/v1/talkback");
      if (answer.ok && isObject(answer.body) && Array.isArray(answer.body.notes)) {
        const offset = view !== null && typeof view.utc_offset_ms === "number" ? view.utc_offset_ms : 0;
        render.talkback(answer.body.notes.filter(isObject).map((note) => ({
          id: note.id, text: String(note.text ?? ""), sender: String(note.sender ?? ""),
          time: timeOfDayText(Number(note.sent_at_ms) || 0, offset, false), acknowledged: note.acknowledged === true,
        })));
      }
    } catch (error) {
      // Tried again shortly.
    }
  }

  async function refreshDisplays() {
    try {
      const answer = await api("GET", "/api/v1/displays");
      if (answer.ok && isObject(answer.body) && Array.isArray(answer.body.displays)) {
        render.displays(answer.body.displays.filter(isObject).filter((row) => !String(row.view ?? "").startsWith("page=")).map((row) => ({
          id: row.id, label: String(row.label ?? ""), address: String(row.address ?? ""),
          rtt: typeof row.rtt_ms === "number" ? `Aller-retour ${Math.round(row.rtt_ms)} ms` : "",
          contact: `il y a ${Math.floor((Number(row.last_contact_ms) || 0) / 1000)} s`,
        })));
      }
    } catch (error) {
      // Tried again shortly.
    }
  }

  function onView(next) {
    view = next;
    timer = findTimer(view);
    drawCountdown();
    drawLive();
    refreshShow();
  }

  render.steps(TIME_STEPS, stepLabel);
  for (const element of document.querySelectorAll("[data-command]")) {
    element.addEventListener("click", () => command(element.dataset.command));
  }
  document.getElementById("auto-advance").addEventListener("change", (event) =>
    command("autoadvance", { value: event.target.checked }));
  document.getElementById("blackout").addEventListener("change", (event) =>
    command("blackout", { value: event.target.checked }));
  const messageArgs = () => ({ text: document.getElementById("message-text").value,
    color: document.getElementById("message-color").value });
  document.getElementById("message-show").addEventListener("click", () => command("message", messageArgs()));
  document.getElementById("message-hide").addEventListener("click", () => command("hidemessage"));
  document.getElementById("message-flash").addEventListener("click", () =>
    command("flash", messageArgs().text === "" ? {} : messageArgs()));
  document.getElementById("undo").addEventListener("click", async () =>
    orderAnswer(await api("POST", "/api/v1/undo"), "Dernière modification annulée"));
  document.getElementById("editor-cancel").addEventListener("click", () => {
    editing = null;
    render.editor(formOf(null), false);
    render.status("editor-status", "", false);
  });
  document.getElementById("editor").addEventListener("submit", async (event) => {
    event.preventDefault();
    render.status("editor-status", "Envoi…", false);
    const fields = timerFields(render.editorValues());
    const answer = editing === null
      ? await api("POST", "/api/v1/timers", fields)
      : await api("PATCH", `/api/v1/timers/${encodeURIComponent(editing.id)}`, fields,
        editing.revision === undefined ? {} : { "If-Match": `"${editing.revision}"` });
    if (answer.ok) {
      render.status("editor-status", editing === null ? "Timer ajouté" : "Timer enregistré", false);
      editing = null;
      render.editor(formOf(null), false);
    } else {
      render.status("editor-status", refusalText(answer.status, answer.body), true);
      // A conflict: the editor now holds the timer as it stands, at the revision it was read.
      if (answer.status === 412 && isObject(answer.body) && isObject(answer.body.current)) {
        editing = { id: editing.id, revision: answer.body.revision ?? answer.body.current.revision };
        render.editor(formOf(answer.body.current), true);
      }
    }
    refreshShow();
  });

  page.connect();
  refreshShow();
  refreshTalkback();
  refreshDisplays();
  setInterval(() => {
    refreshTalkback();
    refreshDisplays();
  }, REFRESH_MS);
  setInterval(() => {
    drawOffline();
    drawSchedule();
  }, 1000);
}
