// Every action of the module, in one table: its label, its options and what it sends. A row with
// `command` goes to the show's WebSocket as {"type": "command", "command": ..., ...arguments}, the
// path every surface of the show shares; the overtime switch is a show setting (PATCH
// /api/v1/settings), which no command carries.

const SWITCH_CHOICES = [
  { id: "toggle", label: "Basculer" },
  { id: "on", label: "Activer" },
  { id: "off", label: "Désactiver" },
];

const COLOUR_CHOICES = [
  { id: "green", label: "Vert" },
  { id: "orange", label: "Orange" },
  { id: "red", label: "Rouge" },
];

// Longest message and largest time change the show takes.
export const MAX_MESSAGE_CHARS = 500;
export const MAX_TIME_CHANGE_S = 24 * 60 * 60;
export const PRESET_COUNT = 9;

const switchOption = { id: "value", type: "dropdown", label: "État", choices: SWITCH_CHOICES, default: "toggle" };
const secondsOption = {
  id: "seconds",
  type: "number",
  label: "Secondes",
  default: 60,
  min: 1,
  max: MAX_TIME_CHANGE_S,
};
const textOption = (required) => ({
  id: "text",
  type: "textinput",
  label: required ? "Texte" : "Texte (vide : le message affiché)",
  default: "",
  useVariables: true,
});
const colourOption = { id: "color", type: "dropdown", label: "Couleur", choices: COLOUR_CHOICES, default: "green" };

// A message's text and colour, its text cut to what the show takes (in characters, as it counts).
function messageArgs(options) {
  return { text: [...String(options.text)].slice(0, MAX_MESSAGE_CHARS).join(""), color: options.color ?? "green" };
}

// A timer of the running order by its id: the list as the show last gave it ("2. Keynote"), or
// an id typed in.
export function timerChoiceOption(timers = null) {
  const choices = (Array.isArray(timers) ? timers : []).map((timer, index) =>
    ({ id: String(timer?.id ?? ""), label: `${index + 1}. ${String(timer?.title ?? "")}` }));
  return { id: "id", type: "dropdown", label: "Timer", choices, default: choices[0]?.id ?? "", allowCustom: true };
}

// "on" / "off" / "toggle" as the show reads a switch.
function switchValue(option) {
  return option === "on" ? true : option === "off" ? false : "toggle";
}

function wholeSeconds(value) {
  const seconds = Math.round(Number(value));
  return Number.isFinite(seconds) ? Math.min(MAX_TIME_CHANGE_S, Math.max(1, seconds)) : 1;
}

// `args(options, show)` gives the command's arguments (null: none), or throws an Error whose text
// says what is wrong with the options. `show` is what the module knows of the show.
export const ACTIONS = [
  { id: "start", name: "Démarrer", command: "start" },
  { id: "pause", name: "Pause", command: "pause" },
  { id: "toggle", name: "Démarrer / pause", command: "toggle" },
  { id: "reset", name: "Remettre à zéro", command: "reset" },
  { id: "next", name: "Timer suivant", command: "next" },
  { id: "previous", name: "Timer précédent", command: "previous" },
  { id: "go", name: "GO : lancer le timer suivant", command: "go" },
  {
    id: "select_position",
    name: "Choisir un timer par sa position",
    command: "select",
    options: [{ id: "position", type: "number", label: "Position (à partir de 1)", default: 1, min: 1, max: 100000 }],
    args: (options) => ({ index: Math.max(1, Math.round(Number(options.position) || 1)) }),
  },
  {
    id: "select_id",
    name: "Choisir un timer de la liste (ou par son identifiant)",
    command: "select",
    options: [timerChoiceOption()],
    args: (options) => {
      const id = String(options.id ?? "").trim();
      if (id === "") {
        throw new Error("identifiant du timer manquant");
      }
      return { id };
    },
  },
  {
    id: "add_time",
    name: "Ajouter du temps",
    command: "addtime",
    options: [secondsOption],
    args: (options) => ({ ms: wholeSeconds(options.seconds) * 1000 }),
  },
  {
    id: "subtract_time",
    name: "Retirer du temps",
    command: "subtracttime",
    options: [secondsOption],
    args: (options) => ({ ms: wholeSeconds(options.seconds) * 1000 }),
  },
  {
    id: "message",
    name: "Afficher un message",
    command: "message",
    options: [textOption(true), colourOption],
    args: (options) => {
      const text = String(options.text ?? "");
      if (text.trim() === "") {
        throw new Error("texte du message vide");
      }
      return messageArgs(options);
    },
  },
  { id: "hide_message", name: "Masquer le message", command: "hidemessage" },
  {
    id: "flash",
    name: "Faire clignoter le message",
    command: "flash",
    options: [textOption(false), colourOption],
    args: (options) => {
      const text = String(options.text ?? "");
      return text.trim() === "" ? null : messageArgs(options);
    },
  },
  {
    id: "preset",
    name: "Afficher un message préréglé",
    command: "preset",
    options: [{ id: "index", type: "number", label: "Numéro du préréglage", default: 1, min: 1, max: PRESET_COUNT }],
    args: (options) => ({ index: Math.min(PRESET_COUNT, Math.max(1, Math.round(Number(options.index) || 1))) }),
  },
  {
    id: "blackout",
    name: "Blackout des écrans",
    command: "blackout",
    options: [switchOption],
    args: (options) => ({ value: switchValue(options.value) }),
  },
  {
    id: "auto_advance",
    name: "Enchaînement automatique",
    command: "autoadvance",
    options: [switchOption],
    args: (options) => ({ value: switchValue(options.value) }),
  },
  {
    id: "overtime",
    name: "Compter le dépassement",
    setting: "overtime",
    options: [switchOption],
    // The setting takes a value: a toggle is the opposite of what the show says now.
    args: (options, show) => {
      const value = switchValue(options.value);
      return { overtime: value === "toggle" ? !(show?.overtime === true) : value };
    },
  },
];

// What an action's options send: {command, args} for a show command, {setting, args} for a
// setting. Throws an Error when the options cannot make one.
export function requestOf(row, options, show) {
  const args = row.args ? row.args(options ?? {}, show) : null;
  return row.command ? { command: row.command, args } : { setting: row.setting, args };
}

// The show command message of a request.
export function commandMessage(request) {
  return JSON.stringify({ type: "command", command: request.command, ...(request.args ?? {}) });
}

// Companion's action definitions; `run(request)` sends one. `timers`: the running order, for the
// actions that name one of its timers.
export function actionDefinitions(run, show, timers = null) {
  const definitions = {};
  for (const row of ACTIONS) {
    definitions[row.id] = {
      name: row.name,
      options: (row.options ?? []).map((option) => (option.id === "id" ? timerChoiceOption(timers) : option)),
      callback: async (action, context) => {
        const options = { ...action.options };
        for (const option of row.options ?? []) {
          if (option.useVariables && typeof options[option.id] === "string" && context?.parseVariablesInString) {
            options[option.id] = await context.parseVariablesInString(options[option.id]);
          }
        }
        await run(requestOf(row, options, show()), row);
      },
    };
  }
  return definitions;
}
