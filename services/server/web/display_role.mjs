// What a display page shows: the view its address asks for (?only=timer, ?show=schedule,
// ?show=next), unless the operator gave this screen a role from the window. The role wins: it is
// the choice made during the show, without touching the screen, after the address was typed at
// set-up; a role without a view ("Selon l'adresse") hands the screen back to its address.
// The device's own options (?bg=, ?scale=) stay the address's.
import { isObject } from "./values.mjs";

export const VIEWS = ["full", "timer", "schedule", "next"];
export const NO_ROLE = { view: null, blackout: false };

// The data of a "role" message: an unknown view is none.
export function readRole(data) {
  if (!isObject(data)) {
    return NO_ROLE;
  }
  return { view: VIEWS.includes(data.view) ? data.view : null, blackout: data.blackout === true };
}

// {countdownOnly, show ("" | "schedule" | "next"), blackout}: blackout is this screen's own, on top
// of the show's.
export function shownView(search, role) {
  let countdownOnly;
  let show;
  if (role.view === null) {
    const options = new URLSearchParams(search);
    countdownOnly = options.get("only") === "timer";
    show = ["schedule", "next"].includes(options.get("show")) ? options.get("show") : "";
  } else {
    countdownOnly = role.view === "timer";
    show = role.view === "schedule" || role.view === "next" ? role.view : "";
  }
  return { countdownOnly, show, blackout: role.blackout };
}
