// The only module that touches the operator page's DOM. Texts from the show are always written as
// text, never markup; lists are drawn again only when what they show changed.
const COLOURS = ["normal", "warning", "danger", "finished"];

export function createControlRender(document, actions) {
  const byId = (id) => document.getElementById(id);
  const shown = new Map();

  function setText(id, text) {
    if (shown.get(id) !== text) {
      shown.set(id, text);
      byId(id).textContent = text;
    }
  }

  function changed(key, value) {
    const text = JSON.stringify(value);
    if (shown.get(key) === text) {
      return false;
    }
    shown.set(key, text);
    return true;
  }

  function button(text, label, onClick, className = "secondary") {
    const element = document.createElement("button");
    element.type = "button";
    element.textContent = text;
    element.className = className;
    element.setAttribute("aria-label", label);
    element.addEventListener("click", onClick);
    return element;
  }

  function line(text, className) {
    const element = document.createElement("span");
    element.textContent = text;
    if (className) {
      element.className = className;
    }
    return element;
  }

  return {
    steps(steps, labelOf) {
      byId("steps").replaceChildren(...steps.map((ms) =>
        button(labelOf(ms), (ms < 0 ? "Retirer " : "Ajouter ") + labelOf(ms).slice(1), () => actions.step(ms))));
    },

    countdown(view) {
      setText("digits", view.digits);
      if (view.digitsColour !== null && shown.get("colour") !== view.digitsColour) {
        shown.set("colour", view.digitsColour);
        byId("digits").classList.remove(...COLOURS);
        byId("digits").classList.add(view.digitsColour);
      }
    },

    live(live) {
      setText("title", live.title);
      setText("speaker", live.speaker);
      setText("next", live.next);
      setText("notes", live.notes);
      byId("notes").hidden = live.notes === "";
      setText("toggle", live.running ? "Pause" : "Démarrer");
      byId("auto-advance").checked = live.autoAdvance;
      byId("blackout").checked = live.blackout;
    },

    schedule(panel) {
      setText("time-of-day", panel.time);
      setText("projected-end", panel.end);
      setText("plan", panel.plan);
      byId("plan").className = panel.planClass;
    },

    // The running order: each row with its play, edit, move and delete buttons.
    order(rows, currentId) {
      if (!changed("order", [rows, currentId])) {
        return;
      }
      byId("order").replaceChildren(...rows.map((timer, index) => {
        const item = document.createElement("li");
        item.dataset.id = timer.id;
        if (timer.id === currentId) {
          item.className = "current";
          item.setAttribute("aria-current", "true");
        }
        const name = timer.speaker === "" ? timer.title : timer.title + " · " + timer.speaker;
        const buttons = document.createElement("div");
        buttons.className = "buttons";
        buttons.append(
          button("▶", "Lancer " + timer.title, () => actions.play(timer)),
          button("✎", "Modifier " + timer.title, () => actions.edit(timer)),
          button("↑", "Monter " + timer.title, () => actions.move(timer, index)),
          button("↓", "Descendre " + timer.title, () => actions.move(timer, index + 2)),
          button("✕", "Supprimer " + timer.title, () => actions.remove(timer), "danger"),
        );
        buttons.children[2].disabled = index === 0;
        buttons.children[3].disabled = index === rows.length - 1;
        item.append(line(name), line(timer.duration, "row-times"), buttons);
        return item;
      }));
    },

    status(id, text, error) {
      setText(id, text);
      byId(id).classList.toggle("error", error === true);
    },

    editor(form, editing) {
      byId("editor-title").value = form.title;
      byId("editor-speaker").value = form.speaker;
      byId("editor-minutes").value = form.minutes;
      byId("editor-seconds").value = form.seconds;
      byId("editor-notes").value = form.notes;
      setText("editor-heading", editing ? "Modifier le timer" : "Nouveau timer");
      setText("editor-save", editing ? "Enregistrer" : "Ajouter");
      byId("editor-cancel").hidden = !editing;
    },

    editorValues() {
      return {
        title: byId("editor-title").value,
        speaker: byId("editor-speaker").value,
        minutes: byId("editor-minutes").value,
        seconds: byId("editor-seconds").value,
        notes: byId("editor-notes").value,
      };
    },

    talkback(notes) {
      if (!changed("talkback", notes)) {
        return;
      }
      byId("talkback").replaceChildren(...[...notes].reverse().map((note) => {
        const item = document.createElement("li");
        item.append(line(note.text), line(note.sender + " · " + note.time, "small"));
        if (note.acknowledged) {
          item.append(line("Vue", "small"));
        } else {
          item.append(button("Vu", "Marquer vue la note « " + note.text + " »", () => actions.acknowledge(note.id), ""));
        }
        return item;
      }));
    },

    displays(rows) {
      if (!changed("displays", rows)) {
        return;
      }
      byId("displays").replaceChildren(...rows.map((row) => {
        const item = document.createElement("li");
        const figures = [row.address, row.rtt, row.contact].filter((text) => text !== "").join(" · ");
        const input = document.createElement("input");
        input.maxLength = 500;
        input.setAttribute("aria-label", "Message pour l'écran " + row.label);
        const buttons = document.createElement("div");
        buttons.className = "buttons";
        buttons.append(
          button("Identifier", "Identifier l'écran " + row.label, () => actions.identify(row.id)),
          button("Envoyer", "Envoyer le message à l'écran " + row.label, () => actions.displayMessage(row.id, input.value), ""),
        );
        item.append(line(row.label), line(figures, "small"), input, buttons);
        return item;
      }));
    },

    offline(offline, text) {
      byId("offline").hidden = !offline;
      setText("offline", offline ? text : "");
      document.body.classList.toggle("offline", offline);
    },

    session(text) {
      setText("session", text);
    },

    enabled(enabled) {
      for (const set of document.querySelectorAll("fieldset.controls")) {
        set.disabled = !enabled;
      }
      for (const element of document.querySelectorAll("#talkback button, #displays button, #displays input")) {
        element.disabled = !enabled;
      }
    },
  };
}
