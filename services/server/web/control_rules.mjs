// The operator page's rules: a timer's fields from the editor's form, the words of the server's
// refusals, the steps of the time buttons. Pure.
import { isObject } from "./values.mjs";

// The window's steps, in milliseconds.
export const TIME_STEPS = [-60000, -10000, -1000, 1000, 10000, 60000];

// "+1m", "-10s"
export function stepLabel(ms) {
  const size = Math.abs(ms);
  return (ms < 0 ? "-" : "+") + (size >= 60000 ? size / 60000 + "m" : size / 1000 + "s");
}

// The API's fields of the form's values (texts as typed): the rules themselves are the server's,
// which answers in the editor's words; what cannot be a number is sent as typed for it to refuse.
export function timerFields(form) {
  const whole = (text) => {
    const trimmed = String(text ?? "").trim();
    return /^[0-9]{1,6}$/.test(trimmed) ? Number(trimmed) : null;
  };
  const minutes = whole(form.minutes) ?? 0;
  const seconds = whole(form.seconds) ?? 0;
  return {
    title: String(form.title ?? "").trim(),
    speaker: String(form.speaker ?? "").trim(),
    duration_ms: (minutes * 60 + seconds) * 1000,
    notes: String(form.notes ?? ""),
  };
}

// The form's values of a timer of the API.
export function formOf(timer) {
  const duration = isObject(timer) && Number.isFinite(timer.duration_ms) ? Math.max(0, timer.duration_ms) : 0;
  return {
    title: isObject(timer) && typeof timer.title === "string" ? timer.title : "",
    speaker: isObject(timer) && typeof timer.speaker === "string" ? timer.speaker : "",
    minutes: String(Math.floor(duration / 60000)),
    seconds: String(Math.floor((duration % 60000) / 1000)),
    notes: isObject(timer) && typeof timer.notes === "string" ? timer.notes : "",
  };
}

// What the operator reads of a refused change: the editor's words of the field at fault, the
// conflict, the session's end or the role's limit.
export function refusalText(status, body) {
  const error = isObject(body) && typeof body.error === "string" ? body.error : "";
  if (status === 412) {
    return "Ce timer a été modifié entre-temps : voici sa version actuelle.";
  }
  if (status === 401) {
    return "Session terminée : associez de nouveau cet appareil.";
  }
  if (status === 403) {
    return "Cette session ne permet pas ce changement.";
  }
  if (status === 404) {
    return "Ce timer n'existe plus.";
  }
  if (status === 429) {
    return "Trop de changements : réessayez dans un instant.";
  }
  if (status === 400 && error !== "") {
    const colon = error.indexOf(": ");
    return colon >= 0 ? error.slice(colon + 2) : error;
  }
  return `Changement refusé (${status}).`;
}
