// "Ensuite": the timer after the current one, as the displays that ask for it show it (its title,
// speaker, duration and planned start). Pure: it reads the display view the server sends.
import { showTimeText } from "./countdown.mjs";
import { isObject, numberOr } from "./values.mjs";

// The next timer's texts, or null when no timer follows the current one (or none is current).
export function nextUp(state) {
  if (state === null || !isObject(state.next)) {
    return null;
  }
  const next = state.next;
  const planned = state.next_planned_start;
  return {
    title: typeof next.title === "string" ? next.title : String(next.title ?? ""),
    speaker: typeof next.speaker === "string" ? next.speaker : "",
    duration: showTimeText(Math.max(0, numberOr(next.duration_ms, 0))),
    plannedStart: typeof planned === "string" ? planned : "",
  };
}

// The details under the title: "Durée 20:00 · Début prévu 14:25" (without a plan, the duration).
export function nextUpDetails(up) {
  return "Durée " + up.duration + (up.plannedStart === "" ? "" : " · Début prévu " + up.plannedStart);
}

// One line for the stage manager's panel: "Ensuite: Keynote (Marie Curie), 20:00, début prévu 14:25";
// empty when nothing follows.
export function nextUpLine(up) {
  if (up === null) {
    return "";
  }
  let line = "Ensuite: " + up.title;
  if (up.speaker !== "") {
    line += " (" + up.speaker + ")";
  }
  line += ", " + up.duration;
  if (up.plannedStart !== "") {
    line += ", début prévu " + up.plannedStart;
  }
  return line;
}
