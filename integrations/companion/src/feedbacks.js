// The feedbacks: each reads one fact of the show (show_values.js) or the link's state, so a fact
// that moved rechecks only the feedbacks that read it.
import { combineRgb } from "@companion-module/base";
import { timerChoiceOption } from "./commands.js";

export const COLOURS = {
  white: combineRgb(255, 255, 255),
  black: combineRgb(0, 0, 0),
  green: combineRgb(0, 153, 51),
  orange: combineRgb(255, 140, 0),
  red: combineRgb(204, 0, 0),
  blue: combineRgb(0, 90, 200),
  grey: combineRgb(70, 70, 70),
};

const on = (bg) => ({ bgcolor: bg, color: COLOURS.white });

// id: {name, facts it reads, options, style, test(facts, options, link)}.
export const FEEDBACKS = [
  {
    id: "playback",
    name: "Lecture",
    reads: ["playback"],
    options: [{ id: "state", type: "dropdown", label: "État", default: "running",
      choices: [{ id: "running", label: "En cours" }, { id: "paused", label: "En pause" },
        { id: "stopped", label: "Arrêté" }] }],
    style: on(COLOURS.green),
    test: (facts, options) => facts.playback === options.state,
  },
  {
    id: "phase",
    name: "Phase du décompte",
    reads: ["phase"],
    options: [{ id: "phase", type: "dropdown", label: "Phase", default: "warning",
      choices: [{ id: "normal", label: "Normale" }, { id: "warning", label: "Avertissement" },
        { id: "danger", label: "Alerte" }, { id: "overtime", label: "Dépassement" }] }],
    style: on(COLOURS.orange),
    test: (facts, options) => facts.phase === options.phase,
  },
  {
    id: "message_shown",
    name: "Message affiché",
    reads: ["message"],
    options: [{ id: "color", type: "dropdown", label: "Couleur", default: "any",
      choices: [{ id: "any", label: "Toutes" }, { id: "green", label: "Vert" }, { id: "orange", label: "Orange" },
        { id: "red", label: "Rouge" }] }],
    style: on(COLOURS.blue),
    test: (facts, options) => facts.message !== null && (options.color === "any" || facts.message === options.color),
  },
  {
    id: "blackout",
    name: "Blackout des écrans",
    reads: ["blackout"],
    options: [],
    style: { bgcolor: COLOURS.black, color: COLOURS.red },
    test: (facts) => facts.blackout,
  },
  {
    id: "auto_advance",
    name: "Enchaînement automatique",
    reads: ["autoAdvance"],
    options: [],
    style: on(COLOURS.green),
    test: (facts) => facts.autoAdvance,
  },
  {
    id: "overtime",
    name: "Dépassement compté",
    reads: ["overtime"],
    options: [],
    style: on(COLOURS.red),
    test: (facts) => facts.overtime,
  },
  {
    id: "connection",
    name: "Connexion au spectacle",
    reads: ["link"],
    options: [{ id: "status", type: "dropdown", label: "État", default: "ok",
      choices: [{ id: "ok", label: "Connecté" }, { id: "connecting", label: "Connexion en cours" },
        { id: "bad_token", label: "Jeton refusé" }, { id: "unreachable", label: "Injoignable" }] }],
    style: on(COLOURS.green),
    test: (facts, options) => facts.link === options.status,
  },
  {
    id: "timer_current",
    name: "Timer courant",
    reads: ["currentId", "currentPosition"],
    options: [
      { id: "by", type: "dropdown", label: "Désigné par", default: "position",
        choices: [{ id: "position", label: "Sa position" }, { id: "id", label: "Son identifiant" }] },
      { id: "position", type: "number", label: "Position (à partir de 1)", default: 1, min: 1, max: 100000,
        isVisibleExpression: "$(options:by) == 'position'" },
      { ...timerChoiceOption(), isVisibleExpression: "$(options:by) == 'id'" },
    ],
    style: on(COLOURS.green),
    test: (facts, options) => (options.by === "id"
      ? facts.currentId !== null && facts.currentId === String(options.id ?? "").trim()
      : facts.currentPosition !== null && facts.currentPosition === Number(options.position)),
  },
];

// Companion's feedback definitions over the facts `facts()` gives now; `timers`, the running
// order, for the feedbacks that name one of its timers.
export function feedbackDefinitions(facts, timers = null) {
  const definitions = {};
  for (const row of FEEDBACKS) {
    definitions[row.id] = {
      type: "boolean",
      name: row.name,
      options: row.options.map((option) => (option.id === "id" ? { ...option, ...timerChoiceOption(timers) } : option)),
      defaultStyle: row.style,
      callback: (feedback) => row.test(facts(), feedback.options ?? {}),
    };
  }
  return definitions;
}

// The feedbacks that read a fact that differs between two sets of facts.
export function feedbacksToCheck(before, after) {
  return FEEDBACKS.filter((row) => row.reads.some((fact) => before?.[fact] !== after[fact])).map((row) => row.id);
}
