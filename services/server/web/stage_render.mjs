// The only module that touches the backstage page's DOM; it writes an element only when what it
// shows changes, and every text from the show as text, never markup.
const COLOURS = ["normal", "warning", "danger", "finished"];

export function createStageRender(document) {
  const byId = (id) => document.getElementById(id);
  const ui = {
    digits: byId("stage-digits"),
    title: byId("stage-title"),
    speaker: byId("stage-speaker"),
    notes: byId("stage-notes"),
    next: byId("stage-next"),
    order: byId("stage-order"),
    offline: byId("stage-offline"),
    session: byId("stage-session"),
    presets: byId("talkback-presets"),
    text: byId("talkback-text"),
    count: byId("talkback-count"),
    send: byId("talkback-send"),
    status: byId("talkback-status"),
    sent: byId("talkback-sent"),
  };
  const shown = new Map();

  function setText(element, key, text) {
    if (shown.get(key) !== text) {
      shown.set(key, text);
      element.textContent = text;
    }
  }

  function setHidden(element, key, hidden) {
    if (shown.get(key) !== hidden) {
      shown.set(key, hidden);
      element.hidden = hidden;
    }
  }

  return {
    countdown(view) {
      setText(ui.digits, "digits", view.digits);
      if (view.digitsColour !== null && shown.get("colour") !== view.digitsColour) {
        shown.set("colour", view.digitsColour);
        ui.digits.classList.remove(...COLOURS);
        ui.digits.classList.add(view.digitsColour);
      }
    },

    timer(timer) {
      setText(ui.title, "title", timer === null ? "Aucun timer" : String(timer.title ?? ""));
      setText(ui.speaker, "speaker", timer === null ? "" : String(timer.speaker ?? ""));
    },

    notes(text) {
      setText(ui.notes, "notes", text);
      setHidden(ui.notes, "notesHidden", text === "");
    },

    next(text) {
      setText(ui.next, "next", text);
    },

    // The rows of stage_plan.mjs's stageRows, drawn again only when one of them changed.
    order(rows) {
      const key = JSON.stringify(rows);
      if (shown.get("order") === key) {
        return;
      }
      shown.set("order", key);
      const items = rows.map((row) => {
        const item = document.createElement("li");
        item.className = row.stands;
        if (row.stands === "current") {
          item.setAttribute("aria-current", "true");
        }
        const title = document.createElement("span");
        title.className = "row-title";
        title.textContent = row.speaker === "" ? row.title : row.title + " · " + row.speaker;
        const times = document.createElement("span");
        times.className = "row-times";
        const parts = [row.duration];
        if (row.planned !== "") {
          parts.push("prévu " + row.planned);
        }
        if (row.projected !== "") {
          parts.push("estimé " + row.projected);
        }
        times.textContent = parts.join(" · ");
        item.append(title, times);
        return item;
      });
      ui.order.replaceChildren(...items);
    },

    offline(offline, text) {
      setHidden(ui.offline, "offlineHidden", !offline);
      if (offline) {
        setText(ui.offline, "offline", text);
      }
      document.body.classList.toggle("offline", offline);
    },

    session(text) {
      setText(ui.session, "session", text);
    },

    // The ready-made notes, one button each, made once.
    presets(presets, onPick) {
      if (shown.has("presets")) {
        return;
      }
      shown.set("presets", true);
      ui.presets.replaceChildren(...presets.map((preset) => {
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = preset;
        button.setAttribute("aria-label", "Envoyer à la régie : " + preset);
        button.addEventListener("click", () => onPick(preset));
        return button;
      }));
    },

    typed(count, max, sendable) {
      setText(ui.count, "count", count + " / " + max);
      ui.send.disabled = !sendable;
    },

    clearText() {
      ui.text.value = "";
    },

    talkbackStatus(text) {
      setText(ui.status, "status", text);
    },

    // The notes this page sent, newest first, each with what the desk made of it.
    sent(lines) {
      const key = JSON.stringify(lines);
      if (shown.get("sent") === key) {
        return;
      }
      shown.set("sent", key);
      ui.sent.replaceChildren(...lines.map((line) => {
        const item = document.createElement("li");
        const text = document.createElement("span");
        text.textContent = line.text;
        const status = document.createElement("span");
        status.className = line.seen ? "seen" : "waiting";
        status.textContent = line.status;
        item.append(text, status);
        return item;
      }));
    },

    controlsEnabled(enabled) {
      for (const button of ui.presets.querySelectorAll("button")) {
        button.disabled = !enabled;
      }
      ui.text.disabled = !enabled;
    },
  };
}
