// The page of ready buttons, each made of the module's own actions and feedbacks.
import { COLOURS } from "./feedbacks.js";
import { PRESET_COUNT } from "./commands.js";

function button(category, name, text, actions, feedbacks = [], bgcolor = COLOURS.grey) {
  return {
    type: "button",
    category,
    name,
    style: { text, size: "auto", color: COLOURS.white, bgcolor },
    steps: [{ down: actions.map(([actionId, options = {}]) => ({ actionId, options })), up: [] }],
    feedbacks: feedbacks.map(([feedbackId, options = {}, style]) => ({ feedbackId, options, ...(style ? { style } : {}) })),
  };
}

// `label`: the connection's name in Companion, which its variables go by.
export function presetDefinitions(label) {
  const variable = (id) => `$(${label}:${id})`;
  const warnings = [
    ["phase", { phase: "warning" }, { bgcolor: COLOURS.orange, color: COLOURS.black }],
    ["phase", { phase: "danger" }, { bgcolor: COLOURS.red, color: COLOURS.white }],
    ["phase", { phase: "overtime" }, { bgcolor: COLOURS.red, color: COLOURS.white }],
  ];
  const presets = {
    time_left: button("Affichage", "Temps restant et timer suivant",
      `${variable("time_left")}\n${variable("next_title")}`, [["toggle"]], warnings, COLOURS.black),
    current: button("Affichage", "Timer courant", `${variable("current_title")}\n${variable("current_speaker")}`, [],
      warnings, COLOURS.black),
    schedule: button("Affichage", "Fin prévue et retard", `${variable("projected_end")}\n${variable("plan")}`, [], [],
      COLOURS.black),
    toggle: button("Transport", "Démarrer / pause", "⏯", [["toggle"]],
      [["playback", { state: "running" }, { bgcolor: COLOURS.green }], ["playback", { state: "paused" }, { bgcolor: COLOURS.orange }]]),
    start: button("Transport", "Démarrer", "▶", [["start"]], [["playback", { state: "running" }]]),
    pause: button("Transport", "Pause", "⏸", [["pause"]], [["playback", { state: "paused" }, { bgcolor: COLOURS.orange }]]),
    reset: button("Transport", "Remettre à zéro", "⏮ 0", [["reset"]]),
    go: button("Transport", "GO", "GO", [["go"]]),
    previous: button("Navigation", "Timer précédent", "◀ Préc.", [["previous"]]),
    next: button("Navigation", "Timer suivant", "Suiv. ▶", [["next"]]),
    add_minute: button("Temps", "Ajouter une minute", "+1 min", [["add_time", { seconds: 60 }]]),
    subtract_minute: button("Temps", "Retirer une minute", "−1 min", [["subtract_time", { seconds: 60 }]]),
    add_10s: button("Temps", "Ajouter 10 secondes", "+10 s", [["add_time", { seconds: 10 }]]),
    subtract_10s: button("Temps", "Retirer 10 secondes", "−10 s", [["subtract_time", { seconds: 10 }]]),
    hide_message: button("Messages", "Masquer le message", "Masquer message", [["hide_message"]],
      [["message_shown", { color: "any" }]]),
    flash: button("Messages", "Faire clignoter le message", "Flash", [["flash", { text: "", color: "green" }]]),
    blackout: button("Écrans", "Blackout (basculer)", "Blackout", [["blackout", { value: "toggle" }]], [["blackout"]]),
    auto_advance: button("Écrans", "Enchaînement automatique (basculer)", "Auto", [["auto_advance", { value: "toggle" }]],
      [["auto_advance"]]),
    overtime: button("Écrans", "Compter le dépassement (basculer)", "Dépas.", [["overtime", { value: "toggle" }]],
      [["overtime"]]),
  };
  for (let n = 1; n <= PRESET_COUNT; n++) {
    presets[`preset_${n}`] = button("Messages", `Message préréglé ${n}`, `Message ${n}`, [["preset", { index: n }]]);
  }
  return presets;
}
