// Talkback from the stage page: what a note keeps of a text (the desk's own rule, read by both
// sides from the same cases), and what the page says of a note it sent. Pure.
export const TALKBACK_MAX_CHARS = 200;

// The text as the desk keeps it: one line, trimmed of spaces, 1 to 200 characters; null otherwise.
export function cleanNote(text) {
  if (typeof text !== "string") {
    return null;
  }
  // eslint-disable-next-line no-control-regex
  const clean = text.replace(/[\u0000-\u001f\u007f]/g, " ").replace(/^ +| +$/g, "");
  const characters = [...clean].length;
  return characters === 0 || characters > TALKBACK_MAX_CHARS ? null : clean;
}

// What the page shows under a note it sent, as the desk's list gives it back.
export function noteStatus(note) {
  return note !== null && typeof note === "object" && note.acknowledged === true ? "Vu par la régie" : "Envoyé";
}

// Why the desk refused a note, for the person holding the device.
export function refusalText(status, retryAfterSeconds) {
  if (status === 429) {
    const seconds = Number.isFinite(retryAfterSeconds) && retryAfterSeconds > 0 ? retryAfterSeconds : 2;
    return `Trop de notes : réessayez dans ${seconds} s.`;
  }
  if (status === 401) {
    return "Session terminée : associez de nouveau cet appareil.";
  }
  if (status === 403) {
    return "Cet appareil ne peut pas envoyer de note à la régie.";
  }
  if (status === 400) {
    return `Note vide ou de plus de ${TALKBACK_MAX_CHARS} caractères.`;
  }
  return `Note refusée (${status}).`;
}
